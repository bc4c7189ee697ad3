// Times the real converter program on a large macro: the benchmark's macro (50 MB of
// body by default) to text, and that text back to a macro, each the best of three runs,
// with the peak memory of each run (/usr/bin/time -f %M where it is installed, else the
// same figure from the kernel). Given a reference program (the converter as built from
// an earlier revision, see bench/compare), both programs run on the same files in the
// same run, turn about, and each figure is given as a ratio to the reference.
//
//     build/bench/tarvessa_bench [megabytes] [directory] [reference-program]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/benchmark_macro.h"

namespace {

struct Measure {
    double seconds = 0;
    long peakKb = 0;
};

std::string ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the program once with its output thrown away (warnings included).
Measure RunOnce(const std::string& program, const std::vector<std::string>& args, const std::string& dir) {
    const std::string timeProgram = "/usr/bin/time";
    const bool haveTime = access(timeProgram.c_str(), X_OK) == 0;
    const std::string timeFile = dir + "/bench-time.txt";
    std::vector<std::string> command;
    if (haveTime) command = {timeProgram, "-f", "%M", "-o", timeFile};
    command.push_back(program);
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) std::exit(1);
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    Measure m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << program << " failed (status " << status << ")\n";
        std::exit(1);
    }
    m.peakKb = haveTime ? std::atol(ReadAll(timeFile).c_str()) : usage.ru_maxrss;
    return m;
}

struct Program {
    std::string path;
    Measure toText, toMacro;
};

void Keep(Measure& best, const Measure& m) {
    if (best.seconds == 0 || m.seconds < best.seconds) best.seconds = m.seconds;
    if (m.peakKb > best.peakKb) best.peakKb = m.peakKb;
}

void Row(const char* what, const Measure& ours, const Measure* reference) {
    std::printf("%-15s %7.2f s %8.1f MB", what, ours.seconds, ours.peakKb / 1024.0);
    if (reference)
        std::printf("   reference %7.2f s %8.1f MB   %.2f times as fast", reference->seconds, reference->peakKb / 1024.0,
                    reference->seconds / ours.seconds);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    std::string dir = argc > 2 ? argv[2] : ".";
    std::vector<Program> programs = {{std::string(QUILLKIT_BUILD_DIR) + "/bin/tarvessa", {}, {}}};
    if (argc > 3) programs.push_back({argv[3], {}, {}});
    const std::string mrs = "/m" + std::string(QUILLKIT_BUILD_DIR) + "/data/quillkit-wp51.mrs";
    const std::string macro = dir + "/bench.wpm", text = dir + "/bench.txt", back = dir + "/bench-back.wpm";
    const std::string otherText = dir + "/bench-other.txt", otherBack = dir + "/bench-other.wpm";
    const std::size_t bytes = megabytes * 1000 * 1000;
    quillkit::testing::WriteBenchmarkMacro(macro, bytes);
    for (int round = 0; round < 3; ++round) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            Program& program = programs[p];
            // Both read the text this build writes, so they read the same input.
            Keep(program.toText, RunOnce(program.path, {"/i" + macro, "/o" + (p == 0 ? text : otherText), mrs}, dir));
            Keep(program.toMacro, RunOnce(program.path, {"/i" + text, "/o" + (p == 0 ? back : otherBack), mrs}, dir));
        }
    }
    std::printf("body %zu MB, %zu words\n", megabytes, bytes / 2);
    const Program* reference = programs.size() > 1 ? &programs[1] : nullptr;
    Row("macro to text", programs[0].toText, reference ? &reference->toText : nullptr);
    Row("text to macro", programs[0].toMacro, reference ? &reference->toMacro : nullptr);
    bool exact = ReadAll(back) == ReadAll(macro);
    std::printf("read back: %s\n", exact ? "the macro, byte for byte" : "DIFFERENT from the macro");
    return exact ? 0 : 1;
}

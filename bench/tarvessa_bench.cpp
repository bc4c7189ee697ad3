// Times the real converter program on a large macro: the benchmark's macro (50 MB of
// body by default) to text, and that text back to a macro, each the best of three runs,
// with the peak memory of each run (/usr/bin/time -f %M where it is installed, else the
// same figure from the kernel). Given a reference program (the converter as built from
// an earlier revision, see bench/compare), both programs run on the same files in the
// same run, turn about, and each figure is given as a ratio to the reference. Given
// "/u" in its place, the UTF-8 mode is timed against the code page 437 mode of the same
// program, each reading back the text it wrote.
//
//     build/bench/tarvessa_bench [megabytes] [directory] [reference-program | /u]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/timed_run.h"
#include "support/benchmark_macro.h"

namespace {

using bench::Measure;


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
    Measure m = bench::TimedRun(command);
    if (haveTime) m.peakKb = std::atol(ReadAll(timeFile).c_str());
    return m;
}

struct Program {
    std::string path;
    Measure toText, toMacro;
    std::vector<std::string> switches;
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
    const std::string ours = std::string(QUILLKIT_BUILD_DIR) + "/bin/tarvessa";
    const bool modes = argc > 3 && std::string(argv[3]) == "/u";
    std::vector<Program> programs = {{ours, {}, {}, {}}};
    if (modes) {
        programs[0].switches = {"/u"};
        programs.push_back({ours, {}, {}, {}});
    } else if (argc > 3) {
        programs.push_back({argv[3], {}, {}, {}});
    }
    const std::string mrs = "/m" + std::string(QUILLKIT_BUILD_DIR) + "/data/quillkit-wp51.mrs";
    const std::string macro = dir + "/bench.wpm", text = dir + "/bench.txt", back = dir + "/bench-back.wpm";
    const std::string otherText = dir + "/bench-other.txt", otherBack = dir + "/bench-other.wpm";
    const std::size_t bytes = megabytes * 1000 * 1000;
    quillkit::testing::WriteBenchmarkMacro(macro, bytes);
    for (int round = 0; round < 3; ++round) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            Program& program = programs[p];
            // Both read the text this build writes, so they read the same input; the two
            // modes each read their own.
            std::vector<std::string> toText = {"/i" + macro, "/o" + (p == 0 ? text : otherText), mrs};
            std::vector<std::string> toMacro = {"/i" + (modes && p == 1 ? otherText : text),
                                                "/o" + (p == 0 ? back : otherBack), mrs};
            toText.insert(toText.end(), program.switches.begin(), program.switches.end());
            toMacro.insert(toMacro.end(), program.switches.begin(), program.switches.end());
            Keep(program.toText, RunOnce(program.path, toText, dir));
            Keep(program.toMacro, RunOnce(program.path, toMacro, dir));
        }
    }
    std::printf("body %zu MB, %zu words%s\n", megabytes, bytes / 2,
                modes ? "; UTF-8 mode (/u), the code page 437 mode as the reference" : "");
    const Program* reference = programs.size() > 1 ? &programs[1] : nullptr;
    Row("macro to text", programs[0].toText, reference ? &reference->toText : nullptr);
    Row("text to macro", programs[0].toMacro, reference ? &reference->toMacro : nullptr);
    bool exact = ReadAll(back) == ReadAll(macro);
    std::printf("read back: %s\n", exact ? "the macro, byte for byte" : "DIFFERENT from the macro");
    return exact ? 0 : 1;
}

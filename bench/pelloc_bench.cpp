// Times the cross-reference lister, the real program, on the benchmark's macro (50 MB of
// body by default) against the converter turning the same macro into text in the same
// run: each the best of three runs, turn about, both writing to /dev/null, with the peak
// memory of each run (/usr/bin/time -f %M, when it is installed: apt-get install time).
//
//     build/bench/pelloc_bench [megabytes] [directory]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/benchmark_macro.h"

namespace {

struct Measure {
    double seconds = 1e9;
    long peakKb = 0;
};

std::string Quoted(const std::string& word) { return "'" + word + "'"; }

// Runs a command line once, its output and messages thrown away.
Measure RunOnce(const std::string& command, const std::string& timeFile, bool haveTime) {
    std::string line = haveTime ? "/usr/bin/time -f %M -o " + Quoted(timeFile) + " " + command : command;
    line += " > /dev/null 2> /dev/null";
    auto start = std::chrono::steady_clock::now();
    int status = std::system(line.c_str());
    Measure m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) {
        std::fprintf(stderr, "failed: %s\n", line.c_str());
        std::exit(1);
    }
    if (haveTime) std::ifstream(timeFile) >> m.peakKb;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    std::string dir = argc > 2 ? argv[2] : ".";
    const std::string build = QUILLKIT_BUILD_DIR;
    const std::string mrs = build + "/data/quillkit-wp51.mrs";
    const std::string macro = dir + "/bench.wpm";
    quillkit::testing::WriteBenchmarkMacro(macro, megabytes * 1000 * 1000);
    const bool haveTime = access("/usr/bin/time", X_OK) == 0;
    const std::string timeFile = dir + "/bench-time.txt";
    const std::string pelloc = Quoted(build + "/bin/pelloc") + " " + Quoted("/i" + macro) + " " + Quoted("/m" + mrs);
    const std::string tarvessa = Quoted(build + "/bin/tarvessa") + " " + Quoted("/i" + macro) + " /o/dev/null " +
                                 Quoted("/m" + mrs);
    Measure best[2];
    for (int round = 0; round < 3; ++round) {
        for (int which = 0; which < 2; ++which) {
            Measure m = RunOnce(which == 0 ? pelloc : tarvessa, timeFile, haveTime);
            best[which].seconds = std::min(best[which].seconds, m.seconds);
            best[which].peakKb = std::max(best[which].peakKb, m.peakKb);
        }
    }
    std::printf("body %zu MB\n", megabytes);
    std::printf("pelloc %.2f s, tarvessa macro to text %.2f s, ratio %.2f\n", best[0].seconds, best[1].seconds,
                best[0].seconds / best[1].seconds);
    if (haveTime)
        std::printf("peak memory: pelloc %ld KB, tarvessa %ld KB\n", best[0].peakKb, best[1].peakKb);
    else
        std::printf("peak memory: /usr/bin/time is not installed\n");
    return 0;
}

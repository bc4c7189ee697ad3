// Times Glimmar against GNU grep on a directory of 10,000 macros of about 4 KB each, in
// which 1 % hold a plain text in their bodies. Both programs run as real processes in
// the same run, several times in turn; the report gives the median of each and their
// ratio, and checks that both found the same files.
//
//     build/bench/glimmar_bench [directory]     (default: a fresh directory under /tmp,
//                                                removed afterwards)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_archive.h"

using namespace bench;

namespace {

constexpr int kRounds = 7;

}  // namespace

int main(int argc, char** argv) {
    std::string root = argc > 1 ? argv[1] : "";
    const bool ownDirectory = root.empty();
    if (ownDirectory) {
        char pattern[] = "/tmp/glimmar-bench-XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        root = pattern;
    }
    const std::string dir = root + "/macros";
    mkdir(dir.c_str(), 0755);
    WriteMacros(dir);
    const std::string glimmar = std::string(QUILLKIT_BUILD_DIR) + "/bin/glimmar";
    const std::string glimmarRun = "'" + glimmar + "' '" + kFindText + "' '" + dir + "/*.wpm'";
    const std::string grepRun = "grep -rlaF -f " + root + "/PATTERNS " + dir;
    const std::string glimmarCommand = glimmarRun + " > " + root + "/glimmar.out 2>/dev/null";
    const std::string grepCommand = grepRun + " > " + root + "/grep.out";

    std::vector<double> glimmarTimes, grepTimes;
    Timed(glimmarCommand);   // both read the files once before the timed rounds
    Timed(grepCommand);
    for (int round = 0; round < kRounds; ++round) {
        glimmarTimes.push_back(Timed(glimmarCommand));
        grepTimes.push_back(Timed(grepCommand));
    }
    const auto found = SortedBaseNames(root + "/glimmar.out");
    const auto grepFound = SortedBaseNames(root + "/grep.out");
    if (found != grepFound || found.size() != kMacros / kEveryHit) {
        std::cerr << "the programs disagree: glimmar " << found.size() << " files, grep " << grepFound.size() << "\n";
        return 1;
    }
    const double g = Median(glimmarTimes), r = Median(grepTimes);
    std::printf("%d macros, %zu found: glimmar %.3f s, grep %.3f s, ratio %.2f\n", kMacros, found.size(), g, r, g / r);
    // The console of /usr/bin/time is standard error: the banner and "DONE" come first.
    std::printf("peak memory: glimmar ");
    std::fflush(stdout);
    std::system(("/usr/bin/time -f '%M KB' " + glimmarRun + " 2>&1 >/dev/null | tail -n 1").c_str());
    std::printf("             grep    ");
    std::fflush(stdout);
    std::system(("/usr/bin/time -f '%M KB' " + grepRun + " 2>&1 >/dev/null").c_str());
    if (ownDirectory) {
        std::filesystem::remove_all(root);
    } else {
        std::printf("files in %s\n", root.c_str());
    }
    return 0;
}

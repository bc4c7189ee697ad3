// Times `quillkit find` against ripgrep (rg -laF, the text written as 16-bit words) on
// 10,000 macros of about 4 KB each, and `quillkit index` on the same tree, all in one
// run; then lays out the call graph of 10,000 macros in 100 folders with Graphviz.
// The report gives the median of each, the ratios and the peak memory of each program.
//
//     build/bench/quillkit_bench [directory]    (default: a fresh directory under /tmp,
//                                                removed afterwards)
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_archive.h"

using namespace bench;

namespace {

constexpr int kRounds = 7;
constexpr int kFolders = 100;

// 10,000 small macros in 100 folders: each chains to the next of its folder and nests
// another, every tenth also starts a shell macro that is missing.
void WriteCallTree(const std::string& dir) {
    const int perFolder = kMacros / kFolders;
    for (int f = 0; f < kFolders; ++f) {
        char folder[16];
        std::snprintf(folder, sizeof folder, "/f%02d", f);
        std::filesystem::create_directories(dir + folder);
        for (int k = 0; k < perFolder; ++k) {
            std::vector<std::uint8_t> header = quillkit::BuildMacroHeader(1, 1, 1, "Step " + std::to_string(k));
            std::string body = WordBytes(0xFC09) + BodyBytes("m" + std::to_string((k + 1) % perFolder) + "~") +
                               WordBytes(0xFC18) + BodyBytes("m" + std::to_string((k * 3 + 7) % perFolder) + "~");
            if (k % 10 == 0) body += WordBytes(0xFC1A) + BodyBytes("gone" + std::to_string(k) + "~");
            std::ofstream(dir + folder + "/m" + std::to_string(k) + ".wpm", std::ios::binary)
                << std::string(header.begin(), header.end()) << body;
        }
    }
}

void PeakMemory(const char* label, const std::string& command) {
    std::printf("peak memory: %-15s", label);
    std::fflush(stdout);
    std::system(("/usr/bin/time -f '%M KB' " + command + " 2>&1 >/dev/null | tail -n 1").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::string root = argc > 1 ? argv[1] : "";
    const bool ownDirectory = root.empty();
    if (ownDirectory) {
        char pattern[] = "/tmp/quillkit-bench-XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        root = pattern;
    }
    const std::string dir = root + "/macros";
    mkdir(dir.c_str(), 0755);
    WriteMacros(dir);
    const std::string quillkit = "'" + std::string(QUILLKIT_BUILD_DIR) + "/bin/quillkit'";
    const std::string findRun = quillkit + " find -l '" + kFindText + "' '" + dir + "'";
    const std::string rgRun = "rg -laF -f '" + root + "/PATTERNS' '" + dir + "'";
    const std::string indexRun = quillkit + " index '" + dir + "'";
    const std::string findCommand = findRun + " > '" + root + "/find.out'";
    const std::string rgCommand = rgRun + " > '" + root + "/rg.out'";
    const std::string indexCommand = indexRun + " > /dev/null";

    std::vector<double> findTimes, rgTimes, indexTimes;
    Timed(findCommand);   // each reads the files once before the timed rounds
    Timed(rgCommand);
    for (int round = 0; round < kRounds; ++round) {
        findTimes.push_back(Timed(findCommand));
        rgTimes.push_back(Timed(rgCommand));
        indexTimes.push_back(Timed(indexCommand));
    }
    const auto found = SortedBaseNames(root + "/find.out");
    const auto rgFound = SortedBaseNames(root + "/rg.out");
    if (found != rgFound || found.size() != kMacros / kEveryHit) {
        std::cerr << "the programs disagree: quillkit find " << found.size() << " files, rg " << rgFound.size()
                  << "\n";
        return 1;
    }
    const double f = Median(findTimes), r = Median(rgTimes), x = Median(indexTimes);
    std::printf("%d macros, %zu found: quillkit find -l %.3f s, rg -laF %.3f s, ratio %.2f\n", kMacros, found.size(),
                f, r, f / r);
    std::printf("quillkit index %.3f s, %.2f times find\n", x, x / f);
    PeakMemory("quillkit find", findRun);
    PeakMemory("rg", rgRun);
    PeakMemory("quillkit index", indexRun);

    const std::string tree = root + "/calls";
    WriteCallTree(tree);
    const double g = Timed(quillkit + " graph '" + tree + "' --format svg -o '" + root + "/calls.svg'");
    std::printf("quillkit graph --format svg of %d macros in %d folders: %.1f s\n", kMacros, kFolders, g);
    if (ownDirectory) {
        std::filesystem::remove_all(root);
    } else {
        std::printf("files in %s\n", root.c_str());
    }
    return 0;
}

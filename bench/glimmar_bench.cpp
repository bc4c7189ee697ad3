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

#include "common/macro_file.h"

namespace {

constexpr int kMacros = 10000;
constexpr int kEveryHit = 100;    // every 100th macro holds the text
constexpr std::size_t kBodyWords = 2000;
constexpr int kRounds = 7;
const std::string kFindText = "a needle in the stack";

std::string WordBytes(std::uint16_t word) {
    return std::string{static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)};
}

std::string BodyBytes(const std::string& text) {
    std::string bytes;
    for (unsigned char c : text) bytes += WordBytes(c);
    return bytes;
}

void WriteMacros(const std::string& dir) {
    std::mt19937 random(20261220);
    const std::uint16_t kElements[] = {0x8008, 0xFC01, 0x800A, 0xFF03, 0x0126, 0x8017, 0x000A, 0x0020};
    for (int i = 0; i < kMacros; ++i) {
        std::vector<std::uint8_t> header = quillkit::BuildMacroHeader(1, 1, 1, "Macro number " + std::to_string(i));
        std::string file(header.begin(), header.end());
        std::string body;
        for (std::size_t w = 0; w < kBodyWords; ++w) {
            unsigned r = random() % 100;
            std::uint16_t word = r < 80 ? static_cast<std::uint16_t>('a' + random() % 26) : kElements[random() % 8];
            body += WordBytes(word);
        }
        if (i % kEveryHit == 0) {
            std::size_t at = 2 * (random() % (kBodyWords - kFindText.size()));
            body.replace(at, 2 * kFindText.size(), BodyBytes(kFindText));
        }
        char name[32];
        std::snprintf(name, sizeof name, "/m%05d.wpm", i);
        std::ofstream(dir + name, std::ios::binary) << file << body;
    }
    // The pattern file holds the text as the bodies hold it, on one line.
    std::ofstream(dir + "/../PATTERNS", std::ios::binary) << BodyBytes(kFindText) << '\n';
}

// Runs a command line with standard output into a file; returns seconds.
double Timed(const std::string& command) {
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        std::cerr << "failed: " << command << "\n";
        std::exit(1);
    }
    return seconds;
}

std::vector<std::string> SortedBaseNames(const std::string& listing) {
    std::ifstream in(listing);
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) names.push_back(line.substr(line.rfind('/') + 1));
    std::sort(names.begin(), names.end());
    return names;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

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

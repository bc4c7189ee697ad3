// Times `quillkit site` against `quillkit convert` on the same 10,000 macros of about
// 4 KB each (every tenth one nests the next and chains to one that does not exist), the
// two run as real processes in the same run, in turn, several times; the report gives
// the median time and the peak memory of each and the ratio of the times. Then the
// index page is opened in headless Chromium (when installed), with and without a search
// in its address, beside an empty page, so that the time the page itself takes shows.
//
//     build/bench/site_bench [directory]     (default: a fresh directory under /tmp,
//                                             removed afterwards)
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
constexpr std::size_t kBodyWords = 2000;
constexpr int kRounds = 3;

std::string WordBytes(std::uint16_t word) {
    return std::string{static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)};
}

std::string Typed(const std::string& text) {
    std::string bytes;
    for (unsigned char c : text) bytes += WordBytes(c);
    return bytes;
}

std::string Name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "m%05d", i);
    return name;
}

void WriteMacros(const std::string& dir) {
    std::mt19937 random(20261221);
    const std::uint16_t kElements[] = {0x8008, 0xFC01, 0x800A, 0xFF03, 0x0126, 0x8017, 0x000A, 0x0020};
    for (int i = 0; i < kMacros; ++i) {
        std::vector<std::uint8_t> header = quillkit::BuildMacroHeader(1, 1, 1, "Macro number " + std::to_string(i));
        std::string body;
        if (i % 10 == 0) {
            body += WordBytes(0xFC18) + Typed(Name((i + 1) % kMacros) + "~") + WordBytes(0x000A);
            body += WordBytes(0xFC09) + Typed("gone" + std::to_string(i) + "~") + WordBytes(0x000A);
        }
        for (std::size_t w = body.size() / 2; w < kBodyWords; ++w) {
            unsigned r = random() % 100;
            std::uint16_t word = r < 80 ? static_cast<std::uint16_t>('a' + random() % 26) : kElements[random() % 8];
            body += WordBytes(word);
        }
        std::ofstream(dir + "/" + Name(i) + ".wpm", std::ios::binary)
            << std::string(header.begin(), header.end()) << body;
    }
}

struct Measure {
    double seconds = 0;
    long peakKb = 0;
};

// Runs a command line under /usr/bin/time; its seconds and peak memory.
Measure Run(const std::string& command, const std::string& report) {
    auto start = std::chrono::steady_clock::now();
    int status = std::system(("/usr/bin/time -o " + report + " -f %M " + command + " > /dev/null 2>&1").c_str());
    Measure m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "failed: " << command << "\n";
        std::exit(1);
    }
    std::ifstream(report) >> m.peakKb;
    return m;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const bool own = argc < 2;
    std::string dir = own ? fs::temp_directory_path().string() + "/site_bench." + std::to_string(getpid()) : argv[1];
    fs::create_directories(dir + "/macros");
    WriteMacros(dir + "/macros");
    const std::string quillkit = std::string(QUILLKIT_BUILD_DIR) + "/bin/quillkit";
    const std::string report = dir + "/time-report";
    std::vector<double> site, convert;
    long sitePeak = 0, convertPeak = 0;
    for (int round = 0; round < kRounds; ++round) {
        fs::remove_all(dir + "/text");
        fs::remove_all(dir + "/site");
        Measure c = Run(quillkit + " convert -q " + dir + "/macros " + dir + "/text", report);
        Measure s = Run(quillkit + " site -q " + dir + "/macros -o " + dir + "/site", report);
        convert.push_back(c.seconds);
        site.push_back(s.seconds);
        convertPeak = std::max(convertPeak, c.peakKb);
        sitePeak = std::max(sitePeak, s.peakKb);
    }
    const double siteTime = Median(site), convertTime = Median(convert);
    std::cout << kMacros << " macros of " << kBodyWords * 2 / 1024 << " KB, median of " << kRounds << " rounds\n";
    std::cout << "quillkit site:    " << siteTime << " s, peak " << sitePeak << " KB\n";
    std::cout << "quillkit convert: " << convertTime << " s, peak " << convertPeak << " KB\n";
    std::cout << "ratio site / convert: " << siteTime / convertTime << " (aim: at most 3)\n";

    const char* chromium = std::getenv("CHROMIUM");
    std::string browser = chromium ? chromium : "/usr/bin/chromium";
    if (access(browser.c_str(), X_OK) == 0) {
        std::ofstream(dir + "/empty.html") << "<!DOCTYPE html><title>empty</title>";
        std::string flags = " --headless --disable-gpu --no-first-run --disable-background-networking "
                            "--disable-component-update --disable-sync --user-data-dir=" + dir + "/profile" +
                            (geteuid() == 0 ? " --no-sandbox" : "") + " --dump-dom ";
        std::vector<double> empty, index, search;
        for (int round = 0; round < kRounds; ++round) {
            empty.push_back(Run(browser + flags + "file://" + dir + "/empty.html", report).seconds);
            index.push_back(Run(browser + flags + "file://" + dir + "/site/index.html", report).seconds);
            search.push_back(Run(browser + flags + "'file://" + dir + "/site/index.html#q=m0999'", report).seconds);
        }
        std::cout << "chromium, an empty page:             " << Median(empty) << " s\n";
        std::cout << "chromium, the index of every macro:  " << Median(index) << " s\n";
        std::cout << "chromium, the index with a search:   " << Median(search) << " s\n";
    }
    if (own) fs::remove_all(dir);
    return 0;
}

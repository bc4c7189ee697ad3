// The archive of the finder's benchmarks: 10,000 macros of about 4 KB each, every 100th
// holding a plain text in its body, and the helpers that time real processes.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "common/macro_file.h"

namespace bench {

constexpr int kMacros = 10000;
constexpr int kEveryHit = 100;    // every 100th macro holds the text
constexpr std::size_t kBodyWords = 2000;
const std::string kFindText = "a needle in the stack";

inline std::string WordBytes(std::uint16_t word) {
    return std::string{static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)};
}

// The text as a body holds it: one 16-bit word a character.
inline std::string BodyBytes(const std::string& text) {
    std::string bytes;
    for (unsigned char c : text) bytes += WordBytes(c);
    return bytes;
}

// Writes the macros into dir, and into dir/../PATTERNS the text as the bodies hold it.
inline void WriteMacros(const std::string& dir) {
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
    std::ofstream(dir + "/../PATTERNS", std::ios::binary) << BodyBytes(kFindText) << '\n';
}

// Runs a command line; returns seconds. A status above 1 (an error) ends the benchmark.
inline double Timed(const std::string& command) {
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        std::cerr << "failed: " << command << "\n";
        std::exit(1);
    }
    return seconds;
}

// The base names of the files a listing names, one a line (a "path:..." line counts
// by its path), sorted.
inline std::vector<std::string> SortedBaseNames(const std::string& listing) {
    std::ifstream in(listing);
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        line = line.substr(0, line.find(':'));
        names.push_back(line.substr(line.rfind('/') + 1));
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace bench

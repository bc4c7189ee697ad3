// The large macro of the converter's benchmark, also read back whole by a round-trip
// test: a body such as macros hold (typed text with spaces, line ends, tabs, some of
// them at the end of a line, keys, commands with their argument text, comments,
// variables and a few extended characters), from a fixed seed.
#pragma once

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/macro_file.h"

namespace quillkit::testing {

inline constexpr const char* kBenchmarkDescription = "Benchmark";

// The next word of such a body.
inline std::uint16_t BenchmarkWord(std::mt19937& random) {
    const std::uint16_t kElements[] = {0x8008, 0xFC01, 0x800A, 0xFF03, 0x0126, 0x8017, 0xFC0B};
    unsigned r = random() % 100;
    if (r < 70) return static_cast<std::uint16_t>('a' + random() % 26);
    if (r < 85) return 0x0020;
    if (r < 88) return 0x000A;
    if (r < 90) return 0x0009;
    if (r < 92) return '~';
    return kElements[random() % 7];
}

// Writes the macro (product 1, version 1.1, as the shipped table) with a body of
// bodyBytes bytes and its zero word.
inline void WriteBenchmarkMacro(const std::string& name, std::size_t bodyBytes) {
    std::ofstream out(name, std::ios::binary);
    std::vector<std::uint8_t> header = BuildMacroHeader(1, 1, 1, kBenchmarkDescription);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    std::mt19937 random(12345);
    std::vector<char> block;
    std::size_t written = 0;
    while (written < bodyBytes) {
        block.clear();
        for (int i = 0; i < 4096; ++i) {
            std::uint16_t w = BenchmarkWord(random);
            block.push_back(static_cast<char>(w & 0xFF));
            block.push_back(static_cast<char>(w >> 8));
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        written += block.size();
    }
    out.write("\0\0", 2);
}

// A small macro of an archive: the same kind of body, bodyBytes long (even) and
// different for every seed, and its zero word.
inline std::string ArchiveMacroBytes(std::size_t bodyBytes, unsigned seed, const std::string& description) {
    std::vector<std::uint8_t> header = BuildMacroHeader(1, 1, 1, description);
    std::string bytes(header.begin(), header.end());
    std::mt19937 random(seed);
    for (std::size_t i = 0; i + 1 < bodyBytes; i += 2) {
        std::uint16_t w = BenchmarkWord(random);
        bytes.push_back(static_cast<char>(w & 0xFF));
        bytes.push_back(static_cast<char>(w >> 8));
    }
    bytes.append("\0\0", 2);
    return bytes;
}

}  // namespace quillkit::testing

// Writes random macros for bench/same-text, which converts each with two builds of the
// converter and compares what they write: bodies full of what makes a line hard to
// write (tabs and typed spaces at either end of a line, the comment token, braces and
// tildes typed as characters, key 0x8010, zero words, a lone CR, control characters,
// extended characters, words without a name, long lines), from a fixed seed.
//
//     build/bench/random_macros COUNT DIRECTORY [SEED]
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "common/macro_file.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: random_macros COUNT DIRECTORY [SEED]\n";
        return 2;
    }
    const unsigned long count = std::strtoul(argv[1], nullptr, 10);
    const std::string dir = argv[2];
    std::mt19937 random(argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 22u);
    const std::uint16_t kHard[] = {0x0009, 0x0020, 0x000A, 0x000D, 0x0000, '{', '}', '~', '\\', ';', 0x8010,
                                   0xFC0B, 0x8008, 0x800A, 0x8017, 0xFC01, 0xFF03, 0xFE41, 0x0126, 0x0001,
                                   0x001A, 0x0009, 0x00FA, 0x00C8, 0x80FF, 0xFCFE, 0x9005, 0x0401, 0x0020};
    for (unsigned long n = 0; n < count; ++n) {
        std::vector<std::uint16_t> body;
        const unsigned length = random() % (n % 10 == 0 ? 3000 : 300);
        // Each macro leans on a few kinds of word, so lines of tabs or of names occur.
        const unsigned letters = random() % 100, hard = random() % 100;
        while (body.size() < length) {
            unsigned r = random() % 100;
            std::uint16_t w;
            if (r < letters / 2) {
                w = static_cast<std::uint16_t>('a' + random() % 26);
            } else if (r < letters / 2 + hard / 3) {
                w = kHard[random() % (sizeof kHard / sizeof kHard[0])];
            } else {
                switch (random() % 8) {
                    case 0: w = static_cast<std::uint16_t>(0x8000 + random() % 0x70); break;
                    case 1: w = static_cast<std::uint16_t>(0xFC00 + random() % 0x60); break;
                    case 2: w = static_cast<std::uint16_t>(0x0100 + random() % 0x500); break;
                    case 3: w = static_cast<std::uint16_t>(random() % 0x100); break;
                    case 4: w = static_cast<std::uint16_t>(0xFF00 + random() % 0x20); break;
                    default: w = static_cast<std::uint16_t>(random() % 3 == 0 ? 0x000A : 0x0009); break;
                }
            }
            body.push_back(w);
        }
        if (random() % 2) body.push_back(0);
        std::vector<std::uint8_t> bytes = quillkit::BuildMacroHeader(1, 1, 1, "Random");
        for (std::uint16_t w : body) {
            bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(w >> 8));
        }
        std::ofstream out(dir + "/R" + std::to_string(n) + ".WPM", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}

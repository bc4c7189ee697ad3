// Times the converter on a large macro: a body of the given size (50 MB by default) to
// text and the text back to a macro, and reports words per second for each direction.
// Peak memory is measured on the real program with bench/measure-memory.
//
//     build/bench/tarvessa_bench [megabytes] [directory]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/macro_file.h"
#include "common/safe_output.h"
#include "common/tool_frame.h"
#include "converter/tarvessa.h"

namespace {

// A body such as macros hold: typed text with spaces, line ends, keys, commands with
// their argument text, variables and a few extended characters.
void WriteMacro(const std::string& name, std::size_t bodyBytes) {
    std::ofstream out(name, std::ios::binary);
    std::vector<std::uint8_t> header = quillkit::BuildMacroHeader(1, 1, 1, "Benchmark");
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    std::mt19937 random(12345);
    std::vector<char> block;
    std::size_t written = 0;
    const std::uint16_t kElements[] = {0x8008, 0xFC01, 0x800A, 0xFF03, 0x0126, 0x8017, 0xFC0B};
    while (written < bodyBytes) {
        block.clear();
        for (int i = 0; i < 4096; ++i) {
            std::uint16_t w;
            unsigned r = random() % 100;
            if (r < 70) w = static_cast<std::uint16_t>('a' + random() % 26);
            else if (r < 85) w = 0x0020;
            else if (r < 88) w = 0x000A;
            else if (r < 90) w = 0x0009;
            else if (r < 92) w = '~';
            else w = kElements[random() % 7];
            block.push_back(char(w & 0xFF));
            block.push_back(char(w >> 8));
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        written += block.size();
    }
    out.write("\0\0", 2);
}

double Seconds(const std::vector<std::string>& args) {
    auto start = std::chrono::steady_clock::now();
    {
        quillkit::StreamCapture quiet;
        try {
            converter::Run(args);
        } catch (const quillkit::FatalStop& stop) {
            std::cerr << stop.message << "\n";
            std::exit(1);
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    std::string dir = argc > 2 ? argv[2] : ".";
    std::string mrs = std::string(QUILLKIT_BUILD_DIR) + "/data/quillkit-wp51.mrs";
    std::string macro = dir + "/bench.wpm", text = dir + "/bench.txt", back = dir + "/bench-back.wpm";
    std::size_t bytes = megabytes * 1000 * 1000;
    WriteMacro(macro, bytes);
    double words = double(bytes) / 2;
    double toText = Seconds({"/i" + macro, "/o" + text, "/m" + mrs});
    double toMacro = Seconds({"/i" + text, "/o" + back, "/m" + mrs});
    std::printf("body %zu MB, %.0f words\n", megabytes, words);
    std::printf("macro to text: %.2f s, %.2f million words/s\n", toText, words / toText / 1e6);
    std::printf("text to macro: %.2f s, %.2f million words/s\n", toMacro, words / toMacro / 1e6);

    // What flushing each output to disk before it takes the target's place costs: the
    // same runs with and without the flush, in turns, the best of five of each, for a new
    // target and for one replaced. Each run starts with nothing left to write back, so
    // none pays for an earlier one.
    double best[2][2][2];   // [replacing][flush][direction]
    for (auto& a : best)
        for (auto& b : a) b[0] = b[1] = 1e9;
    for (int round = 0; round < 5; ++round) {
        for (int replacing = 0; replacing < 2; ++replacing) {
            for (int flush = 1; flush >= 0; --flush) {
                quillkit::SetFlushToDisk(flush != 0);
                double* slot = best[replacing][flush];
                if (!replacing) std::remove(text.c_str());
                ::sync();
                slot[0] = std::min(slot[0], Seconds({"/i" + macro, "/o" + text, "/m" + mrs}));
                if (!replacing) std::remove(back.c_str());
                ::sync();
                slot[1] = std::min(slot[1], Seconds({"/i" + text, "/o" + back, "/m" + mrs}));
            }
        }
    }
    quillkit::SetFlushToDisk(true);
    for (int replacing = 0; replacing < 2; ++replacing) {
        const char* what = replacing ? "replacing the target" : "a new target";
        const char* directions[] = {"macro to text", "text to macro"};
        for (int d = 0; d < 2; ++d)
            std::printf("flush to disk, %s, %s: %.2f s against %.2f s without (ratio %.3f)\n", directions[d], what,
                        best[replacing][1][d], best[replacing][0][d], best[replacing][1][d] / best[replacing][0][d]);
    }
    return 0;
}

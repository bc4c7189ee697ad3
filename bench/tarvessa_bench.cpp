// Times the converter on a large macro: a body of the given size (50 MB by default) to
// text and the text back to a macro, and reports words per second for each direction.
// Peak memory is measured on the real program with bench/measure-memory.
//
//     build/bench/tarvessa_bench [megabytes] [directory]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "common/tool_frame.h"
#include "converter/tarvessa.h"
#include "bench_macro.h"

namespace {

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
    WriteBenchMacro(macro, bytes);
    double words = double(bytes) / 2;
    double toText = Seconds({"/i" + macro, "/o" + text, "/m" + mrs});
    double toMacro = Seconds({"/i" + text, "/o" + back, "/m" + mrs});
    std::printf("body %zu MB, %.0f words\n", megabytes, words);
    std::printf("macro to text: %.2f s, %.2f million words/s\n", toText, words / toText / 1e6);
    std::printf("text to macro: %.2f s, %.2f million words/s\n", toMacro, words / toMacro / 1e6);
    return 0;
}

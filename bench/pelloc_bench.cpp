// Times the cross-reference lister on a large macro (a body of 50 MB by default, the
// converter benchmark's macro) against the converter turning the same macro into text
// in the same run, and reports the ratio. Both reports go to /dev/null. Peak memory is
// measured on the real program with bench/measure-memory.
//
//     build/bench/pelloc_bench [megabytes] [directory]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_macro.h"
#include "common/tool_frame.h"
#include "converter/tarvessa.h"
#include "xref/pelloc.h"

namespace {

double Seconds(const std::function<int(const quillkit::Args&)>& run, const quillkit::Args& args) {
    std::ofstream nowhere("/dev/null", std::ios::binary);
    std::ostringstream console;
    quillkit::SetStdOut(&nowhere);
    quillkit::SetConsole(&console);
    auto start = std::chrono::steady_clock::now();
    try {
        run(args);
    } catch (const quillkit::FatalStop& stop) {
        std::cerr << stop.message << "\n";
        std::exit(1);
    }
    nowhere.flush();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    quillkit::SetStdOut(nullptr);
    quillkit::SetConsole(nullptr);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    std::string dir = argc > 2 ? argv[2] : ".";
    std::string mrs = std::string(QUILLKIT_BUILD_DIR) + "/data/quillkit-wp51.mrs";
    std::string macro = dir + "/bench.wpm";
    WriteBenchMacro(macro, megabytes * 1000 * 1000);
    double tarvessa = Seconds(converter::Run, {"/i" + macro, "/o/dev/null", "/m" + mrs});
    double pelloc = Seconds(xref::Run, {"/i" + macro, "/m" + mrs});
    std::printf("body %zu MB\n", megabytes);
    std::printf("pelloc %.2f s, tarvessa macro to text %.2f s, ratio %.2f\n", pelloc, tarvessa, pelloc / tarvessa);
    return 0;
}

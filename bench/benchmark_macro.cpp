// Writes the benchmark's macro (tests/support/benchmark_macro.h) for the scripts:
//     build/bench/benchmark_macro FILE [MEGABYTES]
#include <cstdlib>
#include <string>

#include "support/benchmark_macro.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::size_t megabytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 50;
    quillkit::testing::WriteBenchmarkMacro(argv[1], megabytes * 1000 * 1000);
    return 0;
}

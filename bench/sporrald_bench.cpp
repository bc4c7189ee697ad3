// The crusher's benchmark: the real sporrald program beside the real cp on the same
// files in the same run, turn about, each the best of five runs, with peak memory:
//   - the converter's benchmark macro (typed text, keys, commands; 50 MB of body by
//     default), the figure to hold against cp (aim: at most 3 times as long); its
//     random words would make more names than there are short names, so it runs -NVL;
//   - a macro dense with variables and labels, where most of the work is names;
//   - a name that never ends: {ASSIGN} and 100 MB of letters without a tilde (aim: peak
//     memory under 16 MB; the name is written through as it streams).
//
//     build/bench/sporrald_bench [megabytes] [directory]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "bench/timed_run.h"
#include "common/macro_file.h"
#include "support/benchmark_macro.h"

namespace {

using bench::Measure;


std::string BuiltProgram(const char* name) { return std::string(QUILLKIT_BUILD_DIR) + "/bin/" + name; }

// Runs the program once with its standard streams thrown away; the peak memory comes
// from the kernel's count for the child.
Measure RunOnce(const std::vector<std::string>& command) { return bench::TimedRun(command); }

void Keep(Measure& best, const Measure& m) {
    if (best.seconds == 0 || m.seconds < best.seconds) best.seconds = m.seconds;
    if (m.peakKb > best.peakKb) best.peakKb = m.peakKb;
}

void Put(std::vector<char>& block, std::uint16_t w) {
    block.push_back(static_cast<char>(w & 0xFF));
    block.push_back(static_cast<char>(w >> 8));
}

void PutText(std::vector<char>& block, const std::string& text) {
    for (unsigned char c : text) Put(block, c);
}

void WriteHeader(std::ofstream& out) {
    std::vector<std::uint8_t> header = quillkit::BuildMacroHeader(1, 1, 1, "Benchmark");
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
}

// A body such as long macros hold: statements on indented lines, assignments and
// references to a few hundred variables, labels and jumps, comments and typed text.
void WriteNamesMacro(const std::string& name, std::size_t bodyBytes) {
    std::ofstream out(name, std::ios::binary);
    WriteHeader(out);
    std::mt19937 random(12345);
    std::vector<char> block;
    std::size_t written = 0;
    while (written < bodyBytes) {
        block.clear();
        for (int i = 0; i < 200; ++i) {
            std::string variable = "value" + std::to_string(random() % 300);
            std::string label = "step" + std::to_string(random() % 200);
            Put(block, 0x0009);
            switch (random() % 5) {
                case 0: Put(block, 0xFC01); PutText(block, variable + "~12~"); break;
                case 1: Put(block, 0xFC16); PutText(block, label + "~"); break;
                case 2: Put(block, 0xFC14); PutText(block, label + "~"); break;
                case 3: Put(block, 0xFC0B); PutText(block, "the next step {Home}~"); break;
                default:
                    PutText(block, "Dear Sir: ");
                    Put(block, 0xFC34);
                    PutText(block, variable + "~");
                    Put(block, 0x800A);
            }
            Put(block, 0x000A);
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        written += block.size();
    }
    out.write("\0\0", 2);
}

// {ASSIGN} and then letters to the end of the file: a variable name without its tilde.
void WriteUnclosedName(const std::string& name, std::size_t bodyBytes) {
    std::ofstream out(name, std::ios::binary);
    WriteHeader(out);
    std::vector<char> block;
    Put(block, 0xFC01);
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    block.clear();
    for (int i = 0; i < 32768; ++i) Put(block, static_cast<std::uint16_t>('a' + i % 26));
    for (std::size_t written = 0; written < bodyBytes; written += block.size())
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

// Sporrald and cp on one macro, turn about.
void Compare(const char* what, const std::string& macro, const std::string& dir, const char* switches = nullptr) {
    Measure crush, copy;
    std::vector<std::string> command = {BuiltProgram("sporrald"), macro, dir + "/crush-bench-out.wpm"};
    if (switches) command.push_back(switches);
    for (int round = 0; round < 5; ++round) {
        Keep(crush, RunOnce(command));
        Keep(copy, RunOnce({"/bin/cp", macro, dir + "/crush-bench-copy.wpm"}));
    }
    std::printf("%-28s sporrald %6.3f s %6.1f MB   cp %6.3f s %6.1f MB   ratio %.2f\n", what, crush.seconds,
                crush.peakKb / 1024.0, copy.seconds, copy.peakKb / 1024.0, crush.seconds / copy.seconds);
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    std::string dir = argc > 2 ? argv[2] : ".";
    const std::string typed = dir + "/crush-bench-typed.wpm";
    const std::string names = dir + "/crush-bench.wpm";
    const std::string unclosed = dir + "/crush-bench-unclosed.wpm";
    quillkit::testing::WriteBenchmarkMacro(typed, megabytes * 1000 * 1000);
    WriteNamesMacro(names, megabytes * 1000 * 1000);
    WriteUnclosedName(unclosed, 100 * 1000 * 1000);
    std::printf("body %zu MB, best of 5 runs each\n", megabytes);
    // Its random words make more names than there are short names: crushed with -NVL,
    // layout and comments still go.
    Compare("typed text, -NVL", typed, dir, "-NVL");
    Compare("variables and labels", names, dir);
    Compare("unclosed name of 100 MB", unclosed, dir);
    return 0;
}

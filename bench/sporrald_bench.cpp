// Times the crusher on a large macro (50 MB of body by default) beside a plain copy of
// the same macro through the same body reader and safe writer, in the same run, and
// prints both and their ratio. Peak memory: /usr/bin/time -f %M build/bin/sporrald on
// the macro this leaves in the directory.
//
//     build/bench/sporrald_bench [megabytes] [directory]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "common/macro_file.h"
#include "common/safe_output.h"
#include "common/tool_frame.h"
#include "crusher/sporrald.h"

namespace {

void Put(std::vector<char>& block, std::uint16_t w) {
    block.push_back(static_cast<char>(w & 0xFF));
    block.push_back(static_cast<char>(w >> 8));
}

void PutText(std::vector<char>& block, const std::string& text) {
    for (unsigned char c : text) Put(block, c);
}

// A body such as long macros hold: statements on indented lines, assignments and
// references to a few hundred variables, labels and jumps, comments and typed text.
void WriteMacro(const std::string& name, std::size_t bodyBytes) {
    std::ofstream out(name, std::ios::binary);
    std::vector<std::uint8_t> header = quillkit::BuildMacroHeader(1, 1, 1, "Benchmark");
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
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

// The reference: the same macro copied word by word through the reader and the writer.
void PlainCopy(const std::string& from, const std::string& to) {
    auto in = quillkit::OpenForRead(from);
    quillkit::SafeOutput out;
    if (!in || !out.Create(to)) std::exit(1);
    std::size_t got = 0;
    quillkit::WpPrefix prefix = quillkit::ReadPrefix(*in, got);
    quillkit::OutputBuffer buffer(out);
    auto header = quillkit::BuildMacroHeader(1, 1, 1, "Benchmark");
    buffer.AppendBytes(header.data(), header.size());
    quillkit::MacroBodyReader reader(*in, prefix.bodyOffset);
    for (;;) {
        const auto& chunk = reader.NextChunk();
        if (chunk.empty()) break;
        for (std::uint16_t w : chunk) {
            buffer.AppendByte(static_cast<std::uint8_t>(w & 0xFF));
            buffer.AppendByte(static_cast<std::uint8_t>(w >> 8));
        }
        buffer.FlushIfFull();
    }
    buffer.Flush();
    out.Commit();
}

template <class F>
double Seconds(F&& run) {
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    std::string dir = argc > 2 ? argv[2] : ".";
    std::string macro = dir + "/crush-bench.wpm";
    WriteMacro(macro, megabytes * 1000 * 1000);
    double copy = Seconds([&] { PlainCopy(macro, dir + "/crush-bench-copy.wpm"); });
    std::string listing;
    double crush = Seconds([&] {
        quillkit::StreamCapture quiet;
        try {
            crusher::Run({macro, dir + "/crush-bench-out.wpm"});
        } catch (const quillkit::FatalStop& stop) {
            std::cerr << stop.message << "\n";
            std::exit(1);
        }
        listing = quiet.StdOut();
    });
    std::printf("body %zu MB: sporrald %.2f s, plain copy %.2f s, ratio %.2f\n", megabytes, crush, copy, crush / copy);
    return listing.empty() ? 1 : 0;
}

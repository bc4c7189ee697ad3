// Times the call lister on two call trees of built macros: a wide tree (a macro that
// chains to 99 macros, each nesting 100 others and all starting one shell macro) and
// a chain of macros each chaining to the next (10,000 by default). Each run is set
// beside a reference measured in the same process: opening every macro of the tree
// and reading its body, the least any lister must do. Peak memory is measured on the
// real program with bench/measure-dunmorex.
//
//     build/bench/dunmorex_bench [directory] [chain length]
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <streambuf>
#include <string>
#include <vector>

#include "calls/call_lister.h"
#include "common/binary_file.h"
#include "common/macro_file.h"

namespace {

std::mt19937 gRandom(20261220);

// A body of typed text around the calls, as long as a small working macro.
void WriteMacro(const std::string& path, const std::vector<std::pair<std::uint16_t, std::string>>& calls) {
    std::vector<std::uint8_t> bytes = quillkit::BuildMacroHeader(1, 1, 1, "Benchmark");
    auto word = [&bytes](std::uint16_t w) {
        bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    };
    auto text = [&](std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) word(static_cast<std::uint16_t>(gRandom() % 8 ? 'a' + gRandom() % 26 : ' '));
        word(0x000A);
    };
    text(200 + gRandom() % 400);
    for (const auto& [command, name] : calls) {
        word(command);
        for (unsigned char c : name) word(c);
        word('~');
        text(20 + gRandom() % 60);
    }
    word(0);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::string Numbered(const char* letter, int n) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%05d", letter, n);
    return name;
}

std::vector<std::string> BuildWideTree(const std::string& dir) {
    mkdir(dir.c_str(), 0777);
    std::vector<std::string> files{"ROOT.WPM", "SHELL.SHM"};
    std::vector<std::pair<std::uint16_t, std::string>> rootCalls;
    for (int b = 0; b < 99; ++b) {
        const std::string branch = Numbered("B", b);
        rootCalls.push_back({0xFC09, branch});
        std::vector<std::pair<std::uint16_t, std::string>> calls{{0xFC1A, "shell"}};
        for (int l = 0; l < 100; ++l) {
            const std::string leaf = Numbered("L", b * 100 + l);
            calls.push_back({0xFC18, leaf});
            WriteMacro(dir + "/" + leaf + ".WPM", {{0xFC1A, "shell"}});
            files.push_back(leaf + ".WPM");
        }
        WriteMacro(dir + "/" + branch + ".WPM", calls);
        files.push_back(branch + ".WPM");
    }
    WriteMacro(dir + "/ROOT.WPM", rootCalls);
    WriteMacro(dir + "/SHELL.SHM", {});
    return files;
}

std::vector<std::string> BuildChain(const std::string& dir, int length) {
    mkdir(dir.c_str(), 0777);
    std::vector<std::string> files;
    for (int n = 0; n < length; ++n) {
        const std::string name = n == 0 ? "ROOT" : Numbered("C", n);
        WriteMacro(dir + "/" + name + ".WPM", n + 1 < length ? std::vector<std::pair<std::uint16_t, std::string>>{{0xFC09, Numbered("C", n + 1)}}
                                                              : std::vector<std::pair<std::uint16_t, std::string>>{});
        files.push_back(name + ".WPM");
    }
    return files;
}

// Counts the listing's bytes and throws them away.
class CountingBuffer : public std::streambuf {
public:
    std::uint64_t count = 0;

protected:
    int_type overflow(int_type c) override {
        ++count;
        return c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        count += static_cast<std::uint64_t>(n);
        return n;
    }
};

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Measure(const char* what, const std::string& dir, const std::vector<std::string>& files) {
    std::vector<std::uint8_t> body(calls::kBodyBufferSize);
    std::uint64_t listed = 0;
    const double lister = Seconds([&] {
        CountingBuffer counter;
        std::ostream out(&counter);
        calls::CallLister(out, body).ListTree(dir, "ROOT.WPM", calls::CallPlaces{dir, "WPM", dir});
        listed = counter.count;
    });
    std::uint64_t read = 0;
    const double reference = Seconds([&] {
        for (const std::string& name : files) {
            auto file = quillkit::OpenForReadShared(dir + "/" + name);
            if (!file) std::exit(1);
            std::size_t got = 0;
            const quillkit::WpPrefix prefix = quillkit::ReadPrefix(*file, got);
            file->Seek(prefix.bodyOffset);
            read += file->Read(body.data(), body.size());
        }
    });
    std::printf("%-6s %6zu macros: dunmorex %.3f s, reading every body %.3f s, ratio %.2f (%llu bytes listed)\n", what,
                files.size(), lister, reference, lister / reference, static_cast<unsigned long long>(listed));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : ".";
    const int chainLength = argc > 2 ? std::atoi(argv[2]) : 10000;
    const std::vector<std::string> wide = BuildWideTree(dir + "/wide");
    const std::vector<std::string> chain = BuildChain(dir + "/chain", chainLength);
    Measure("wide", dir + "/wide", wide);
    Measure("chain", dir + "/chain", chain);
    return 0;
}

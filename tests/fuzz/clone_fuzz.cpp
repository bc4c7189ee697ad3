// The shell's reading of its own program file for Clone, under libFuzzer: the first
// bytes pick the block size and the bytes skipped at the end, the next nine are the
// marker, the rest is the program file. The record found must be the last marker
// lying wholly before the skipped bytes, and the patched copy must differ from the
// file only there.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "shell/settings_cloner.h"
#include "shell/shell_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit;
    static fuzz::FuzzDir dir;
    constexpr std::size_t kMarker = shell::kCloneMarkerSize;
    if (size < 2 + kMarker) return 0;
    const std::size_t blockSize = kMarker + 1 + data[0] % 64;
    const std::size_t skip = data[1] % 32;
    const std::uint8_t* marker = data + 2;
    const std::uint8_t* program = data + 2 + kMarker;
    const std::size_t programSize = size - 2 - kMarker;
    std::string path = dir.Write("brankoth", program, programSize);
    auto cloner = shell::SettingsCloner::Open(path, shell::SettingsCloner::kWriteDate, blockSize);
    if (!cloner) std::abort();
    bool found = cloner->FindLast(marker, kMarker, skip);
    // The plain search over the whole file, for comparison.
    std::size_t end = skip < programSize ? programSize - skip : 0;
    const std::uint8_t* hit = std::find_end(program, program + end, marker, marker + kMarker);
    bool expected = end > 0 && hit != program + end;
    if (found != expected) std::abort();
    if (found && cloner->Position() != static_cast<std::uint64_t>(hit - program)) std::abort();
    if (found) {
        const std::uint8_t patch[kMarker] = {'P', 'A', 'T', 'C', 'H', 'E', 'D', '!', '!'};
        cloner->Write(cloner->Position(), patch, kMarker);
        cloner->Close();
        if (cloner->TakeError() != 0) std::abort();
        std::string want(reinterpret_cast<const char*>(program), programSize);
        want.replace(static_cast<std::size_t>(hit - program), kMarker, reinterpret_cast<const char*>(patch), kMarker);
        auto file = OpenForRead(path);
        std::string got(want.size() + 1, '\0');
        got.resize(file->Read(got.data(), got.size()));
        if (got != want) std::abort();
    } else {
        cloner->Close();
    }
    return 0;
}

// Frelnick's prefix reader under libFuzzer, through a whole run in a directory of its
// own: the first byte picks the target, the rest is the file. A run either leaves the
// restamped file under its new name and nothing under the old one, or the file as it
// was; the restamped file differs from the input in bytes 8, 10 and 11 only.
#include <cstdlib>
#include <sstream>

#include "common/binary_file.h"
#include "fuzz/fuzz_input.h"
#include "restamp/frelnick.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit;
    static fuzz::FuzzDir dir;
    if (size < 1) return 0;
    const char* kTargets[] = {"WP50", "WP51", "PL50", "PL51", "DR10", "DR11", "ED30", "SH30", "LP10", "wp5", "XX50"};
    const char* target = kTargets[data[0] % (sizeof kTargets / sizeof kTargets[0])];
    const std::string original(reinterpret_cast<const char*>(data + 1), size - 1);
    dir.Clear();
    dir.Write("M.WPM", data + 1, size - 1);
    std::ostringstream console;
    SetConsole(&console);
    SetStdOut(&console);
    bool stopped = false;
    try {
        restamp::Run({dir / "M.WPM", target});
    } catch (const FatalStop&) {
        stopped = true;
    }
    SetConsole(nullptr);
    SetStdOut(nullptr);
    auto stamp = restamp::LookUpTarget(target);
    std::string newName = stamp ? "M." + stamp->extension : "M.WPM";
    auto read = [&](const std::string& name) -> std::optional<std::string> {
        auto file = OpenForRead(dir / name);
        if (!file) return std::nullopt;
        std::string bytes(file->Size(), '\0');
        bytes.resize(file->Read(bytes.data(), bytes.size()));
        return bytes;
    };
    if (stopped) {
        if (read("M.WPM") != original) std::abort();
        if (newName != "M.WPM" && read(newName)) std::abort();
        return 0;
    }
    std::string expected = original;
    expected[8] = static_cast<char>(stamp->productType);
    expected[10] = static_cast<char>(stamp->majorVersion);
    expected[11] = static_cast<char>(stamp->minorVersion);
    if (read(newName) != expected) std::abort();
    if (newName != "M.WPM" && read("M.WPM")) std::abort();
    return 0;
}

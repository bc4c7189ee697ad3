// Quellim's macro reader and its replacement pass under libFuzzer. The first byte picks
// the digits to give values and the second their length; the rest is the macro file.
// Nothing before the body may change, with no value given nothing changes at all, and
// the macro written is one every tool takes (as the one read was).
#include <cstdlib>
#include <string>

#include "assign/quellim.h"
#include "common/macro_file.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit;
    static fuzz::FuzzDir dir;
    if (size < 2) return 0;
    const unsigned digits = data[0];
    const std::size_t length = data[1] % (assign::kValueCapacity + 20);
    std::string path = dir.Write("M.WPM", data + 2, size - 2);
    assign::JobMacro macro = assign::ReadJobMacro(path, false);
    if (macro.outcome != assign::ReadOutcome::Read) return 0;
    assign::Assignments assignments;
    for (int d = 0; d < 8; ++d)
        if (digits & (1u << d)) assignments.Give(d + (digits >> 7) * 2, std::string(length, static_cast<char>('a' + d)));
    const bool none = assignments.pendingCount == 0;
    const std::vector<std::uint8_t> before = macro.bytes;
    std::vector<std::uint8_t> after = assign::ReplaceAssignments(macro.bytes, assignments);
    if (none && after != before) std::abort();
    std::size_t kept = std::min<std::size_t>(before.size(), std::max<std::size_t>(16, before[4] | before[5] << 8 | before[6] << 16 | static_cast<std::size_t>(before[7]) << 24));
    if (after.size() < kept || !std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(kept), after.begin())) std::abort();
    if (TestMacro(WpPrefix::FromBytes(after.data()), after.size(), after.size()) != MacroTest::Macro) std::abort();
    return 0;
}

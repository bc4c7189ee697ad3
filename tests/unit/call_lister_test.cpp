/*
 * Writes small macro files into a temporary directory and compares the listing of their calls with
 * the exact text expected. ChainTo makes a macro that chains to one name, NumberedName gives names
 * in sequence, and ListTree runs the lister on the first macro, so a loop over numbers builds a
 * chain of whatever length a test wants. The last two tests leave the lister aside: one runs the
 * whole command without its body buffer, the other checks how arguments become file specs and
 * directories.
 */
#include "calls/call_lister.h"

#include <sstream>

#include <gtest/gtest.h>

#include "calls/dunmorex.h"
#include "common/big_buffer.h"
#include "support/macro_builder.h"
#include "support/small_stack.h"
#include "support/test_files.h"

namespace calls {
namespace {

using namespace quillkit::testing;

// The body is the chain word, the typed name and the tilde that ends the name. Without the tilde
// the scan would find no call.
std::string ChainTo(const std::string& name) { return MacroBuilder().Words(Join({{0xFC09}, Typed(name), {'~'}})).String(); }

// Pads to six digits, so 7 gives M000007. A number of seven digits or more would make the padding
// count wrap below zero, so n must stay under 1000000.
std::string NumberedName(int n) {
    std::string digits = std::to_string(n);
    return "M" + std::string(6 - digits.size(), '0') + digits;
}

// Lists the tree below dir/first.WPM in process.
std::string ListTree(const TempDir& dir, const std::string& first) {
    // Declared before the lister, which works in this buffer, so that it outlives it.
    std::vector<std::uint8_t> body(kBodyBufferSize);
    std::ostringstream out;
    CallLister lister(out, body);
    lister.ListTree(dir.Path(), first + ".WPM", CallPlaces{dir.Path(), "WPM", dir.Path()});
    return out.str();
}

// The newline that ends the text adds no empty line at the back, so counts and offsets from the
// end hold only the lines really written.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Macro n stands at depth n and is indented by 2n blanks up to 60: 58 for macro 29, 60 for macro
// 30 and still 60 for macro 32.
TEST(CallLister, IndentationStopsGrowingAtSixtyBlanks) {
    TempDir dir;
    constexpr int kLength = 33;
    for (int n = 0; n < kLength; ++n)
        dir.Write(NumberedName(n) + ".WPM", n + 1 < kLength ? ChainTo(NumberedName(n + 1)) : ChainTo("gone"));
    const std::vector<std::string> lines = Lines(ListTree(dir, NumberedName(0)));
    auto headerOf = [&](int n) {
        // The two dashes set a header apart from a call line naming the same file, such as one
        // that ends in "already searched".
        const std::string tail = "/" + NumberedName(n) + ".WPM -- ";
        for (const std::string& line : lines)
            if (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0) return line;
        // Its indentation is 0, which matches none of the widths expected below, so a header that
        // is not found fails the test.
        return std::string("(missing)");
    };
    auto indentOf = [](const std::string& line) { return line.find_first_not_of(' '); };
    EXPECT_EQ(indentOf(headerOf(1)), 2u);
    EXPECT_EQ(indentOf(headerOf(29)), 58u);
    EXPECT_EQ(indentOf(headerOf(30)), 60u);
    EXPECT_EQ(indentOf(headerOf(32)), 60u);
    // The last macro's section and its missing call line up at the same width.
    const std::vector<std::string> tail(lines.end() - kLength - 2, lines.end() - kLength + 1);
    EXPECT_EQ(tail, (std::vector<std::string>{std::string(60, ' ') + "Chains:",
                                              std::string(60, ' ') + dir.Path() + "/GONE.WPM not found or opened", ""}));
}

// The small stack would run out if each level of the chain took a call frame. The last macro
// chains back to the first, so the listing also has to notice a macro it has already searched.
TEST(CallLister, AChainOfTwentyThousandMacrosIsListedWithoutRecursion) {
    TempDir dir;
    constexpr int kLength = 20000;
    for (int n = 0; n < kLength; ++n)
        dir.Write(NumberedName(n) + ".WPM", ChainTo(NumberedName(n + 1 < kLength ? n + 1 : 0)));
    std::string listing;
    OnSmallStack([&] { listing = ListTree(dir, NumberedName(0)); });
    // Each macro: its header, an empty line, its section title; the last one's chain
    // back to the first is "already searched"; then every section's closing empty line.
    const std::string deepest = std::string(60, ' ') + dir.Path() + "/" + NumberedName(kLength - 1) + ".WPM -- \n\n" +
                                std::string(60, ' ') + "Chains:\n" + std::string(60, ' ') + dir.Path() + "/" +
                                NumberedName(0) + ".WPM already searched\n" + std::string(kLength, '\n');
    ASSERT_GT(listing.size(), deepest.size());
    EXPECT_EQ(listing.substr(listing.size() - deepest.size()), deepest);
    // Four lines for each macro (header, empty line, title, closing empty line) and one for the
    // call back to the first: 80001.
    EXPECT_EQ(Lines(listing).size(), 4u * kLength + 1);
}

TEST(CallLister, ANameHoldingANulFindsNoFile) {
    // Up to its NUL the name would read as "SU", which exists.
    TempDir dir;
    // The length is given because a plain literal would end at the NUL and name the file that
    // exists.
    dir.Write("TOP.WPM", ChainTo(std::string("su\0b", 4)));
    dir.Write("SU", ChainTo("x"));
    EXPECT_EQ(ListTree(dir, "TOP"), dir.Path() + "/TOP.WPM -- \n\n  Chains:\n  " + dir.Path() +
                                        std::string("/SU\0B.WPM not found or opened\n\n", 31));
}

TEST(Dunmorex, WithoutTheBodyBufferSaysNotEnoughMemory) {
    TempDir dir;
    dir.Write("A.WPM", ChainTo("b"));
    // The taker stays in force beyond this call, so it is put back right after the run and before
    // the checks, or later tests would get no buffer either.
    quillkit::SetBufferTaker([](std::vector<std::uint8_t>&, std::size_t) { return false; });
    quillkit::StreamCapture capture;
    const int status = calls::Run({dir / "A.WPM"});
    quillkit::SetBufferTaker(nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(capture.StdOut(), "Not enough memory\n");
}

// A second argument that is no existing file is taken as the shell directory, even if no such
// directory exists. If it names a file, as in the last case, the arguments are all file specs,
// kept in the order given, and each uses its own directory for shell macros too.
TEST(Dunmorex, CommandLineGivesPatternAndPlaces) {
    TempDir dir;
    dir.Write("a.wpm", "");
    dir.Write("b.wpm", "");
    struct Case {
        std::vector<std::string> args;
        // In the order pattern, directory, call extension, shell directory, so the three specs of
        // the last case make twelve strings.
        std::vector<std::string> patternDirExtShell;   // four fields per file spec
    } kCases[] = {
        {{dir / "m"}, {dir / "m.WPM", dir.Path() + "/", "WPM", dir.Path() + "/"}},
        {{dir / "*.mac", "/shells"}, {dir / "*.mac", dir.Path() + "/", "mac", "/shells/"}},
        {{dir / "*.*", "/shells/", "ignored"}, {dir / "*.*", dir.Path() + "/", "*", "/shells/"}},
        {{"/x\\y/../*.w?m", dir / "no-such-dir"}, {"/x/*.w?m", "/x/", "w?m", dir / "no-such-dir/"}},
        {{"/A", dir / "b.wpm", dir / "a.wpm"},
         {"/A.WPM", "/", "WPM", "/", dir / "b.wpm", dir.Path() + "/", "wpm", dir.Path() + "/", dir / "a.wpm",
          dir.Path() + "/", "wpm", dir.Path() + "/"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> got;
        for (const MacFileSpec& spec : ReadCommandLine(c.args))
            got.insert(got.end(), {spec.pattern, spec.places.directory, spec.places.callExtension, spec.places.shellDirectory});
        EXPECT_EQ(got, c.patternDirExtShell);
    }
}

}  // namespace
}  // namespace calls

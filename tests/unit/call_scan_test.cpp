/*
 * Builds macro bodies word by word and checks the path from bytes to file: the scan finds call
 * words and reads the name behind each, the list sorts the names and drops repeats, and the
 * resolver turns a name into a full path. The scan keeps repeats and the order of the body, since
 * removing them is left to the list. Names are in PC characters, with a to z already upper-cased
 * by the scan.
 */
#include "calls/call_scan.h"

#include <gtest/gtest.h>

#include "calls/call_lister.h"
#include "common/dos_names.h"
#include "support/macro_builder.h"

namespace calls {
namespace {

using quillkit::testing::WordBytes;

// Only a view: the string must outlive it, so the tests keep each body in a variable or a case
// table while it is scanned.
std::span<const std::uint8_t> Span(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// The words are stored low byte first, so the chain word stands in a body as the bytes 09 FC.
constexpr std::uint16_t kChain = 0xFC09, kNest = 0xFC18, kShell = 0xFC1A, kVar1 = 0xFF01, kEnter = 0x8000;

// The names are expected in the order in which their calls stand in the body. An empty list means
// no call was found, while a list with one empty string means a call with an empty name.
struct ScanCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> chains;
};

// A name counts only if characters alone lead up to its tilde; a variable, a key or the end of the
// body drops the whole call instead of giving a shortened name. An extended character is looked up
// by its high byte as set and low byte as number: 0x0129 is (1,41), PC code 130 or \x82, and
// 0x0205 is (2,5), which has no PC code and gives 168 or \xA8.
TEST(CallScan, ReadsTheNameAfterEachChainWord) {
    const ScanCase kCases[] = {
        {"a name up to its tilde, letters upper-cased", WordBytes({kChain, 's', 'u', 'b', '~', 'x'}), {"SUB"}},
        {"digits, periods and separators kept", WordBytes({kChain, 'm', '\\', 'a', '.', '1', '~'}), {"M\\A.1"}},
        {"an extended character as its PC character", WordBytes({kChain, 'c', 'a', 'f', 0x0129, '~'}), {"CAF\x82"}},
        {"a pair without a PC character as 168", WordBytes({kChain, 'x', 0x0205, '~'}), {"X\xA8"}},
        {"letters from 128 up not upper-cased", WordBytes({kChain, 0x0087, '~'}), {"\x87"}},
        {"a bare tilde: an empty name", WordBytes({kChain, '~'}), {""}},
        {"a variable first: built at run time", WordBytes({kChain, kVar1, '~'}), {}},
        {"a variable after letters", WordBytes({kChain, 'a', kVar1, '~'}), {}},
        {"a key before the tilde", WordBytes({kChain, 'a', kEnter, '~'}), {}},
        {"an extended character first", WordBytes({kChain, 0x0129, 'a', '~'}), {}},
        {"class 0x90 is no character here", WordBytes({kChain, 'a', 0x9041, '~'}), {}},
        {"no tilde before the end", WordBytes({kChain, 'a', 'b'}), {}},
        {"the chain word last", WordBytes({'a', kChain}), {}},
        {"the end in the middle of the tilde", WordBytes({kChain, 'a'}) + "~", {}},
        {"other call words are not chains", WordBytes({kNest, 'a', '~', kShell, 'b', '~'}), {}},
        {"at an odd offset", "z" + WordBytes({kChain, 'o', 'd', 'd', '~'}), {"ODD"}},
        {"every call, repeats included", WordBytes({kChain, 'b', '~', kChain, 'a', '~', kChain, 'B', '~'}), {"B", "A", "B"}},
        {"a NUL and layout words are characters", WordBytes({kChain, 'a', 0, '\n', '~'}), {std::string("A\0\n", 3)}},
        {"not cut at 79 or 12 characters", WordBytes({kChain}) + WordBytes(std::vector<std::uint16_t>(100, 'q')) + WordBytes({'~'}),
         {std::string(100, 'Q')}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ScanCalls(Span(c.bytes), CallKind::Chain), c.chains);
    }
}

// The calls stand in the reverse order of the checks, so a scan that took the first call of
// whatever kind would fail.
TEST(CallScan, EachKindFindsOnlyItsOwnWord) {
    const std::string body = WordBytes({kShell, 's', '~', kNest, 'n', '~', kChain, 'c', '~'});
    EXPECT_EQ(ScanCalls(Span(body), CallKind::Chain), std::vector<std::string>{"C"});
    EXPECT_EQ(ScanCalls(Span(body), CallKind::Nest), std::vector<std::string>{"N"});
    EXPECT_EQ(ScanCalls(Span(body), CallKind::ShellMacro), std::vector<std::string>{"S"});
}

TEST(CallScan, AllKindsInOnePassAsEachKindAlone) {
    const std::string kBodies[] = {
        WordBytes({kShell, 's', '~', kNest, 'n', '~', kChain, 'c', '~', kNest, 'm', '~'}),
        // A call word cuts the name of another kind; the bytes FC of a word read at an
        // odd offset; a command byte last.
        WordBytes({kChain, 'a', kNest, 'b', '~', 0xFC41, 0x0918, kShell}),
        "z" + WordBytes({kNest, 'o', '~', kChain, '~', 0xFC00}) + "\xFC",
        "\xFC",
        "",
    };
    // The single pass must give the same names in the same order as three separate scans, also for
    // an empty body and for one that ends after half a word.
    for (const std::string& body : kBodies) {
        const auto all = ScanAllCalls(Span(body));
        // Result k belongs to kCallKinds[k], so the order of that table and of the lists must stay
        // the same.
        for (std::size_t k = 0; k < all.size(); ++k) EXPECT_EQ(all[k], ScanCalls(Span(body), kCallKinds[k])) << k;
    }
}

// The scan has to try every byte offset. In steps of whole words from the start it would pass over
// this call.
TEST(CallScan, AChainWordInsideOtherWordsIsFoundToo) {
    // The words 0x0951 0x41FC 0x7E00 hold the chain's bytes 09 FC at an odd offset; the
    // words read from there, 0x0041 and 0x007E, are made of the bytes around them.
    const std::string body("\x51\x09\xFC\x41\x00\x7E\x00", 7);
    // From offset 1 the bytes read 09 FC, 41 00, 7E 00: the chain word, an A and the tilde.
    EXPECT_EQ(ScanCalls(Span(body), CallKind::Chain), std::vector<std::string>{"A"});
}

// The bytes \x82 and \x90 are the small and capital e with acute of code page 437, yet both stay:
// only the case of plain letters is ignored here. They sort behind the letters, so bytes compare
// as unsigned.
TEST(CallList, HoldsEachNameOnceWhateverItsCaseInAscendingOrder) {
    CallList list;
    for (const char* name : {"SUB", "B", "sub", "A.WPM", "Sub", "\x90", "\x82"}) list.Add(name);
    EXPECT_EQ(list.TakeNames(), (std::vector<std::string>{"A.WPM", "B", "SUB", "\x82", "\x90"}));
    // Taking the names also empties the list, so this check must follow it.
    EXPECT_TRUE(list.IsEmpty());
}

// A bare name goes to the directory of its kind, and chain and nest share one. A name with a
// separator leaves those directories aside and is resolved from the root or the current directory.
// The kind's extension is added only if the last part of the name has no period.
TEST(ResolveCall, AddsTheKindsExtensionAndDirectory) {
    const CallPlaces places{"/m/", "MAC", "/shells/"};
    // Worked out at run time, so that the expected paths hold wherever the test is started.
    const std::string cwd = quillkit::FullName(".");
    struct Case {
        const char* name;
        CallKind kind;
        std::string path;
    } kCases[] = {
        {"SUB", CallKind::Chain, "/m/SUB.MAC"},
        {"SUB", CallKind::Nest, "/m/SUB.MAC"},
        {"SUB.X", CallKind::Chain, "/m/SUB.X"},
        {"SUB", CallKind::ShellMacro, "/shells/SUB.SHM"},
        {"SUB.WPM", CallKind::ShellMacro, "/shells/SUB.WPM"},
        {"OTHER\\X", CallKind::ShellMacro, cwd + "/OTHER/X.SHM"},
        {"\\OTHER\\X", CallKind::ShellMacro, "/OTHER/X.SHM"},
        {"/OTHER/../Y/X", CallKind::Chain, "/Y/X.MAC"},
        {"MY.DIR\\MAC", CallKind::Chain, cwd + "/MY.DIR/MAC.MAC"},   // a period in a directory is no extension
        {"C:SUB", CallKind::Chain, "/m/C:SUB.MAC"},                    // a drive means nothing here
        {"", CallKind::Chain, "/m/.MAC"},
        {"A_VERY_LONG_NAME.TEXT", CallKind::Chain, "/m/A_VERY_LONG_NAME.TEXT"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResolveCall(c.name, c.kind, places), c.path);
    }
    // A file spec "*." stands for names without an extension.
    EXPECT_EQ(ResolveCall("SUB", CallKind::Chain, CallPlaces{"/m", "", "/m"}), "/m/SUB");
}

}  // namespace
}  // namespace calls

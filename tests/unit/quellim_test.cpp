/*
 * Checks how values given as switches replace the old values of {ASSIGN} statements in a macro
 * file. ReadSwitches takes the switches from one line of text and ReadSwitchArgs from separate
 * arguments; both fill an Assignments object, which keeps a value and a pending mark for each
 * digit and counts the switches. RefusedValue then looks for a value that must not be written, and
 * ReplaceAssignments returns the macro's bytes with the pending values put in. The last test runs
 * the tool through Run, with files on disk and no buffer to be had.
 */
#include "support/fatal_message.h"
#include "assign/quellim.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/macro_builder.h"
#include "support/test_files.h"

namespace assign {
namespace {

using quillkit::FatalStop;
using quillkit::StreamCapture;
using quillkit::testing::FatalMessageOf;
using quillkit::testing::MacroBuilder;
using quillkit::testing::TempDir;

// In a macro body a statement is this word, the variable's name, a tilde, the value and a closing
// tilde, with one 16-bit word for each character.
constexpr std::uint16_t A = 0xFC01;   // {ASSIGN}

// Only marked digits are copied, so a value given as empty differs from one not given, and old
// text under a cleared mark does not count.
std::map<int, std::string> Given(const Assignments& a) {
    std::map<int, std::string> given;
    for (int d = 0; d < 10; ++d)
        if (a.pending[static_cast<std::size_t>(d)]) given[d] = a.values[static_cast<std::size_t>(d)];
    return given;
}

// NextToken returns the token and shortens its argument to what is left. The opening quote decides
// which mark closes the token, so the other kind may stand inside. After the closing quote exactly
// one character goes, whatever it is: a blank in the case of "two words", the x in the case of
// "abc"x, where the blank behind it then stays.
TEST(QuellimTokens, TakesQuotedAndBlankSeparatedTokens) {
    struct TokenCase {
        std::string text, token, rest;
    };
    const TokenCase cases[] = {
        {"abc def", "abc", "def"},
        {" \t abc  \r", "abc", ""},
        {"a\tb c", "a\tb", "c"},                          // only a blank ends a plain token
        {"\"two words\" -1x", "two words", "-1x"},
        {"'say \"hi\"' x", "say \"hi\"", "x"},
        {"\"it's\" x", "it's", "x"},
        {"\"\" -1x", "", "-1x"},
        {"\"abc\"x -1y", "abc", " -1y"},                   // the character after the quote goes too
        {"\"abc\"", "abc", ""},
        {"\"abc", "ab", ""},                               // unclosed: the rest less its last character
        {"'a", "", ""},
        {"\"", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(NextToken(text), c.token) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

// What follows the digit is taken as it stands, even after a blank: in "-0 -1x" the -1x is the
// value of 0, not a second switch. At the end of the line the value is empty, and a value of 150
// characters is cut to 100.
TEST(QuellimSwitches, ReadsTheValuesOfACommandFileLine) {
    struct SwitchCase {
        std::string text;
        std::map<int, std::string> given;
        int count;
    };
    const SwitchCase cases[] = {
        {"-0abc", {{0, "abc"}}, 1},
        {"-0 abc", {{0, "abc"}}, 1},
        {"/3x   -4y", {{3, "x"}, {4, "y"}}, 2},
        {"-0 -1x", {{0, "-1x"}}, 1},
        {"-0\"\"", {{0, ""}}, 1},
        {"-9", {{9, ""}}, 1},
        {"-0\"a b\" -1'c\"d'", {{0, "a b"}, {1, "c\"d"}}, 2},
        {"-0a -0b", {{0, "b"}}, 2},                       // the later value wins; both count
        {"", {}, 0},
        {"-0" + std::string(150, 'v'), {{0, std::string(100, 'v')}}, 1},
    };
    for (const auto& c : cases) {
        Assignments a;
        ReadSwitches(c.text, a);
        EXPECT_EQ(Given(a), c.given) << c.text;
        EXPECT_EQ(a.pendingCount, c.count) << c.text;
    }
    // Each line breaks the form somewhere: no - or / in front, no digit behind it, or a loose word
    // before or after a good switch.
    for (const char* bad : {"5x", "-x", "-", "x -0a", "-0a 5", "-0a -"}) {
        Assignments a;
        EXPECT_EQ(FatalMessageOf([&] { ReadSwitches(bad, a); }), "Command line error") << bad;
    }
}

// The bounds of an argument replace the quoting rules of the text form: two words needs no quotes,
// and an empty argument after -0 is its value, so -1y starts the next switch. A digit at the end
// of an argument takes the whole next one, even if that looks like a switch.
TEST(QuellimSwitches, TakesEachArgumentOfTheSingleFormAsOneToken) {
    struct ArgCase {
        quillkit::Args args;
        std::map<int, std::string> given;
    };
    const ArgCase cases[] = {
        {{"-0abc"}, {{0, "abc"}}},
        {{"-3", "two words"}, {{3, "two words"}}},
        {{"-0", "-1x"}, {{0, "-1x"}}},
        {{"-0"}, {{0, ""}}},
        {{"-0", "", "-1y"}, {{0, ""}, {1, "y"}}},
        {{"-0'q'"}, {{0, "'q'"}}},                        // quotes the shell left are part of the value
        {{" /9z", "-2", "say \"hi\""}, {{9, "z"}, {2, "say \"hi\""}}},
    };
    for (const auto& c : cases) {
        Assignments a;
        // Argument 0 stands for the macro's name, so reading starts at index 1.
        quillkit::Args args = {"MAC"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ReadSwitchArgs(args, 1, a);
        EXPECT_EQ(Given(a), c.given) << testing::PrintToString(c.args);
    }
    for (const quillkit::Args& bad : {quillkit::Args{"MAC", "5x"}, quillkit::Args{"MAC", "-x"},
                                      quillkit::Args{"MAC", "-0a", "b"}}) {
        Assignments a;
        EXPECT_EQ(FatalMessageOf([&] { ReadSwitchArgs(bad, 1, a); }), "Command line error");
    }
}

// A tilde closes a value in the macro. Written for variable 4, a~b would end at a and leave b and
// a second tilde as loose text in the body.
TEST(QuellimSwitches, RefusesATildeInAPendingValue) {
    Assignments a;
    ReadSwitches("-0ok -4a~b", a);
    EXPECT_EQ(RefusedValue(a), "Arg for VAR 4 may not include ~");
    // The object is used again, so the marks must be cleared first; otherwise the value of 4 would
    // be refused once more.
    a.ClearPending();
    ReadSwitches("-0fine", a);   // the old text of 4 is no longer given
    EXPECT_EQ(RefusedValue(a), std::nullopt);
    a.ClearPending();
    ReadSwitches("-1" + std::string(100, 'x') + "~", a);   // cut before the tilde
    EXPECT_EQ(RefusedValue(a), std::nullopt);
}

// The word lists hold the body only, without prefix and description, and switches is a line as
// ReadSwitches takes it.
struct PassCase {
    const char* what;
    std::vector<std::uint16_t> body;
    std::string switches;
    std::vector<std::uint16_t> expected;
};

// A name must match as a whole word: 0x0130 has the low byte of '0' but is not that digit. The
// tilde after the name may be of another class and is kept. Without a closing tilde nothing
// changes. In the last case the old value of 0 runs to the tilde behind the inner 3, so o, A and 3
// give way to N; the statement for 3 is then gone, and M is placed nowhere.
const PassCase kPassCases[] = {
    {"first statement only", {A, '0', '~', 'o', 'l', 'd', '~', A, '0', '~', 'x', '~', 0},
     "-0Hi", {A, '0', '~', 'H', 'i', '~', A, '0', '~', 'x', '~', 0}},
    {"two digits in any order", {A, '3', '~', 'a', '~', A, '0', '~', 'b', '~'},
     "-0x -3y", {A, '3', '~', 'y', '~', A, '0', '~', 'x', '~'}},
    {"empty value", {A, '0', '~', 'o', '~'}, "-0\"\"", {A, '0', '~', '~'}},
    {"empty old value", {A, '0', '~', '~', 'z'}, "-0new", {A, '0', '~', 'n', 'e', 'w', '~', 'z'}},
    {"multi-digit variable", {A, '1', '0', '~', 'o', '~'}, "-1x", {A, '1', '0', '~', 'o', '~'}},
    {"letter variable", {A, 'x', '~', 'o', '~'}, "-0x", {A, 'x', '~', 'o', '~'}},
    {"name word of another class", {A, 0x0130, '~', 'o', '~'}, "-0x", {A, 0x0130, '~', 'o', '~'}},
    {"digit not given", {A, '5', '~', 'o', '~'}, "-0x", {A, '5', '~', 'o', '~'}},
    {"no statement for the digit", {A, '0', '~', 'o', '~'}, "-2x", {A, '0', '~', 'o', '~'}},
    {"tilde word of another class", {A, '0', 0x017E, 'o', '~'}, "-0N", {A, '0', 0x017E, 'N', '~'}},
    {"value codes from 128 up", {A, '0', '~', 'o', '~'}, "-0\x84\xE1", {A, '0', '~', 0x0084, 0x00E1, '~'}},
    {"0x7E in a class byte of the old value", {A, '0', '~', 0x7E00, 'o', '~', 'z'}, "-0N",
     {A, '0', '~', 'N', '~', 'z'}},
    {"old value without closing tilde", {A, '0', '~', 'o', 'l', 'd'}, "-0new", {A, '0', '~', 'o', 'l', 'd'}},
    {"statement cut after its name", {'x', A, '0'}, "-0new", {'x', A, '0'}},
    {"statement cut after its tilde", {'x', A, '0', '~'}, "-0new", {'x', A, '0', '~'}},
    {"value ends at the first tilde", {A, '0', '~', 'o', A, '3', '~', 'x', '~'}, "-0N -3M",
     {A, '0', '~', 'N', '~', 'x', '~'}},
};

TEST(QuellimPass, RewritesTheFirstMatchingStatementOfEachDigit) {
    for (const auto& c : kPassCases) {
        for (const char* description : {"Demo", "Even"}) {   // the body at an odd and at an even offset
            SCOPED_TRACE(std::string(c.what) + ", description " + description);
            Assignments a;
            ReadSwitches(c.switches, a);
            // Input and expected file differ in their words only, so comparing all bytes also
            // covers the prefix and the description.
            auto in = MacroBuilder().Description(description).Words(c.body).Bytes();
            auto expected = MacroBuilder().Description(description).Words(c.expected).Bytes();
            EXPECT_EQ(ReplaceAssignments(in, a), expected);
        }
    }
}

TEST(QuellimPass, NeverChangesTheBytesBeforeTheBody) {
    // These bytes, read low byte first, are 0xFC01, '0', 0x6F7E with a tilde as its low byte,
    // 0x646C and '~', so a search that began too early could take them for a statement. The
    // literal is split to keep the 0 out of the hex escape, and the length is given because the
    // text holds NUL bytes.
    const std::string inDescription("\x01\xFC" "0\0~old~\0", 10);
    Assignments a;
    ReadSwitches("-0new", a);
    auto in = MacroBuilder().Description(inDescription).Words({A, '0', '~', 'o', '~'}).Bytes();
    auto expected = MacroBuilder().Description(inDescription).Words({A, '0', '~', 'n', 'e', 'w', '~'}).Bytes();
    EXPECT_EQ(ReplaceAssignments(in, a), expected);
}

TEST(QuellimPass, BodyOffsetIsUsedWithAllItsBits) {
    const std::vector<std::uint16_t> body = {A, '0', '~', 'o', '~'};
    const std::uint32_t normal = 56 + 5;   // the description "Demo" and its NUL
    struct OffsetCase {
        std::uint32_t bodyOffset;
        bool changed;
    };
    // Cut to 16 bits, 0x1003D would become 0x3D, the true offset 61. Adding to 0xFFFFFFFF in 32
    // bits would wrap round to the start of the file. The five words take 10 bytes, so normal + 10
    // is exactly the end.
    const OffsetCase cases[] = {
        {normal, true},
        {0x10000 + normal, false},   // its low 16 bits would point at the body
        {0xFFFFFFFF, false},
        {normal + 10, false},        // past the statement: an empty body for the search
        {0, true},                   // the search still starts after the prefix
    };
    for (const auto& c : cases) {
        Assignments a;
        ReadSwitches("-0x", a);
        auto in = MacroBuilder().BodyOffset(c.bodyOffset).Words(body).Bytes();
        auto out = ReplaceAssignments(in, a);
        // The expected file carries the same bodyOffset as the input, so that field must come
        // through as it was even where the statement changes.
        auto changed = MacroBuilder().BodyOffset(c.bodyOffset).Words({A, '0', '~', 'x', '~'}).Bytes();
        EXPECT_EQ(out, c.changed ? changed : in) << c.bodyOffset;
    }
    Assignments a;
    ReadSwitches("-0x", a);
    // Six bytes end inside the prefix, and the last two equal the word A; the file must come back
    // as it was.
    const std::vector<std::uint8_t> shortFile = {0xFF, 'W', 'P', 'C', 0x01, 0xFC};
    EXPECT_EQ(ReplaceAssignments(shortFile, a), shortFile);
}

// Stands in for a machine that cannot give the macro buffer.
class NoBufferMachine {
public:
    NoBufferMachine() {
        quillkit::SetBufferTaker([](std::vector<std::uint8_t>&, std::size_t) { return false; });
    }
    // The taker outlasts the object unless it is cleared here, and later tests would then be
    // refused their buffers too.
    ~NoBufferMachine() { quillkit::SetBufferTaker(nullptr); }
};

// The single form stops with a fatal message. The @ form writes the failure under the line it
// belongs to, goes on to DONE and returns 1.
TEST(QuellimRun, ReportsAMissingBufferInBothForms) {
    TempDir dir;
    const auto macro = MacroBuilder().Words({A, '0', '~', 'o', '~'}).String();
    dir.Write("A.wpm", macro);
    // The names are given without extension, and the report shows the .wpm that was added to the
    // input's name.
    const std::string line = (dir / "A") + " " + (dir / "B") + " -0x";
    dir.Write("jobs", line + "\n");
    NoBufferMachine machine;
    {
        // The inner block ends this capture before the second one starts, so the output of the two
        // runs stays apart.
        StreamCapture capture;
        EXPECT_EQ(FatalMessageOf([&] { assign::Run({dir / "A", "-0x"}); }), "Insufficient memory");
    }
    StreamCapture capture;
    // Run overwrites the -1 only by returning, so the check for 1 also shows that it came back.
    int status = -1;
    EXPECT_EQ(FatalMessageOf([&] { status = assign::Run({"@" + (dir / "jobs")}); }), "(no fatal error)");
    EXPECT_EQ(status, 1);
    const std::string report = "\n" + line + "\n  Insufficient memory for " + (dir / "A.wpm") + "\nDONE\n";
    EXPECT_NE(capture.StdOut().find(report), std::string::npos) << capture.StdOut();
    EXPECT_EQ(dir.Read("A.wpm"), macro);
    // The listing shows that the failed line left no output file B behind.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"A.wpm", "jobs"}));
}

}  // namespace
}  // namespace assign

// The lister's requests and case lists: word sequences and the names they record, in
// which section, as collected (the cross-reference upper-cases them).
#include "xref/reference_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/notation.h"
#include "support/macro_builder.h"
#include "support/memory_names.h"
#include "xref/listing.h"

namespace xref {
namespace {

using quillkit::testing::Join;
using quillkit::testing::MemoryNames;
using quillkit::testing::Typed;
using Words = std::vector<std::uint16_t>;

// A word's high byte is its class and its low byte its value: the commands share class 0xFC, and
// kHome is value 8 of class 0x80.
constexpr std::uint16_t kAssign = 0xFC01, kCall = 0xFC04, kCase = 0xFC07, kChain = 0xFC09, kComment = 0xFC0B,
                        kGo = 0xFC14, kLabel = 0xFC16, kNest = 0xFC18, kShellMacro = 0xFC1A, kSystem = 0xFC35,
                        kShellAssign = 0xFC3E, kHome = 0x8008, kVar1 = 0xFF01;
constexpr std::uint16_t T = '~', NL = 0x000A, CR = 0x000D, TAB = 0x0009, SP = 0x0020;

// Value 0 of classes 0xFF and 0xFE names the class itself, with a trailing space that parts it
// from the value: 0xFF05 becomes VAR 5. What is left out matters too: 0x8101 and 0xFC7F must come
// out as Unknown, and class 0xF9 has no name, so 0xF941 is not recorded.
MemoryNames Names() {
    return MemoryNames({{0xFF00, "VAR "}, {0xFE00, "ALT "}, {kAssign, "ASSIGN"}, {kCall, "CALL"}, {kCase, "CASE"},
                        {kChain, "CHAIN"}, {kComment, ";"}, {kGo, "GO"}, {kLabel, "LABEL"}, {kNest, "NEST"},
                        {kShellMacro, "SHELL MACRO"}, {kSystem, "SYSTEM"}, {kShellAssign, "SHELL ASSIGN"},
                        {kHome, "Home"}, {0x8100, "Zero"}, {0x8208, "Sys Key"}});
}

// Equality covers the comment mark as well; its default of false lets the expected lists spell it
// out only where a comment was open.
struct Recorded {
    Section section;
    std::string name;
    bool inComment = false;
    bool operator==(const Recorded&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Recorded& r) {
    return out << "{" << static_cast<int>(r.section) << ", \"" << r.name << "\"" << (r.inComment ? ", in comment" : "")
               << "}";
}

// Puts both kinds of call into one list, so a test checks the order between keys and names as well
// as the records themselves.
class Collector : public ReferenceRecorder {
public:
    void Record(Section section, std::string_view name, bool inComment) override {
        recorded.push_back({section, std::string(name), inComment});
    }
    void RecordKey(std::uint16_t, std::string_view name, bool inComment) override {
        recorded.push_back({Section::CommandsAndKeys, std::string(name), inComment});
    }
    std::vector<Recorded> recorded;
};

struct ScanResult {
    std::vector<Recorded> recorded;
    ScanState state;
};

// Plays the lister's part with a new scanner on every call, so no open request or comment passes
// from one case to the next. Words are decoded with kListingDecoding, as the lister does, which
// makes the collected text the text a listing shows.
ScanResult Scan(const Words& words, const quillkit::NotationSettings& settings = {}) {
    MemoryNames names = Names();
    Collector collector;
    ReferenceScanner scanner(collector);
    WordsLookAhead ahead(words);
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The look-ahead has to stand just past the word being fed before Feed runs, since Feed
        // may ask it whether a tilde follows. At the last word it stands at words.size(), where
        // nothing is left.
        ahead.SetNext(i + 1);
        std::optional<std::string> name = RecordedName(words[i], names);
        scanner.Feed(words[i], quillkit::DecodeWord(words[i], settings, names, kListingDecoding),
                     name ? &*name : nullptr, ahead);
    }
    return {collector.recorded, scanner.State()};
}

constexpr Section C = Section::CommandsAndKeys, G = Section::GlobalVariables, Sh = Section::ShellVariables,
                  Sy = Section::SystemVariables, L = Section::Labels, M = Section::MacroFiles;

struct ScanCase {
    const char* what;
    Words words;
    std::vector<Recorded> recorded;
};

// Compares the whole list in order, so an extra or misplaced record fails too. In the case with
// LABEL and ASSIGN both open, a goes to the variable although the label was asked for first, b
// then goes to the label, and c finds no request left and leaves no record.
TEST(ReferenceScanner, RequestsRecordTheTextUpToTheNextTilde) {
    const ScanCase kCases[] = {
        {"an assignment: the typed space and layout are no part of the name",
         Join({{kAssign}, Typed("my"), {SP, TAB, NL}, Typed("var~1~")}),
         {{C, "ASSIGN"}, {G, "myvar"}}},
        {"each command kind asks for its own section",
         Join({{kSystem}, Typed("s~"), {kShellAssign}, Typed("sh~"), {kCall}, Typed("lab~"), {kChain}, Typed("next~"),
               {kNest}, Typed("MAC\\sub~"), {kShellMacro}, Typed("sm~")}),
         {{C, "SYSTEM"}, {Sy, "s"}, {C, "SHELL ASSIGN"}, {Sh, "sh"}, {C, "CALL"}, {L, "lab"}, {C, "CHAIN"},
          {M, "next"}, {C, "NEST"}, {M, "MAC\\sub"}, {C, "SHELL MACRO"}, {M, "sm"}}},
        {"key 8 of the third list asks for a system variable", Join({{0x8208}, Typed("pos~")}),
         {{C, "Sys Key"}, {Sy, "pos"}}},
        {"the first request a tilde meets takes the text, the next tilde the next",
         Join({{kLabel, kAssign}, Typed("a~b~c~")}), {{C, "LABEL"}, {C, "ASSIGN"}, {G, "a"}, {L, "b"}}},
        {"an empty name is not recorded, but the request is answered",
         Join({{kAssign}, Typed("~x~")}), {{C, "ASSIGN"}}},
        {"a key empties the name collected so far", Join({{kAssign}, Typed("ab"), {kHome}, Typed("cd~")}),
         {{C, "ASSIGN"}, {C, "Home"}, {G, "cd"}}},
        {"a line end does not end the name", Join({{kAssign}, Typed("ab"), {CR}, Typed("cd~")}),
         {{C, "ASSIGN"}, {G, "abcd"}}},
        {"names are cut to 20 characters", Join({{kAssign}, Typed("abcdefghijklmnopqrstuvwxyz~")}),
         {{C, "ASSIGN"}, {G, "abcdefghijklmnopqrst"}}},
        {"characters from 128 up and extended characters are collected as listed",
         Join({{kAssign, 0x0041, 0x0080, 0x0126, 0x00FF, 0x0205}, Typed("~")}),
         {{C, "ASSIGN"}, {G, "A\xA8\x80\xFF{\\\\2,5}"}}},
        {"value 0 of list 0x81 is named; a key without a name is Unknown",
         {0x8100, 0x8101, 0xFC7F}, {{C, "Zero"}, {C, "Unknown"}, {C, "Unknown"}}},
        {"parameterised elements by class name and value; a class without a name is not recorded",
         {0xFF05, 0xFE61, 0xF941}, {{C, "VAR 5"}, {C, "ALT A"}}},
        {"a comment records nothing but the commands inside it, which are marked",
         Join({{kComment}, Typed("text"), {kHome}, Typed("more~after~")}),
         {{C, ";"}, {C, "Home", true}}},
        {"a variable request inside a comment takes the comment's tilde, the next tilde ends the comment",
         Join({{kAssign, kComment}, Typed("x~"), {kHome}, Typed("~"), {kHome}}),
         {{C, "ASSIGN"}, {C, ";"}, {G, "x", true}, {C, "Home", true}, {C, "Home"}}},
    };
    for (const ScanCase& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Scan(c.words).recorded, c.recorded);
    }
}

// One body scanned under both settings: the word 0x0501 joins the name as the four characters {\4}
// with lowAscii set, and as the single byte 4 without it.
TEST(ReferenceScanner, ExtendedCharactersCollectTheirLowAsciiForm) {
    quillkit::NotationSettings lowAscii;
    lowAscii.lowAscii = true;
    Words words = Join({{kAssign, 'a', 0x0501, 'b'}, Typed("~")});
    EXPECT_EQ(Scan(words, lowAscii).recorded, (std::vector<Recorded>{{C, "ASSIGN"}, {G, "a{\\4}b"}}));
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // the escape.
    EXPECT_EQ(Scan(words).recorded, (std::vector<Recorded>{{C, "ASSIGN"}, {G, "a\x04" "b"}}));
}

// After the expression's tilde the tildes alternate between ending a value and ending a label, and
// of these only the labels are recorded. With 1~one~2~two~~ the values are 1 and 2, the labels one
// and two, and the tilde straight after two's own closes the list. In the case with a second CASE,
// e would be taken for a label if the count went on from 1~; started afresh, e is the expression,
// v the value and l the label.
TEST(ReferenceScanner, CaseListsRecordTheirLabelsUntilADoubledTilde) {
    const Words kCaseHead = {kCase, kVar1, T};   // the expression and its tilde
    const ScanCase kCases[] = {
        {"two pairs and the closing tilde; the tildes after the list answer no request",
         Join({kCaseHead, Typed("1~one~2~two~~x~y~")}),
         {{C, "CASE"}, {C, "VAR 1"}, {L, "one"}, {L, "two"}}},
        {"line ends, tabs and a comment between a label's tilde and the closing one",
         Join({kCaseHead, Typed("1~one~"), {NL, TAB, kComment}, Typed("note~"), {CR, NL}, Typed("~x~y~")}),
         {{C, "CASE"}, {C, "VAR 1"}, {L, "one"}, {C, ";"}}},
        {"a comment followed by more pairs does not end the list",
         Join({kCaseHead, Typed("1~one~"), {kComment}, Typed("note~2~two~~")}),
         {{C, "CASE"}, {C, "VAR 1"}, {L, "one"}, {C, ";"}, {L, "two"}}},
        {"the expression and the values are not recorded", Join({{kCase}, Typed("expr~val~lab~~")}),
         {{C, "CASE"}, {L, "lab"}}},
        {"a label request inside the list takes no tilde of its own: the odd step records the label",
         Join({kCaseHead, Typed("1~"), {kGo}, Typed("lab~~")}),
         {{C, "CASE"}, {C, "VAR 1"}, {C, "GO"}, {L, "lab"}}},
        {"a variable request takes its tilde without a case step",
         Join({kCaseHead, {kAssign}, Typed("v~1~one~~")}),
         {{C, "CASE"}, {C, "VAR 1"}, {C, "ASSIGN"}, {G, "v"}, {L, "one"}}},
        {"a second case command starts the count again", Join({kCaseHead, Typed("1~"), {kCase}, Typed("e~v~l~~")}),
         {{C, "CASE"}, {C, "VAR 1"}, {C, "CASE"}, {L, "l"}}},
    };
    for (const ScanCase& c : kCases) {
        SCOPED_TRACE(c.what);
        ScanResult result = Scan(c.words);
        EXPECT_EQ(result.recorded, c.recorded);
        EXPECT_FALSE(result.state.caseMode);
    }
}

// The look-ahead that reaches the end of the body answers no: the list stays open.
TEST(ReferenceScanner, ALookAheadThatMeetsTheEndOfTheBodyLeavesTheListOpen) {
    // No tail holds a tilde that could close the list: the last one has a tilde, but it ends the
    // comment and only a line end comes after it.
    for (const Words& tail : {Words{}, Words{NL, TAB}, Words{kComment, 'x'}, Words{kComment, 'x', T, NL}}) {
        Words words = Join({{kCase}, Typed("e~v~lab~"), tail});
        ScanResult result = Scan(words);
        EXPECT_TRUE(result.state.caseMode);
        // The label is recorded even though the look-ahead answers no. It is searched for because
        // the tails with a comment add a record of their own.
        EXPECT_NE(std::find(result.recorded.begin(), result.recorded.end(), Recorded{L, "lab"}), result.recorded.end());
    }
}

}  // namespace
}  // namespace xref

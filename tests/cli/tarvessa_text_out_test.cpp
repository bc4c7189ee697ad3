// Macro to text: every decoding row, the switches, and the words written in the
// numeric form so that the text reads back to the same words.
#include <gtest/gtest.h>

#include "cli/tarvessa_test_util.h"
#include "support/macro_builder.h"
#include "support/name_file_builder.h"

namespace quillkit::testing {
namespace {

struct TextOutCase {
    const char* what;
    std::vector<std::uint16_t> words;
    std::string body;                  // the text after the header lines
    std::vector<std::string> options = {};  // more switches
};

const TextOutCase kTextOutCases[] = {
    {"command, key, variable, Alt key", {0xFC01, '1', '~', 0x8008, 0xFF05, 0xFE41}, "{ASSIGN}1~{Home}{VAR 5}{ALT A}"},
    {"typed space is the dot, tab four spaces", {'a', 0x0020, 'b', 0x0009, 'c'}, "a\xFA" "b    c"},
    {"line ends as CR LF", {'a', 0x000A, 'b', 0x000A, 'c'}, "a\r\nb\r\nc"},
    // A 0x000D would read back as 0x000A: numeric, with its line kept by a break inside
    // an empty block comment.
    {"0x000D ends its line inside a comment", {'a', 0x000D, 'b', 0x000D}, "a{\\\\0,13}{(*}\r\n{*)}b{\\\\0,13}{(*}\r\n{*)}"},
    {"zero words inside the body are kept", {'a', 0, 'b', 0}, "a{\\\\0,0}b"},
    {"two zero words at the end", {'a', 0, 0}, "a{\\\\0,0}{\\\\0,0}"},
    {"extended character with a PC form", {0x0126, 0x0500, 0x0613}, "\x80\x03\xEC"},
    {"extended character without one", {0x9001, 0x0408}, "{\\\\144,1}{\\\\4,8}"},
    {"byte 255 stays", {0x00FF}, "\xFF"},
    // Lossless text: each of these would read back as another word as decoded.
    {"plain characters 1..31 and 128..254", {0x0001, 0x001B, 0x0080, 0x00FA}, "{\\\\0,1}{\\\\0,27}{\\\\0,128}{\\\\0,250}"},
    {"extended chars shown as tab, DEL, the dot", {0x0401, 0x050C, 0x0620}, "{\\\\4,1}{\\\\5,12}{\\\\6,32}"},
    {"extended chars shown as LF and CR", {'a', 0x0513, 0x0509, 'b'}, "a{\\\\5,19}{\\\\5,9}b"},
    {"a name the table repeats", {0x8057, 0xFC00}, "{\\\\128,87}{INVALID}"},
    {"lower-case Alt suffix", {0xFE61}, "{\\\\254,97}"},
    {"words without a name", {0x80FE, 0xFC40, 0x8100, 0xF800}, "{\\\\128,254}{\\\\252,64}{\\\\129,0}{\\\\248,0}"},
    {"the command UNKNOWN is its name", {0xFC3C}, "{UNKNOWN}"},
    {"text that looks like a key", {'{', 'H', 'o', 'm', 'e', '}'}, "{\\\\0,123}Home}"},
    // {q} would read back as its characters, but with a warning.
    {"text that would be a bad variable number", {'{', 'V', 'A', 'R', ' ', 'x', '}', '{', 'q', '}'},
     "{\\\\0,123}VAR x}{\\\\0,123}q}", {"/s"}},
    {"text that looks like a block comment", {'{', '(', '*', '}', 'a'}, "{\\\\0,123}(*}a"},
    {"text that looks like a numeric form", {'{', '\\', '6', '5', '}'}, "{\\\\0,123}\\65}"},
    {"a last character 0x1A", {'a', 0x0615, 'b', 0x0615}, "a\x1A" "b{\\\\6,21}"},
    {"tab after key ^P", {0x8010, 0x0009, 'x'}, "{^P}{\\\\0,9}x"},
    {"first line holding File", {'O', 'p', 'e', 'n', ' ', 'F', 'i', 'l', 'e'}, "Open\xFA{\\\\0,70}ile"},
    {"first line holding Action and Description",
     {'A', 'c', 't', 'i', 'o', 'n', 0x000A, 'D', 'e', 's', 'c', 'r', 'i', 'p', 't', 'i', 'o', 'n'},
     "{\\\\0,65}ction\r\nDescription"},
    {"first line holding file in any case", {'p', 'r', 'o', 'f', 'i', 'l', 'e'}, "pro{\\\\0,102}ile"},
    {"first line empty", {0x000A, 'x'}, "{\\\\0,10}x"},
    {"first line a frame border", {'-', '-', 0x000A, '-'}, "{\\\\0,45}-\r\n-"},
    {"first line only a tab", {0x0009, 0x000A, 'x'}, "{\\\\0,9}\r\nx"},
    // The reader drops spaces at the end of a line: the last tab there is numeric.
    {"tabs at the end of a line", {'x', 0x0009, 0x0009, 0x000A, 'z', 0x0009}, "x    {\\\\0,9}\r\nz{\\\\0,9}"},
    {"ordinary space: tabs at the end of a line", {'x', 0x0009, 0x0009, 0x000A, 'z'}, "x{\\\\0,9}{\\\\0,9}\r\nz", {"/s"}},
    {"low-ASCII switch", {0x0500, 0x0401, 0x0513}, "{\\3}{\\9}{\\10}", {"/n"}},
    {"space character #", {'a', 0x0020, '#'}, "a#{\\\\0,35}", {"/s#"}},
    {"space character \\250 is the dot", {'a', 0x0020}, "a\xFA", {"/s\\250"}},
    {"ordinary space inside a line", {'a', 0x0020, 'b'}, "a b", {"/s"}},
    {"ordinary space at a line's start and end", {'x', 0x000A, 0x0020, 'a', 0x0020, 0x000A, 'b'},
     "x\r\n{\\\\0,32}a{\\\\0,32}\r\nb", {"/s"}},
    {"ordinary space: tabs lead, a mid-line tab is numeric", {'x', 0x000A, 0x0009, 'a', 0x0009, 'b'},
     "x\r\n    a{\\\\0,9}b", {"/s"}},
    // A CR or LF standing for a typed space would turn every line break into words.
    {"space character LF: line ends numeric", {'a', 0x0020, 0x000A, 'b'}, "a{\\\\0,32}{\\\\0,10}b", {"/s\\10"}},
    {"space character CR: line ends numeric", {'a', 0x000A, 'b'}, "a{\\\\0,10}b", {"/s\\13"}},
    {"ordinary space before the comment", {'x', 0x000A, 'a', 0x0020, 0xFC0B, 'c', '~'}, "x\r\na{\\\\0,32}{;}c~", {"/s"}},
};

TEST(TarvessaTextOut, DecodesEachWordAsItReadsBack) {
    for (const TextOutCase& c : kTextOutCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("M.WPM", MacroBuilder().Words(c.words).Bytes());
        std::vector<std::string> args = {"/iM.WPM", "/oM.TXT"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ProgramResult r = Tarvessa(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(dir.Read("M.TXT"), TextHeader() + c.body);
        // And the text gives the macro's words again.
        std::vector<std::string> backArgs = {"/iM.TXT", "/oBACK.WPM"};
        backArgs.insert(backArgs.end(), c.options.begin(), c.options.end());
        ProgramResult back = Tarvessa(dir, backArgs);
        ASSERT_EQ(back.status, 0) << back.err;
        std::vector<std::uint16_t> expected = c.words;
        if (expected.empty() || expected.back() != 0) expected.push_back(0);
        EXPECT_EQ(BodyWords(dir.Read("BACK.WPM")), expected);
    }
}

TEST(TarvessaTextOut, HeaderLinesNameTheMacroAndItsDescription) {
    TempDir dir;
    std::string description = "Sch\xC0\x26\x01\xC0n";   // the extended character (1, 38)
    dir.Write("MyMac.wpm", MacroBuilder().Description(description).Words({'x'}).Bytes());
    dir.Write("Empty.wpm", MacroBuilder().Description("").Words({'x', 0}).Bytes());
    ASSERT_EQ(Tarvessa(dir, {"/iMyMac.wpm", "/oa.txt"}).status, 0);
    EXPECT_EQ(dir.Read("a.txt"), "File           MyMac\r\nDescription    Sch\x80n\r\n\r\nx");
    ASSERT_EQ(Tarvessa(dir, {"/i" + dir.Path() + "/Empty.wpm", "/ob.txt"}).status, 0);
    EXPECT_EQ(dir.Read("b.txt"), "File           Empty\r\nDescription    \r\n\r\nx");
}

TEST(TarvessaTextOut, LeadWordAndOddByteAreNotPartOfTheBody) {
    TempDir dir;
    dir.Write("A.WPM", MacroBuilder().Words({0x0002, 'a', 'b'}).Trailing("\x01").Bytes());
    dir.Write("B.WPM", MacroBuilder().Words({'a', 'b'}).Bytes());
    ASSERT_EQ(Tarvessa(dir, {"/iA.WPM", "/oA.TXT"}).status, 0);
    ASSERT_EQ(Tarvessa(dir, {"/iB.WPM", "/oB.TXT"}).status, 0);
    EXPECT_EQ(dir.Read("A.TXT"), TextHeader("A") + "ab");
    EXPECT_EQ(dir.Read("B.TXT"), TextHeader("B") + "ab");
}

TEST(TarvessaTextOut, LongLinesAreBrokenInsideAnEmptyBlockComment) {
    TempDir dir;
    std::vector<std::uint16_t> words(450, 'a');
    words.push_back(0);
    dir.Write("L.WPM", MacroBuilder().Words(words).Bytes());
    ASSERT_EQ(Tarvessa(dir, {"/iL.WPM", "/oL.TXT"}).status, 0);
    EXPECT_EQ(dir.Read("L.TXT"), TextHeader("L") + std::string(200, 'a') + "{(*}\r\n{*)}" + std::string(196, 'a') +
                                     "{(*}\r\n{*)}" + std::string(54, 'a'));
    ASSERT_EQ(Tarvessa(dir, {"/iL.TXT", "/oBACK.WPM"}).status, 0);
    EXPECT_EQ(BodyWords(dir.Read("BACK.WPM")), words);
}

TEST(TarvessaTextOut, AWordWithoutAnyFormIsReported) {
    TempDir dir;
    dir.Write("M.WPM", MacroBuilder().Words({'a', 0x80FF}).Bytes());
    ProgramResult r = Tarvessa(dir, {"/iM.WPM", "/oM.TXT"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Warning: word 80FF has no form that reads back; written as {Unknown}\n");
    EXPECT_EQ(dir.Read("M.TXT"), TextHeader() + "a{Unknown}");
}

TEST(TarvessaTextOut, WordsAfterOneWithoutAnyFormStillReadBack) {
    // The text after {Unknown} is checked on a line of its own, so its "{" still takes
    // the numeric form instead of reading back as the key Home.
    TempDir dir;
    dir.Write("M.WPM", MacroBuilder().Words({0x80FF, '{', 'H', 'o', 'm', 'e', '}'}).Bytes());
    ASSERT_EQ(Tarvessa(dir, {"/iM.WPM", "/oM.TXT"}).status, 0);
    EXPECT_EQ(dir.Read("M.TXT"), TextHeader() + "{Unknown}{(*}\r\n{*)}{\\\\0,123}Home}");
    ASSERT_EQ(Tarvessa(dir, {"/iM.TXT", "/oBACK.WPM"}).status, 0);
    EXPECT_EQ(BodyWords(dir.Read("BACK.WPM")),
              (std::vector<std::uint16_t>{0xFC3C, '{', 'H', 'o', 'm', 'e', '}', 0}));
}


TEST(TarvessaTextOut, LinesLengthenedByNumericFormsStayReadable) {
    // Every "{" of "{Home}" typed as text takes the numeric form, which makes the line
    // far longer than it was.
    std::vector<std::uint16_t> words;
    for (int i = 0; i < 120; ++i)
        for (char c : std::string("{Home}")) words.push_back(static_cast<unsigned char>(c));
    words.push_back(0);
    TempDir dir;
    dir.Write("L.WPM", MacroBuilder().Words(words).Bytes());
    ASSERT_EQ(Tarvessa(dir, {"/iL.WPM", "/oL.TXT"}).status, 0);
    std::string text = dir.Read("L.TXT");
    for (std::size_t start = 0, end; start < text.size(); start = end + 2) {
        end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        EXPECT_LE(end - start, 253u) << text.substr(start, end - start);
    }
    ASSERT_EQ(Tarvessa(dir, {"/iL.TXT", "/oBACK.WPM"}).status, 0);
    EXPECT_EQ(BodyWords(dir.Read("BACK.WPM")), words);
}


TEST(TarvessaTextOut, KeyListsAndClassesOfARicherTable) {
    // Lists 0x81 and 0x82 and a fourth parameterised class (0xFB) that WordPerfect 5.1
    // does not use; value 0 of the lists 0x81 and 0x82 has no name.
    TempDir dir;
    dir.Write("rich.mrs", MrsBuilder().Lists(6).ClassNames({"VAR ", "ALT ", "KEY MACRO ", "CTRL-"})
                              .Commands({"INVALID", "ASSIGN"}).Keys80({"Home"}).Keys81({"K0", "K1"})
                              .Keys82({"L0", "L1"}).String());
    dir.Write("M.WPM", MacroBuilder().Words({0x8101, 0x8201, 0x8100, 0xFB41, 0xFA41, 0xFD07}).Bytes());
    ProgramResult r = Tarvessa(dir, {"/iM.WPM", "/oM.TXT", "/mrich"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.Read("M.TXT"), TextHeader() + "{K1}{L1}{\\\\129,0}{CTRL-A}{\\\\250,65}{KEY MACRO 7}");
    ASSERT_EQ(Tarvessa(dir, {"/iM.TXT", "/oB.WPM", "/mrich"}).status, 0);
    EXPECT_EQ(BodyWords(dir.Read("B.WPM")), (std::vector<std::uint16_t>{0x8101, 0x8201, 0x8100, 0xFB41, 0xFA41, 0xFD07, 0}));
}

TEST(TarvessaTextOut, ProductTypeTwoTellsVarFromAltByTheSuffix) {
    // One class name for Var and Alt: the suffix's character decides.
    TempDir dir;
    dir.Write("two.mrs", MrsBuilder().Product(2, 1, 0).Lists(5).ClassNames({"KEY ", "KEY ", "MAC "})
                             .Commands({"INVALID"}).String());
    dir.Write("in.txt", "{KEY 5}{KEY A}");
    ASSERT_EQ(Tarvessa(dir, {"/iin.txt", "/oout.wpm", "/mtwo"}).status, 0);
    EXPECT_EQ(BodyWords(dir.Read("out.wpm")), (std::vector<std::uint16_t>{0xFF05, 0xFE41, 0}));
    // Var 65 would read back as Alt A; with class 255 it has no numeric form either.
    dir.Write("M.WPM", MacroBuilder().Product(2, 1, 0).Words({0xFF05, 0xFE41, 0xFF41}).Bytes());
    ProgramResult r = Tarvessa(dir, {"/iM.WPM", "/oM.TXT", "/mtwo"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.Read("M.TXT"), TextHeader() + "{KEY 5}{KEY A}{KEY 65}");
    EXPECT_EQ(r.out, "Warning: word FF41 has no form that reads back; written as {KEY 65}\n");
}

}  // namespace
}  // namespace quillkit::testing

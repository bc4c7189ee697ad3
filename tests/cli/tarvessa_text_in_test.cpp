// Text to macro: header lines, framed macros, layout rules, the input buffer's limits,
// and the macro's prefix and description.
#include <gtest/gtest.h>

#include "cli/tarvessa_test_util.h"

namespace quillkit::testing {
namespace {

// Compiles small texts with the real program and compares the resulting macro with words or bytes
// worked out by hand. Tables of cases feed most tests: each case writes its text to a new
// directory, runs the converter, and reads back the body words, the prefix or the message. The
// rest cover line ends, the longest line allowed, refills of the input buffer and the line numbers
// in messages. Failing runs must end with status 1 and leave no new file.
struct TextInCase {
    const char* what;
    std::string text;
    std::vector<std::uint16_t> words;   // the body, with its final zero word
    // Last and with a default, so that a case without options can leave it out.
    std::vector<std::string> options = {};
};

// In layout, each started group of four spaces gives one tab word 0x0009: five give two, four,
// three or two give one. With /s a blank is itself the space character and stays 0x0020, except at
// the start of a line or before a comment. In {\\1,38} the numbers are the high and low byte: 1 *
// 256 + 38 = 0x0126. A literal such as "\x1A" "b" is split because b would otherwise be read as a
// further hex digit.
const TextInCase kTextInCases[] = {
    {"Home, two spaces, x", "{Home}  x\r\n", {0x8008, 0x0009, 'x', 0x000A, 0}},
    {"ordinary space character", "a  b", {'a', 0x20, 0x20, 'b', 0}, {"/s"}},
    {"the dot is a typed space", "a\xFA" "b", {'a', 0x20, 'b', 0}},
    {"{\\9} is the extended tab", "{\\9}{\\32}", {0x0401, 0x0009, 0}},
    {"{\\\\1,38} is any word", "{\\\\1,38}", {0x0126, 0}},
    {"a 17-character brace is text", "{ABCDEFGHIJKLMNOPQ}", {'{', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K',
                                                           'L', 'M', 'N', 'O', 'P', 'Q', '}', 0}},
    {"five leading spaces two tabs, four one", "     a\r\n    b", {0x0009, 0x0009, 'a', 0x000A, 0x0009, 'b', 0}},
    {"spaces before the comment with /s", "a   {;}x~", {'a', 0x0009, 0xFC0B, 'x', '~', 0}, {"/s"}},
    {"a last line without CR LF adds no line end", "a\r\nb", {'a', 0x000A, 'b', 0}},
    {"a final 0x1A is dropped", "ab\x1A", {'a', 'b', 0}},
    {"an inner 0x1A is a character", "a\x1A" "b", {'a', 0x0615, 'b', 0}},
    {"a lone LF ends a line like CR LF", "a\nb\n", {'a', 0x000A, 'b', 0x000A, 0}},
    {"a lone CR is a character", "a\rb", {'a', 0x0509, 'b', 0}},
    {"block comments drop text", "a{(*}hidden{*)}b{/*}x{*/}c", {'a', 'b', 'c', 0}},
    {"File lines are skipped anywhere in the header", "  {Profile}\r\nFile x\r\nAction\r\nx",
     {'x', 0}},
    {"the header ends at the first body line", "x\r\nFile", {'x', 0x000A, 'F', 'i', 'l', 'e', 0}},
    {"framed between double borders", "\xC9\xCD\xCD\xBB\r\n\xBA{Home}a \xBA\r\n\xC8\xCD\xCD\xBC\r\nafter",
     {0x8008, 'a', 0x000A, 0}},
    {"a single corner is no border", "\xDA\r\n", {0x030A, 0x000A, 0}},
    {"tilde ends a comment; warning is only printed", "{;}x{Home}~", {0xFC0B, 'x', 0x8008, '~', 0}},
    {"a text without body lines", "File x\r\nDescription    Only~\r\n\r\n", {0}},
};

TEST(TarvessaTextIn, EncodesLinesAndTokens) {
    for (const TextInCase& c : kTextInCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("in.txt", c.text);
        std::vector<std::string> args = {"/iin.txt", "/oout.wpm"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ProgramResult r = Tarvessa(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        // Compares the whole body, so a missing final zero word or anything after it fails too.
        EXPECT_EQ(BodyWords(dir.Read("out.wpm")), c.words);
    }
}

TEST(TarvessaTextIn, WritesPrefixAndDescriptionFromTheTable) {
    struct DescriptionCase {
        std::string line;
        std::string packet;   // the description packet with its NUL
    };
    // The description starts 13 characters after the beginning of the word "Description", with
    // leading blanks dropped. The usual four blanks are thus harmless, while "Description Hello"
    // loses its H. A closing tilde is removed, and a character outside plain text becomes four
    // bytes, framed by 0xC0 at both ends. The lengths are given because a plain literal would end
    // at its first NUL.
    const DescriptionCase kCases[] = {
        {"Description    My macro~", std::string("My macro\0", 9)},
        {"Description Hello", std::string("ello\0", 5)},
        {"{DESCRIPTION}: \x01tab", std::string("\xC0\x07\x05\xC0tab\0", 8)},
        // A character from 128 up is a WordPerfect character of its own, as below 32.
        {"Description    Caf\x82 \xC0", std::string("Caf\xC0\x29\x01\xC0 \xC0\x0D\x03\xC0\0", 13)},
        {"x", std::string("No Description\0", 15)},
        // The converter's own description line, though it holds "file".
        {"Description    Saves the file", std::string("Saves the file\0", 15)},
        {"Action: Description of it", std::string("No Description\0", 15)},
    };
    for (const DescriptionCase& c : kCases) {
        SCOPED_TRACE(c.line);
        TempDir dir;
        dir.Write("in.txt", c.line + "\r\nx");
        ASSERT_EQ(Tarvessa(dir, {"/iin.txt", "/oout.wpm"}).status, 0);
        std::string macro = dir.Read("out.wpm");
        // The packet follows 16 bytes of prefix and 40 of index, so it starts at 56 (0x38) and the
        // body at 56 plus its size. For "My macro" with its NUL the size is 9 and the body offset
        // 65. Each value is written as a single byte with zeros after it, which holds while the
        // sum stays below 256.
        std::string header = std::string("\xFFWPC", 4) + static_cast<char>(56 + c.packet.size()) + std::string("\0\0\0", 3) +
                             std::string("\x01\x01\x01\x01\0\0\0\0", 8) +
                             std::string("\xFB\xFF\x04\x00\x28\x00\0\0\0\0\x01\x00", 12) +
                             static_cast<char>(c.packet.size()) + std::string("\0\0\0\x38\0\0\0", 7) + std::string(20, '\0');
        EXPECT_EQ(macro.substr(0, 56), header);
        EXPECT_EQ(macro.substr(56, c.packet.size()), c.packet);
    }
}

TEST(TarvessaTextIn, LfTextCompilesLikeItsCrLfTwin) {
    TempDir dir;
    std::string crlf = "File           demo\r\nDescription    Twin~\r\n\r\n{ASSIGN}v~1~\r\n    {Home}x\r\n{;}note~\r\n";
    std::string lf = crlf;
    // Erasing one character at each CR LF removes the CR and keeps the LF, until no pair is left.
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    dir.Write("crlf.txt", crlf);
    dir.Write("lf.txt", lf);
    ASSERT_EQ(Tarvessa(dir, {"/icrlf.txt", "/oa.wpm"}).status, 0);
    ASSERT_EQ(Tarvessa(dir, {"/ilf.txt", "/ob.wpm"}).status, 0);
    // The whole files are compared, so the description taken from the header must match as well as
    // the body.
    EXPECT_EQ(dir.Read("a.wpm"), dir.Read("b.wpm"));
}

TEST(TarvessaTextIn, LinesLongerThanTheBufferAllowsAreRefused) {
    TempDir dir;
    // The limit lies between these two files: 254 characters and CR LF make 256 bytes and are
    // refused, 253 make 255 and pass.
    dir.Write("long.txt", std::string(254, 'a') + "\r\n");
    dir.Write("ok.txt", std::string(253, 'a') + "\r\n");
    // No line end in more than the buffer holds.
    dir.Write("endless.txt", std::string(12000, 'a'));
    dir.Write("out.wpm", "earlier");
    for (const char* name : {"long.txt", "endless.txt"}) {
        ProgramResult r = Tarvessa(dir, {std::string("/i") + name, "/oout.wpm"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Input line too long or doesn't end with CRLF\n"), std::string::npos) << r.err;
        // The refusal comes while the input is read, and the earlier output must survive it.
        EXPECT_EQ(dir.Read("out.wpm"), "earlier");
    }
    EXPECT_EQ(Tarvessa(dir, {"/iok.txt", "/oout.wpm"}).status, 0);
}

TEST(TarvessaTextIn, LinesAcrossRefillsOfTheInputBuffer) {
    // Lines of every length around the 8000 mark and the 10000-byte buffer.
    std::string text;
    std::vector<std::uint16_t> words;
    for (int i = 0; text.size() < 30000; ++i) {
        // The lengths run 1, 38, 75 and so on, wrapping at 250, which stays under the limit of
        // 253. They are not in step with the buffer, so its edge falls at varying places in a
        // line, and the changing letter shows up a line lost or read twice.
        std::string line(1 + (i * 37) % 250, static_cast<char>('a' + i % 26));
        text += line + "\r\n";
        for (char ch : line) words.push_back(static_cast<unsigned char>(ch));
        // CR LF becomes a single word, even when a refill falls between the two bytes.
        words.push_back(0x000A);
    }
    words.push_back(0);
    TempDir dir;
    dir.Write("in.txt", text);
    ASSERT_EQ(Tarvessa(dir, {"/iin.txt", "/oout.wpm"}).status, 0);
    EXPECT_EQ(BodyWords(dir.Read("out.wpm")), words);
}

TEST(TarvessaTextIn, NameErrorsEndTheRunAndLeaveNoFile) {
    struct ErrorCase {
        std::string text;
        std::string message;
    };
    const ErrorCase kCases[] = {
        {"{VAR x}", "Error involving Var, Alt, or Key Macro number"},
        {"{ALT AB}", "Too many characters after Alt, Ctrl, or the like"},
    };
    for (const ErrorCase& c : kCases) {
        TempDir dir;
        dir.Write("in.txt", c.text);
        ProgramResult r = Tarvessa(dir, {"/iin.txt", "/oout.wpm"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message + "\n"), std::string::npos) << r.err;
        // Neither the output nor a temporary file may remain beside the input.
        EXPECT_EQ(dir.List(), std::vector<std::string>{"in.txt"});
    }
}

TEST(TarvessaTextIn, WarningsGoToStandardOutputWithTheirLine) {
    TempDir dir;
    // Header lines count: the description line is line 1. The comment runs on over a
    // line end, so its code is found in line 4.
    dir.Write("in.txt", "Description Test\r\n\r\nx{Nothing}{;}\n{Home}~");
    ProgramResult r = Tarvessa(dir, {"/iin.txt", "/oout.wpm"});
    ASSERT_EQ(r.status, 0);
    // The exact comparison also fixes the order of the warnings and rules out a further one.
    // Neither of them changes the status, which stays 0.
    EXPECT_EQ(r.out,
              "Warning: {Nothing} not recognized. Treating as text\n"
              "  at line 3\n"
              "Code found in comment.  Missing ~?  Code is {Home}\n"
              "  at line 4\n");
}

TEST(TarvessaTextIn, ErrorsNameTheLineTheyAreIn) {
    const std::string sixLines = "a\r\nb\r\nc\r\nd\r\ne\r\nf\n";
    struct Case {
        std::string text;
        std::string message;
    } kCases[] = {
        {sixLines + std::string(254, 'x') + "\r\nlast\r\n", "Input line too long or doesn't end with CRLF\n  at line 7"},
        // The last line, without its line end, longer than the buffer holds.
        {sixLines + std::string(12000, 'x'), "Input line too long or doesn't end with CRLF\n  at line 7"},
        {"a\r\nb\r\n{VAR x}\r\n", "Error involving Var, Alt, or Key Macro number\n  at line 3"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        dir.Write("in.txt", c.text);
        ProgramResult r = Tarvessa(dir, {"/iin.txt", "/oout.wpm"});
        EXPECT_EQ(r.status, 1);
        // The two line ends before the message are the end of the banner, so nothing else may be
        // printed between them or after the message.
        EXPECT_TRUE(r.err.ends_with("\n\n" + c.message + "\n")) << r.err;
        EXPECT_EQ(dir.List(), std::vector<std::string>{"in.txt"});
    }
}

}  // namespace
}  // namespace quillkit::testing

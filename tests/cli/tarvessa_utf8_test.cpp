// The converter's UTF-8 mode (/u) as a user meets it: a text from a UTF-8 editor
// compiles like its code page 437 twin, the text written is UTF-8 with LF line ends,
// characters that code page 437 lacks end the run naming line and character, and the
// warnings for a UTF-8 text read without /u and for spaces read as a tab.
#include <gtest/gtest.h>

#include <unistd.h>

#include "cli/tarvessa_test_util.h"
#include "common/code_page.h"
#include "support/macro_builder.h"

namespace quillkit::testing {
namespace {

const char kDot[] = "\xC2\xB7";   // U+00B7, the space character as a UTF-8 editor shows it

TEST(TarvessaUtf8, EditorTextCompilesLikeItsCodePageTwin) {
    struct TwinCase {
        const char* what;
        std::string utf8;
        std::string cp437;
    };
    const TwinCase kCases[] = {
        {"LF line ends, the dot, accented letters",
         std::string("File           demo\nDescription    Caf\xC3\xA9~\n\n{Home}Hello") + kDot +
             "world" + kDot + "\xC3\xA9t\xC3\xA9\n    {Enter}\xC3\xBC\n",
         "File           demo\r\nDescription    Caf\x82~\r\n\r\n{Home}Hello\xFAworld\xFA\x82t\x82\r\n    {Enter}\x81\r\n"},
        {"CR LF line ends and a byte-order mark", "\xEF\xBB\xBFx\xC3\xA9\r\ny\r\n", "x\x82\r\ny\r\n"},
        {"a framed macro in box-drawing characters",
         "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n\xE2\x95\x91{Home}a\xE2\x95\x91\n\xE2\x95\x9A\xE2\x95\x90\xE2\x95\x9D\nrest\n",
         "\xC9\xCD\xBB\r\n\xBA{Home}a\xBA\r\n\xC8\xCD\xBC\r\nrest\r\n"},
        {"the PC's graphic symbols for control codes", "a\xE2\x99\xAA" "b", "a\rb"},
    };
    for (const TwinCase& c : kCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("u.txt", c.utf8);
        dir.Write("p.txt", c.cp437);
        ProgramResult u = Tarvessa(dir, {"/iu.txt", "/ou.wpm", "/u"});
        ProgramResult p = Tarvessa(dir, {"/ip.txt", "/op.wpm"});
        ASSERT_EQ(u.status, 0) << u.err;
        ASSERT_EQ(p.status, 0) << p.err;
        EXPECT_EQ(u.out, p.out);
        EXPECT_EQ(dir.Read("u.wpm"), dir.Read("p.wpm"));
    }
}

// The text written under /u is the code page 437 text in UTF-8 with LF line ends, and
// without a byte-order mark: iconv, where it is installed, shows it.
TEST(TarvessaUtf8, WrittenTextIsTheCodePageTextInUtf8) {
    TempDir dir;
    dir.Write("M.WPM", MacroBuilder()
                           .Description("Caf\xC0\x29\x01\xC0")
                           .Words({0x8008, 'a', 0x0020, 'b', 0x0009, 0x0129, 0x000A, 0x0126, 0x030A, 0xFC0B, '~', 0})
                           .Bytes());
    ASSERT_EQ(Tarvessa(dir, {"/iM.WPM", "/op.txt"}).status, 0);
    ASSERT_EQ(Tarvessa(dir, {"/iM.WPM", "/ou.txt", "/u"}).status, 0);
    std::string plain = dir.Read("p.txt");
    std::string utf8 = dir.Read("u.txt");
    EXPECT_EQ(utf8, "File           M\nDescription    Caf\xC3\xA9\n\n{Home}a" + std::string(kDot) +
                        "b    \xC3\xA9\n\xC3\x87\xE2\x94\x8C{;}~");
    std::string lf = plain;
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    EXPECT_EQ(Cp437ToUtf8(lf), utf8);
    if (access("/usr/bin/iconv", X_OK) != 0) GTEST_SKIP() << "no iconv";
    ProgramResult iconv = RunProgram("/usr/bin/iconv", {"-f", "UTF-8", "-t", "CP437", dir / "u.txt"});
    EXPECT_EQ(iconv.out, lf);
}

// The switch from the configuration file, and the refusals, each naming where it stopped.
TEST(TarvessaUtf8, RefusalsNameTheLineAndTheCharacter) {
    struct RefusalCase {
        std::string text;
        std::vector<std::string> args;
        std::string message;
    };
    const RefusalCase kCases[] = {
        {"ok\nx\xE2\x80\x94y\n", {"/u"}, "Line 2, character 2: \xE2\x80\x94 (U+2014) has no code page 437 form"},
        {"Description    caf\xE9\n", {"/u"}, "Line 1, character 19: the byte 0xE9 is not UTF-8"},
        {"a\xE2\x80\x94", {"/cu.cfg", "/m" + ShippedMrs()}, "Line 1, character 2: \xE2\x80\x94 (U+2014) has no code page 437 form"},
        {"x", {"/ux"}, "Error in command line or CFG file: /ux"},
        // A line is measured in characters: 253 accented letters fit, 254 do not, and the
        // refusal names the line as it does for a code page 437 text.
        {[] { std::string s = "ok\n"; for (int i = 0; i < 254; ++i) s += "\xC3\xA9"; return s + "\n"; }(), {"/u"},
         "Input line too long or doesn't end with CRLF\n  at line 2"},
    };
    for (const RefusalCase& c : kCases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        dir.Write("u.cfg", "  /u  \n");
        dir.Write("in.txt", c.text);
        std::vector<std::string> args = {"/iin.txt", "/oout.wpm"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProgramResult r = Tarvessa(dir, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message + "\n"), std::string::npos) << r.err;
    }
    TempDir dir;
    std::string longest;
    for (int i = 0; i < 253; ++i) longest += "\xC3\xA9";
    dir.Write("in.txt", longest + "\n");
    ProgramResult r = Tarvessa(dir, {"/iin.txt", "/oout.wpm", "/u"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(BodyWords(dir.Read("out.wpm")).size(), 253u + 2u);
}

TEST(TarvessaUtf8, WarningsForUtf8WithoutTheSwitchAndForSpacesReadAsATab) {
    const std::string kUtf8Warning =
        "Warning: the text reads as UTF-8 (see line 2) but was read as code page 437.  Use /u to read it as UTF-8\n";
    const std::string kMarkWarning =
        "Warning: the text begins with a UTF-8 byte-order mark but was read as code page 437.  Use /u to read it "
        "as UTF-8\n";
    auto spaces = [](int line) {
        return "Warning: the spaces between words on line " + std::to_string(line) +
               " were read as a tab.  A typed space is written as the space character (or use /s)\n";
    };
    struct WarningCase {
        const char* what;
        std::string text;
        std::vector<std::string> args;
        std::string out;
    };
    const WarningCase kCases[] = {
        {"UTF-8 read as code page 437", "x\ny" + std::string(kDot) + "z\n\xC3\xA9\n", {}, kUtf8Warning},
        {"the same with /u", "x\ny" + std::string(kDot) + "z\n", {"/u"}, ""},
        {"code page 437 text", "x\ny\xFAz\xC9\xCD\n", {}, ""},
        {"UTF-8 at first, then not", "x\ny" + std::string(kDot) + "z\n\xFA\n", {}, ""},
        {"only ASCII", "x\ny\n", {}, ""},
        {"a byte-order mark", "\xEF\xBB\xBFx\n", {}, kMarkWarning},
        {"a byte-order mark with /u", "\xEF\xBB\xBFx\n", {"/u"}, ""},
        {"once, naming the first line", "File x\n{Home}  a\nHello World\nab cd\n", {}, spaces(3)},
        {"with /u too", "Hello World\n", {"/u"}, spaces(1)},
        {"not under /s", "Hello World\n", {"/s"}, ""},
        {"not for four spaces or indentation", "  a    b\n", {}, ""},
        {"both", "a b\n\xC3\xA9\n", {}, spaces(1) + "Warning: the text reads as UTF-8 (see line 2) but was read as "
                                                    "code page 437.  Use /u to read it as UTF-8\n"},
    };
    for (const WarningCase& c : kCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("in.txt", c.text);
        std::vector<std::string> args = {"/iin.txt", "/oout.wpm"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProgramResult r = Tarvessa(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

// Warnings that quote the text quote it as it was read: in UTF-8 under /u, in code
// page 437 without it.
TEST(TarvessaUtf8, WarningsQuoteCharactersAsTheTextHoldsThem) {
    TempDir dir;
    dir.Write("u.txt", "x{Caf\xC3\xA9}\n");
    dir.Write("p.txt", "x{Caf\x82}\r\n");
    ProgramResult u = Tarvessa(dir, {"/iu.txt", "/ou.wpm", "/u"});
    ProgramResult p = Tarvessa(dir, {"/ip.txt", "/op.wpm"});
    ASSERT_EQ(u.status, 0) << u.err;
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(u.out, "Warning: {Caf\xC3\xA9} not recognized. Treating as text\n  at line 1\n");
    EXPECT_EQ(p.out, "Warning: {Caf\x82} not recognized. Treating as text\n  at line 1\n");
    EXPECT_EQ(dir.Read("u.wpm"), dir.Read("p.wpm"));
}

// The name dump takes /u too: names in UTF-8, lines ended by LF.
TEST(TarvessaUtf8, NameDumpInUtf8) {
    TempDir dir;
    ProgramResult plain = Tarvessa(dir, {"/d"});
    ProgramResult utf8 = Tarvessa(dir, {"/d", "/u"});
    ASSERT_EQ(plain.status, 0);
    std::string lf = plain.out;
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    EXPECT_EQ(utf8.out, Cp437ToUtf8(lf));
}

}  // namespace
}  // namespace quillkit::testing

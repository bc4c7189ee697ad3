// Macro to WordPerfect 5 document and back, and what libwpd makes of the document.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cli/tarvessa_test_util.h"
#include "support/document_builder.h"
#include "support/macro_builder.h"

namespace quillkit::testing {
namespace {

// A code of this kind has its code byte at both ends with the attribute between them; on and off
// differ in the code byte alone.
const std::string kBoldOn = "\xC3\x0C\xC3";
const std::string kBoldOff = "\xC4\x0C\xC4";

// What the converter puts ahead of the body: the macro's file name without extension, its
// description and an empty line. The name is fixed, so tests that use this must call their input
// M.WPM. Demo is the description MacroBuilder gives when none is set.
std::string DocumentHeaderLines(const std::string& description = "Demo") {
    return DocumentBuilder().Text("File           M\nDescription    " + description + "\n\n").String();
}

// Names of keys and commands are set in bold, and neighbours share one pair of codes: bold goes
// off when plain text follows, not after each name. An extended character is written low byte
// first, so 0x0126 gives C0 26 01 C0. Strings with zero bytes are built with their length, as they
// would otherwise end at the first zero.
TEST(TarvessaDocumentOut, WritesBoldNamesAndDocumentCodes) {
    struct DocumentCase {
        const char* what;
        std::vector<std::uint16_t> words;
        std::string content;   // after the header lines
    };
    const DocumentCase kCases[] = {
        {"key then command: one bold on, one bold off before text", {0x8008, 0xFC01, 'x'},
         kBoldOn + "{Home}{ASSIGN}" + kBoldOff + "x"},
        {"ends in bold without a bold off", {'a', 0x8008}, "a" + kBoldOn + "{Home}"},
        {"macro space, tab code, returns", {0x0020, 0x0009, 0x000D, 0x000A},
         std::string("\xC0\x20\x06\xC0\xC1\0\0\0\0\0\0\0\xC1\x0A\x0A", 15)},
        {"plain 128 and up in 4-byte form", {0x0080, 0x00FF}, std::string("\xC0\x26\x01\xC0\xC0\xFF\x00\xC0", 8)},
        {"extended characters as they are", {0x0126, 0x9001}, "\xC0\x26\x01\xC0\xC0\x01\x90\xC0"},
        {"control characters of names in 4-byte form", {0x8001}, kBoldOn + "{^\x41}"},
        {"parameterised words and Unknown", {0xFF05, 0xFE61, 0x80FE}, kBoldOn + "{VAR 5}{ALT a}{Unknown}"},
        {"other plain characters as bytes", {0x0001, 0x0000, 0x007F}, std::string("\x01\x00\x7F", 3)},
    };
    for (const DocumentCase& c : kCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("M.WPM", MacroBuilder().Words(c.words).Bytes());
        ProgramResult r = Tarvessa(dir, {"/iM.WPM", "/wM.DOC", "/n", "/s#"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dir.Read("M.DOC"), DocumentHeaderLines() + c.content);
    }
}

// The description already holds a 4-byte character code, the form a document uses, so it must pass
// through without being converted a second time.
TEST(TarvessaDocumentOut, KeepsTheDescriptionAsStored) {
    TempDir dir;
    dir.Write("M.WPM", MacroBuilder().Description("\xC0\x26\x01\xC0").Words({'x'}).Bytes());
    ASSERT_EQ(Tarvessa(dir, {"/iM.WPM", "/wM.DOC"}).status, 0);
    EXPECT_EQ(dir.Read("M.DOC"), DocumentHeaderLines("\xC0\x26\x01\xC0") + "x");
}

// The expected words end in 0 in each case, because the converter closes the body with a zero
// word; an empty document gives that word alone.
struct DocumentInCase {
    const char* what;
    std::string document;
    std::vector<std::uint16_t> words;
};

// Layout codes turn into the nearest typed character: 0B, 0D and A0 into a space, A9 to AB into a
// hyphen, 0C and 8C into a line end. A name in braces may have codes inside it but no line end,
// and a name that is not known stays as typed. A code that claims more bytes than follow ends the
// body without failing the run.
TEST(TarvessaDocumentIn, ReadsTextCodesAndNames) {
    const DocumentInCase kCases[] = {
        {"bold codes passed, names become words",
         DocumentBuilder().BoldOn().Text("{Home}{VAR 5}").BoldOff().Text("a").String(), {0x8008, 0xFF05, 'a', 0}},
        {"macro space, tab code, hard returns", DocumentBuilder().Text("a").MacroSpace().Tab().HardReturn().Raw("\x0C").String(),
         {'a', 0x0020, 0x0009, 0x000A, 0x000A, 0}},
        {"soft spaces and hyphens", DocumentBuilder().Text("a").Raw("\x0B\x0D\xA0\xA9\xAA\xAB\x8C").String(),
         {'a', 0x20, 0x20, 0x20, 0x2D, 0x2D, 0x2D, 0x000A, 0}},
        {"a brace broken by a hard return is text", DocumentBuilder().Text("x{Ho").HardReturn().Text("me}").String(),
         {'x', '{', 'H', 'o', 0x000A, 'm', 'e', '}', 0}},
        {"extended characters and other bytes", DocumentBuilder().Text("x").Extended(1, 38).Raw("\x01\xC8\xFF").String(),
         {'x', 0x0126, 0x0001, 0x00C8, 0x00FF, 0}},
        {"header lines give the description",
         DocumentBuilder().Text("File           demo").HardReturn().Text("Description    Mine~").HardReturn().HardReturn()
             .Text("b").String(), {'b', 0}},
        {"codes before the body are passed over",
         DocumentBuilder().VariableCode(0xD0, 20).Raw(std::string("\xC2", 1) + std::string(10, 'q')).Text("b").String(),
         {'b', 0}},
        {"a tab code has no header lines", DocumentBuilder().Tab().Text("File").String(), {0x0009, 'F', 'i', 'l', 'e', 0}},
        {"codes inside a name are passed over",
         DocumentBuilder().Text("x{Ho").BoldOn().Text("me}").String(), {'x', 0x8008, 0}},
        {"a block comment passes everything but braces",
         DocumentBuilder().Text("x{(*}y\xFF").Raw(std::string("\x00\x00\x00", 3)).Text("{*)}z").String(), {'x', 'z', 0}},
        {"a variable-length code across refills", DocumentBuilder().Text("a").VariableCode(0xD4, 30000).Text("b").String(),
         {'a', 'b', 0}},
        {"a code running past the end ends the body",
         DocumentBuilder().Text("a").VariableCodeClaiming(0xD1, 40000, 20000).String(), {'a', 0}},
        {"unknown name in braces is text", DocumentBuilder().Text("x{Nope}").String(),
         {'x', '{', 'N', 'o', 'p', 'e', '}', 0}},
        {"an empty document", DocumentBuilder().String(), {0}},
    };
    for (const DocumentInCase& c : kCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("in.doc", c.document);
        ProgramResult r = Tarvessa(dir, {"/iin.doc", "/oout.wpm"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(BodyWords(dir.Read("out.wpm")), c.words);
    }
}

TEST(TarvessaDocumentIn, DescriptionLineBecomesThePacket) {
    TempDir dir;
    dir.Write("in.doc", DocumentBuilder().Text("Description    Mi").Extended(1, 38).Text("ne~").HardReturn().Text("b").String());
    ASSERT_EQ(Tarvessa(dir, {"/iin.doc", "/oout.wpm"}).status, 0);
    std::string macro = dir.Read("out.wpm");
    // The description starts at byte 56 of the macro and ends with a zero byte. The 9 bytes are
    // Mi, the 4-byte character, ne and that zero; the tilde that ended the line is not stored.
    EXPECT_EQ(macro.substr(56, 9), std::string("Mi\xC0\x26\x01\xC0ne\0", 9));
    // A byte from 128 up that is no 4-byte form is a PC character: stored as its own
    // WordPerfect character too, never as a raw byte, which WordPerfect takes for a code.
    dir.Write("raw.doc", DocumentBuilder().Text("Description    Caf\x82").HardReturn().Text("b").String());
    ASSERT_EQ(Tarvessa(dir, {"/iraw.doc", "/oraw.wpm"}).status, 0);
    EXPECT_EQ(dir.Read("raw.wpm").substr(56, 8), std::string("Caf\xC0\x29\x01\xC0\0", 8));
}

// The words a document carries back: printable characters but "{", typed spaces, tabs,
// line ends, control characters but 10..13, named keys and commands, variables,
// upper-case Alt keys, and extended characters other than (6, 32).
TEST(TarvessaDocumentIn, DocumentOutputReadsBackToTheMacro) {
    // Words outside the list above would come back changed: 0x0080 and 0x0126 are written as the
    // same four bytes, which read as 0x0126, and 0x000D returns as 0x000A. The closing 0 is part
    // of the input and must come back once, not twice.
    std::vector<std::uint16_t> words = {'x', 0xFC01, 'v', '~', '1', '~', 0x8008, 0x0020, 0x0009, 'a', 0x000A,
                                        0xFF05, 0xFE41, 0x0126, 0x0300, 0x9001, 0x0001, 0x007F, 0xFC0B,
                                        'n', 'o', 't', 'e', '~', 0x8057 - 0x57 + 0x17, '}', 0};
    TempDir dir;
    dir.Write("M.WPM", MacroBuilder().Words(words).Bytes());
    ASSERT_EQ(Tarvessa(dir, {"/iM.WPM", "/wM.DOC"}).status, 0);
    ProgramResult r = Tarvessa(dir, {"/iM.DOC", "/oBACK.WPM"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(BodyWords(dir.Read("BACK.WPM")), words);
    // The fifth byte is the closing zero, so a description with something added at its end fails
    // as well.
    EXPECT_EQ(dir.Read("BACK.WPM").substr(56, 5), std::string("Demo\0", 5));
}

// A line break in the file's name or in the description stays inside its header line:
// the document reads back to the same body.
TEST(TarvessaDocumentIn, HeaderLinesWithLineBreaksReadBackToTheMacro) {
    struct Case {
        std::string fileName;
        std::string description;
        std::string descriptionBack;
    };
    // A break in the description comes back as a space, also at its very end. The break in the
    // file name has no trace in the macro, so there the body and the description simply have to be
    // unharmed.
    const Case cases[] = {
        {"a\nb.wpm", "Demo", "Demo"},
        {"M.WPM", "two\nlines", "two lines"},
        {"M.WPM", "ends\n", "ends "},
    };
    // If a break did end a header line early, the rest of that line would be read as body, and
    // these words would have others in front of them.
    const std::vector<std::uint16_t> words = {'x', 0xFC01, '1', '~', 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName + "|" + c.description);
        TempDir dir;
        dir.Write(c.fileName, MacroBuilder().Description(c.description).Words(words).Bytes());
        ASSERT_EQ(Tarvessa(dir, {"/i" + c.fileName, "/wM.DOC"}).status, 0);
        ProgramResult r = Tarvessa(dir, {"/iM.DOC", "/oBACK.WPM"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(BodyWords(dir.Read("BACK.WPM")), words);
        // One byte more than the text is compared, the closing zero, so leftover characters behind
        // the description are noticed.
        EXPECT_EQ(dir.Read("BACK.WPM").substr(56, c.descriptionBack.size() + 1), c.descriptionBack + '\0');
    }
}

// Asks the shell whether wpd2text can be found, with its output thrown away; system returns 0 when
// the command succeeds.
bool HaveLibwpd() { return std::system("command -v wpd2text >/dev/null 2>&1") == 0; }

// The round trips above would not notice a mistake that the converter makes alike in writing and
// reading, so here an independent reader opens the document. A missing tool fails the test instead
// of skipping it.
TEST(TarvessaDocumentOut, OpensInLibwpd) {
    ASSERT_TRUE(HaveLibwpd()) << "wpd2text is missing: make test installs libwpd-tools";
    TempDir dir;
    // The text holds a command, a typed space, a key name and a line end, so each must get past
    // the reader without swallowing what follows; Bye at the end shows that it read the body
    // through.
    dir.Write("M.WPM", MacroBuilder().Description("Greeting").Words({0xFC01, 'n', '~', 'H', 'i', 0x0020, 't', 'h', 'e', 'r',
                                                                     'e', 0x8008, 0x000A, 'B', 'y', 'e'}).Bytes());
    ASSERT_EQ(Tarvessa(dir, {"/iM.WPM", "/wM.WP5"}).status, 0);
    ProgramResult text = RunProgram("/bin/sh", {"-c", "wpd2text " + (dir / "M.WP5")});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("File           M"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Description    Greeting"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("{ASSIGN}n~Hi"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Bye"), std::string::npos) << text.out;
    // Plain text cannot show bold, so the same document is turned into HTML as well, where the
    // codes around the names appear as a font weight.
    ProgramResult html = RunProgram("/bin/sh", {"-c", "wpd2html " + (dir / "M.WP5")});
    ASSERT_EQ(html.status, 0) << html.err;
    EXPECT_NE(html.out.find("font-weight: bold"), std::string::npos) << html.out;
    EXPECT_NE(html.out.find("{ASSIGN}"), std::string::npos) << html.out;
    EXPECT_NE(html.out.find("{Home}"), std::string::npos) << html.out;
}

}  // namespace
}  // namespace quillkit::testing

// Pelloc as a user runs it: whole reports compared byte for byte, the usage text, the
// failures with their messages and what standard output holds, the configuration file
// under the command line, and a body far longer than a 16-bit counter can number.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/code_page.h"
#include "support/macro_builder.h"
#include "support/name_file_builder.h"
#include "support/test_files.h"
#include "xref/listing.h"
#include "xref/report_writer.h"

namespace quillkit::testing {
namespace {

using Words = std::vector<std::uint16_t>;

// The high byte of a word tells its kind, 0xFC for a command and 0x80 for a key of the first list.
// The low byte is the place in that list, counted from 0, so a table's first key is 0x8000.
constexpr std::uint16_t kAssign = 0xFC01, kCase = 0xFC07, kChain = 0xFC09, kComment = 0xFC0B, kGo = 0xFC14,
                        kLabel = 0xFC16, kNest = 0xFC18, kShellMacro = 0xFC1A, kSystem = 0xFC35,
                        kShellAssign = 0xFC3E, kShellVariable = 0xFC3F, kHome = 0x8008, kUp = 0x8017,
                        kDown = 0x801A;
// A tilde ends an argument, and a line feed word ends a line of the listing. A tab at the start of
// a line is listed as four blanks.
constexpr std::uint16_t T = '~', NL = 0x000A, TAB = 0x0009;

// The banner goes to standard error on success and failure alike, ahead of any message, so
// standard output holds nothing but the report.
std::string Banner() { return ToolBanner("PELLOC Version 1.2"); }

// The options are a copy, and their working directory is replaced by the scratch directory.
// Relative names in the arguments are therefore looked up there.
ProgramResult Pelloc(const TempDir& dir, const std::vector<std::string>& args, RunOptions options = {}) {
    options.workingDirectory = dir.Path();
    return RunProgram(ProgramFile("pelloc"), args, options);
}

// Lines of a report, each ended by a line feed.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The defaults match a macro saved as M.WPM with the builder's own description. Two empty lines
// close the header, and they are there even when no listing follows.
std::string Header(const std::string& name = "M.WPM", const std::string& description = "Demo") {
    return Lines({"File           " + name, "Description    " + description, "", ""});
}

// Lists M.WPM (the body given) with the shipped name table that PELLOC.CFG names.
ProgramResult ListMacro(const TempDir& dir, const Words& body, std::vector<std::string> extra = {}) {
    // The switch /iM leaves the extension to the program, which adds WPM. Extra switches come
    // after it on the command line.
    dir.Write("M.WPM", MacroBuilder().Words(body).Bytes());
    std::vector<std::string> args = {"/iM"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Pelloc(dir, args);
}

// The whole of both streams is compared, so an additional warning on standard error fails a test
// just as a wrong report line does.
void ExpectReport(const ProgramResult& r, const std::string& report) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, Banner());
    EXPECT_EQ(r.out, report);
}

TEST(PellocRun, EmptyCommandLineShowsUsage) {
    TempDir dir;
    // Running without arguments counts as success: the usage goes to standard output with status
    // 0. Some of its lines end in blanks, and these are part of the expected text.
    ExpectReport(Pelloc(dir, {}),
                 Lines({
                     "Usage:",
                     " >PELLOC /ifspec /cfspec /mfspec [options]",
                     "",
                     "       /i      Input file, a WPCorp macro. Default extension WPM",
                     "       /c      Configuration file.  See docs for explanation",
                     "       /m      MRS file (e.g., wp.mrs). Default extension MRS ",
                     "       /a      Alternative to MRS file. See docs.   ",
                     "       /s      Spacechar - the character used in ascii to represent",
                     "               a macro space. Defaults to WPCorp dot. To use,e.g.,#,  ",
                     "               /s#.  Or use /s\\nnn, where nnn is decimal ascii code",
                     "       /n      Output low ascii to ascii text as {\\nnn}",
                     "       /u      Report in UTF-8, for modern terminals and editors",
                     "",
                     "       Output to standard output. Pipe or redirect as needed.",
                 }));
}

TEST(PellocReport, AssignmentsAndACaseListWithLabels) {
    TempDir dir;
    Words body = Join({{kAssign}, Typed("my var~5~"), {NL},
                       {kCase, 0xFF01, T, NL},
                       {TAB}, Typed("1~one~"), {NL},
                       {TAB}, Typed("2~two~"), {NL},
                       {kComment}, Typed("end of list~"), {NL},
                       {T, NL},
                       {kGo}, Typed("one~")});
    // The listing keeps a name as written, with a dot (0xFA) for the blank, but the name lists
    // drop blanks and use upper case: "my var" becomes MYVAR. A name is padded to 21 columns, and
    // each line number is set right in six more.
    ExpectReport(ListMacro(dir, body), Header() + Lines({
        "     1: {ASSIGN}my\xFA" "var~5~",
        "     2: {CASE}{VAR 1}~",
        "     3:     1~one~",
        "     4:     2~two~",
        "     5: {;}end\xFA" "of\xFA" "list~",
        "     6: ~",
        "     7: {GO}one~",
        "",
        "Macro Commands and Keys",
        "",
        "{;}                       5",
        "{ASSIGN}                  1",
        "{CASE}                    2",
        "{GO}                      7",
        "{VAR 1}                   2",
        "",
        "Global Variables",
        "",
        "MYVAR                     1",
        "",
        "Labels",
        "",
        "ONE                       3     7",
        "TWO                       4",
    }));
}

TEST(PellocReport, ChainsNestsAndShellMacroCalls) {
    TempDir dir;
    // Chains, nests and shell macro calls go into one list of files, sorted by name and not by
    // order of call. A file called twice is one entry with both lines, as NEXT on 1 and 5. A
    // directory stays part of the name, while the blank in "Sub Two" is dropped.
    Words body = Join({{kChain}, Typed("next~"), {NL},
                       {kNest}, Typed("macros\\sub~"), {NL},
                       {kShellMacro}, Typed("tools~"), {NL},
                       {kNest}, Typed("Sub Two~"), {NL},
                       {kChain}, Typed("next~")});
    ExpectReport(ListMacro(dir, body), Header() + Lines({
        "     1: {CHAIN}next~",
        "     2: {NEST}macros\\sub~",
        "     3: {SHELL MACRO}tools~",
        "     4: {NEST}Sub\xFATwo~",
        "     5: {CHAIN}next~",
        "",
        "Macro Commands and Keys",
        "",
        "{CHAIN}                   1     5",
        "{NEST}                    2     4",
        "{SHELL MACRO}             3",
        "",
        "Required Macro Files",
        "",
        "MACROS\\SUB                2",
        "NEXT                      1     5",
        "SUBTWO                    4",
        "TOOLS                     3",
    }));
}

TEST(PellocReport, ShellAndSystemVariables) {
    TempDir dir;
    Words body = Join({{kShellAssign}, Typed("total~10~"), {NL},
                       {kShellVariable}, Typed("total~"), {NL},
                       {kSystem}, Typed("left~"), {NL},
                       {kAssign}, Typed("x~"), {kSystem}, Typed("cell~"), {NL},
                       {0x8208}, Typed("pos~")});   // key 8 of list 0x82, which this table leaves unnamed
    // A section without entries is left out together with its title, which is why no Labels
    // section or file list appears here.
    ExpectReport(ListMacro(dir, body), Header() + Lines({
        "     1: {SHELL ASSIGN}total~10~",
        "     2: {SHELL VARIABLE}total~",
        "     3: {SYSTEM}left~",
        "     4: {ASSIGN}x~{SYSTEM}cell~",
        "     5: {Unknown}pos~",
        "",
        "Macro Commands and Keys",
        "",
        "{ASSIGN}                  4",
        "{SHELL ASSIGN}            1",
        "{SHELL VARIABLE}          2",
        "{SYSTEM}                  3     4",
        "{UNKNOWN}                 5",
        "",
        "Global Variables",
        "",
        "X                         4",
        "",
        "Shell Variables",
        "",
        "TOTAL                     1     2",
        "",
        "System Variables",
        "",
        "CELL                      4",
        "LEFT                      3",
        "POS                       5",
    }));
}

TEST(PellocReport, CommandsInsideCommentsAreWarnedAbout) {
    TempDir dir;
    Words body = Join({{kComment}, Typed("call "), {kHome}, Typed(" here~"), {NL},
                       Typed("plain text"), {NL},
                       {kComment}, Typed("two "), {kUp, kDown, T, NL},
                       {kComment}, Typed("just text~")});
    ExpectReport(ListMacro(dir, body), Header() + Lines({
        "     1: {;}call\xFA{Home}\xFAhere~",
        "     2: plain\xFAtext",
        "     3: {;}two\xFA{Up}{Down}~",
        "     4: {;}just\xFAtext~",
        "",
        "Warning: Commands within comments on these lines:",
        "",
        "                          1     3",
        "",
        "Macro Commands and Keys",
        "",
        "{;}                       1     3     4",
        "{DOWN}                    3",
        "{HOME}                    1",
        "{UP}                      3",
    }));
}

// Names are cut to 20 characters, so two that share their first 20 are one entry; a
// name of 21 characters or more (braces included) is followed by a single blank.
TEST(PellocReport, LongNamesAreCutAndTheirNumbersMoveRight) {
    TempDir dir;
    // The table's name for class 0xFF ends in a blank because the value is appended to it: 0xFFC8
    // has the low byte 0xC8, so it is listed as {VARIABLE NUMBER 200}, which is 21 characters long
    // with its braces.
    dir.Write("NAMES.MRQ", MrqBuilder()
                               .Version(111)
                               .Counts(23, 0)
                               .Record("ASSIGN", kAssign)
                               .Record("LABEL", kLabel)
                               .Record("VARIABLE NUMBER ", 0xFF00)
                               .Bytes());
    Words body = Join({{kAssign}, Typed("abcdefghijklmnopqrstuvwxyz~1~"), {NL},
                       {kAssign}, Typed("abcdefghijklmnopqrstXYZ~2~"), {NL},
                       {kLabel}, Typed("twentycharacterslabl~"), {NL},
                       {0xFFC8}});
    ExpectReport(ListMacro(dir, body, {"/anames"}), Header() + Lines({
        "     1: {ASSIGN}abcdefghijklmnopqrstuvwxyz~1~",
        "     2: {ASSIGN}abcdefghijklmnopqrstXYZ~2~",
        "     3: {LABEL}twentycharacterslabl~",
        "     4: {VARIABLE NUMBER 200}",
        "",
        "Macro Commands and Keys",
        "",
        "{ASSIGN}                  1     2",
        "{LABEL}                   3",
        "{VARIABLE NUMBER 200}      4",
        "",
        "Global Variables",
        "",
        "ABCDEFGHIJKLMNOPQRST      1     2",
        "",
        "Labels",
        "",
        "TWENTYCHARACTERSLABL      3",
    }));
}

TEST(PellocReport, NineLinesOfOneNameTakeTwoOutputLines) {
    TempDir dir;
    Words body;
    // An output line has room for eight line numbers. The ninth goes to a new line under the
    // first, with blanks where the name would be.
    for (int i = 0; i < 9; ++i) body.insert(body.end(), {kHome, NL});
    ExpectReport(ListMacro(dir, body), Header() + Lines({
        "     1: {Home}", "     2: {Home}", "     3: {Home}", "     4: {Home}", "     5: {Home}",
        "     6: {Home}", "     7: {Home}", "     8: {Home}", "     9: {Home}",
        "",
        "Macro Commands and Keys",
        "",
        "{HOME}                    1     2     3     4     5     6     7     8",
        "                          9",
    }));
}

// Classes 0xF8 up are listed upper-cased by their class name and value, and recorded;
// a class the table does not name is "{Unknown}" and recorded nowhere. Value 0 of the
// key lists 0x81 and 0x82 is named like any other key.
TEST(PellocReport, ParameterisedKeysAndTheSecondAndThirdKeyLists) {
    TempDir dir;
    // Class names are given from 0xFF downwards, leaving out 0xFC, which belongs to the commands.
    // The five names thus cover 0xFF, 0xFE, 0xFD, 0xFB and 0xFA, and 0xF9 and 0xF8 stay without a
    // name.
    dir.Write("NAMES.MRS", MrsBuilder()
                               .Lists(7)
                               .ClassNames({"VAR ", "ALT ", "KEY MACRO ", "Shift-", "ctrl-"})
                               .Commands({"INVALID"})
                               .Keys80({"Home"})
                               .Keys81({"First Extra", "Second Extra"})
                               .Keys82({"Third"})
                               .Bytes());
    Words body = {0xFF05, 0xFE61, 0xFD0C, 0xFB61, 0xFA82, 0xF941, 0xF841, NL, 0x8100, 0x8101, 0x8102, 0x8200, 0x8201};
    ExpectReport(ListMacro(dir, body, {"/mnames"}), Header() + Lines({
        "     1: {VAR 5}{ALT A}{KEY MACRO 12}{SHIFT-A}{CTRL-\x90}{Unknown}{Unknown}",
        "     2: {First Extra}{Second Extra}{Unknown}{Third}{Unknown}",
        "",
        "Macro Commands and Keys",
        "",
        "{ALT A}                   1",
        "{CTRL-\x90}                  1",
        "{FIRST EXTRA}             2",
        "{KEY MACRO 12}            1",
        "{SECOND EXTRA}            2",
        "{SHIFT-A}                 1",
        "{THIRD}                   2",
        "{UNKNOWN}                 2",
        "{VAR 5}                   1",
    }));
}

TEST(PellocReport, EmptyBodiesBodiesWithoutALineEndAndLongLines) {
    struct BodyCase {
        std::string macro;
        std::string report;
    };
    // An empty body gives the header alone, with no section titles. A line feed ends a line and
    // does not begin another, so two of them make two empty lines and no third. Text after the
    // last line feed still counts as a line.
    const BodyCase kCases[] = {
        {MacroBuilder().String(), Header()},
        {MacroBuilder().Words({NL, NL}).String(), Header() + Lines({"     1: ", "     2: "})},
        // An odd last byte is no word.
        {MacroBuilder().Words(Join({{kHome}, Typed("abc")})).Trailing("x").String(),
         Header() + Lines({"     1: {Home}abc", "", "Macro Commands and Keys", "", "{HOME}                    1"})},
        // A body whose first word is 2 is listed from its second word.
        {MacroBuilder().Words({0x0002, 'a', 0x0002}).String(), Header() + Lines({"     1: a\x02"})},
        // A line is listed whole, however long.
        {MacroBuilder().Words(Typed(std::string(300, 'x'))).String(), Header() + Lines({"     1: " + std::string(300, 'x')})},
        // A bodyOffset beyond the end of the file: an empty body.
        {MacroBuilder().Words({'a'}).BodyOffset(5000).String(), Header()},
    };
    for (const BodyCase& c : kCases) {
        TempDir dir;
        dir.Write("M.WPM", c.macro);
        ExpectReport(Pelloc(dir, {"/iM"}), c.report);
    }
}

// The switch /n writes a character below the blank as {\4}, in the listing and in the names alike.
// /s# sets the character shown for a blank, and /s with nothing after it gives a real blank. A
// dash works like a slash, capital switch letters like small ones, and \35 is the decimal code of
// #.
TEST(PellocReport, SpaceCharacterAndLowAsciiSwitches) {
    struct SwitchCase {
        std::vector<std::string> switches;
        std::string line1, line2, global;
    };
    const SwitchCase kCases[] = {
        {{"/n", "/s#"}, "{ASSIGN}a{\\4}b~", "{\\1}#{\\\\2,5}\xA8#", "A{\\4}B"},
        {{"/s"}, "{ASSIGN}a\x04" "b~", "\x01 {\\\\2,5}\xA8 ", "A\x04" "B"},
        {{"-S\\35", "-N"}, "{ASSIGN}a{\\4}b~", "{\\1}#{\\\\2,5}\xA8#", "A{\\4}B"},
    };
    // 0x0501 is PC character 4, 0x0507 PC character 1; (2,5) has no PC character, and
    // neither has plain character 0x80.
    Words body = {kAssign, 'a', 0x0501, 'b', T, NL, 0x0507, 0x0020, 0x0205, 0x0080, 0x0020};
    for (const SwitchCase& c : kCases) {
        TempDir dir;
        // The name fills 21 columns and its line number six, as in every name list, so the padding
        // depends on how long the name has become under the switches.
        std::string global = c.global + std::string(21 - c.global.size(), ' ') + "     1";
        ExpectReport(ListMacro(dir, body, c.switches), Header() + Lines({
            "     1: " + c.line1,
            "     2: " + c.line2,
            "",
            "Macro Commands and Keys",
            "",
            "{ASSIGN}                  1",
            "",
            "Global Variables",
            "",
            global,
        }));
    }
}

// Under /u the report is the code page 437 report in UTF-8 (its lines end in LF either
// way), over more blocks than the writer holds at once.
TEST(PellocReport, Utf8ReportIsTheCodePageReportInUtf8) {
    TempDir dir;
    Words body;
    // 0x0129 is PC character 0x82 (e acute), 0x0126 0x80, 0x030A the frame corner 0xDA.
    for (int i = 0; i < 4000; ++i) body.insert(body.end(), {kAssign, 'v', 0x0129, T, 0x0126, T, 0x0020, 0x030A, NL});
    // In a description an extended character stands between two 0xC0 bytes, low byte first: 0x29
    // 0x01 is 0x0129, the same e acute as in the body.
    dir.Write("M.WPM", MacroBuilder().Description("Caf\xC0\x29\x01\xC0").Words(body).Bytes());
    ProgramResult plain = Pelloc(dir, {"/iM"});
    ProgramResult utf8 = Pelloc(dir, {"/iM", "/u"});
    ASSERT_EQ(plain.status, 0);
    // Without more than two buffers of text, and without a character above ASCII, the comparison
    // below could succeed while conversion across a buffer's end was never tried.
    ASSERT_GT(plain.out.size(), 2 * xref::ReportWriter::kBufferSize);
    ASSERT_NE(plain.out.find("\x82"), std::string::npos);
    EXPECT_EQ(utf8.status, 0);
    EXPECT_EQ(utf8.err, Banner());
    // The expected text is made from the plain run, so this checks that the two reports agree; the
    // other tests compare the wording itself.
    EXPECT_EQ(utf8.out, Cp437ToUtf8(plain.out));
}

TEST(PellocReport, HeaderShowsTheNameUpperCasedWithoutItsDirectory) {
    struct HeaderCase {
        std::string onDisk, argument, fileLine;
        std::string macro;
        std::string descriptionLines;
    };
    // WPM is added just when the argument has no extension. The file is found although its case
    // differs from the argument, and a backslash separates directories like a slash: /isub\LOOP
    // opens sub/Loop.wpm.
    const HeaderCase kCases[] = {
        {"loop.wpm", "/iloop", "LOOP.WPM", MacroBuilder().String(), "Description    Demo\n"},
        {"LOOP.MAC", "/iloop.mac", "LOOP.MAC", MacroBuilder().String(), "Description    Demo\n"},
        {"sub/Loop.wpm", "/isub/loop", "LOOP.WPM", MacroBuilder().String(), "Description    Demo\n"},
        {"sub/Loop.wpm", "/isub\\LOOP", "LOOP.WPM", MacroBuilder().String(), "Description    Demo\n"},
        // A length field of 0 or 1 means no description: no line, the empty lines stay.
        {"m.wpm", "/im", "M.WPM", MacroBuilder().DescriptionPacket(1, 56).String(), ""},
        {"m.wpm", "/im", "M.WPM", MacroBuilder().DescriptionPacket(0, 56).String(), ""},
        // Extended characters of the description are shown as PC characters.
        {"m.wpm", "/im", "M.WPM", MacroBuilder().Description("Caf\xC0\x29\x01\xC0").String(),
         "Description    Caf\x82\n"},
    };
    for (const HeaderCase& c : kCases) {
        SCOPED_TRACE(c.argument);
        TempDir dir;
        ::mkdir((dir / "sub").c_str(), 0755);
        dir.Write(c.onDisk, c.macro);
        // The header is put together here because Header() always has a description line, and two
        // of the cases must have none.
        ExpectReport(Pelloc(dir, {c.argument}), "File           " + c.fileLine + "\n" + c.descriptionLines + "\n\n");
    }
}

// Of two files whose names differ only in case, the one named is listed.
TEST(PellocRun, TheMacroIsOpenedUnderTheNameAsTyped) {
    // The header is upper-cased and reads A.WPM in both runs, so the body alone shows which file
    // was opened. An exact match therefore has to be tried before a search that ignores case.
    TempDir dir;
    dir.Write("a.wpm", MacroBuilder().Words({'l', 'o', 'w'}).Bytes());
    dir.Write("A.WPM", MacroBuilder().Words({'U', 'P'}).Bytes());
    ExpectReport(Pelloc(dir, {"/ia.wpm"}), Header("A.WPM") + Lines({"     1: low"}));
    ExpectReport(Pelloc(dir, {"/iA"}), Header("A.WPM") + Lines({"     1: UP"}));
}

TEST(PellocRun, FailuresEndWithTheirMessageAndStatusOne) {
    struct FailureCase {
        std::vector<std::string> args;
        std::string message;
        // The program opens and checks the macro, writes the header, and then reads the name
        // table. Errors of the table, or of its match with the macro, thus leave a header on
        // standard output, and earlier ones leave it empty.
        bool headerWritten = false;
    };
    const FailureCase kCases[] = {
        {{"xcfoo"}, "Error in command line or CFG file: xcfoo"},
        {{"/iM", "/q"}, "Error in command line or CFG file: /q"},
        {{"/iM", "/o"}, "Error in command line or CFG file: /o"},
        {{"/iM", "/s\\300"}, "Error in command line or CFG file: /s\\300"},
        {{"/iM", "/sab"}, "Error in command line or CFG file: /sab"},
        {{"/n"}, "No Input Name specified"},
        {{"/mx"}, "No Input Name specified"},
        {{"/iM", "/c"}, "No MRS or MRQ Name specified"},
        {{"/iM", "/a", "/c"}, "No MRS or MRQ Name specified"},
        {{"/imissing"}, "Cannot find or open MISSING.WPM\n  (No such file or directory)"},
        {{"/idir"}, "Cannot find or open DIR.WPM\n  (Is a directory)"},
        {{"/itext"}, "Input file (TEXT.WPM) is not a macro"},
        {{"/ishort"}, "Input file (SHORT.WPM) is not a macro"},
        {{"/idoc"}, "Input file (DOC.WPM) is not a macro"},
        {{"/icrypt"}, "Input file (CRYPT.WPM) is password-protected: save it without a password first"},
        {{"/inoindex"}, "Error reading NOINDEX.WPM"},
        // From here on the header is on standard output already.
        {{"/iM", "/mnothere"}, "Error reading NOTHERE.MRS\n  (No such file or directory)", true},
        {{"/iM", "/anothere"}, "Error reading NOTHERE.MRQ\n  (No such file or directory)", true},
        {{"/iM", "/mM.WPM"}, "M.WPM is not an MRS file", true},
        {{"/iwp50"}, "MRS file and Macro do not match.  Check programs and versions", true},
        {{"/iminor2"}, "MRS file and Macro do not match.  Check programs and versions", true},
    };
    for (const FailureCase& c : kCases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        dir.Write("M.WPM", MacroBuilder().Words({'x'}).Bytes());
        ::mkdir((dir / "dir.wpm").c_str(), 0755);
        dir.Write("text.wpm", "plain text, long enough for a prefix");
        // Cut to 15 bytes, the file is too short to be recognised as a macro. The one cut to 55
        // bytes further down passes that check and fails later, with a read error.
        dir.Write("short.wpm", MacroBuilder().String().substr(0, 15));
        dir.Write("doc.wpm", MacroBuilder().FileType(10).Bytes());
        dir.Write("crypt.wpm", MacroBuilder().EncryptionKey(0x0C0D).Words({'x'}).Bytes());
        dir.Write("noindex.wpm", MacroBuilder().String().substr(0, 55));
        dir.Write("wp50.wpm", MacroBuilder().Product(1, 0, 0).Bytes());
        dir.Write("minor2.wpm", MacroBuilder().Product(1, 1, 2).Bytes());
        ProgramResult r = Pelloc(dir, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, Banner() + c.message + "\n");
        // The macro's name is what follows the two characters of the switch, so /iwp50 gives
        // WP50.WPM. The result matters just for cases with a header; for an argument such as xcfoo
        // it is not used.
        std::string name = c.args[0] == "/iM" ? "M.WPM" : c.args[0].substr(2) + ".WPM";
        for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(r.out, c.headerWritten ? Header(name) : "");
    }
}

// A macro of a lower minor version than the table is listed; a read-only macro too.
TEST(PellocRun, ListsOlderMinorVersionsAndReadOnlyMacros) {
    TempDir dir;
    dir.OpenToAll();
    // The table has minor version 3 and the macro 2, which is accepted. The opposite order, a
    // macro newer than its table, is among the failures above.
    dir.Write("NAMES.MRS", MrsBuilder().Product(1, 1, 3).Keys80({"Home"}).Bytes());
    dir.Write("M.WPM", MacroBuilder().Product(1, 1, 2).Words({0x8000}).Bytes());
    ::chmod((dir / "M.WPM").c_str(), 0444);
    RunOptions options;
    // Root may write to a file of mode 0444, so the program has to run as an ordinary user to show
    // that it opens the macro for reading alone. OpenToAll lets that user into the scratch
    // directory.
    options.unprivileged = true;
    ExpectReport(Pelloc(dir, {"/iM", "/mnames"}, options),
                 Header() + Lines({"     1: {Home}", "", "Macro Commands and Keys", "", "{HOME}                    1"}));
}

// PELLOC.CFG's lines (blanks around them and blank lines are nothing) come first, the
// command line wins, and an MRQ file named anywhere wins over any MRS file. An /a
// without a name names no file: the MRS file is read.
TEST(PellocRun, ConfigurationFileUnderTheCommandLine) {
    TempDir dir;
    // The three tables name the same key 0x8000 Alpha, Beta and Gamma, so the name in the listing
    // tells which table was read. The blank that follows the key in the macro shows which space
    // character was in force.
    dir.Write("ONE.MRS", MrsBuilder().Keys80({"Alpha"}).Bytes());
    dir.Write("TWO.MRS", MrsBuilder().Keys80({"Beta"}).Bytes());
    dir.Write("Q.MRQ", MrqBuilder().Version(111).Counts(0, 1).Record("Gamma", 0x8000).Bytes());
    dir.Write("M.WPM", MacroBuilder().Words({0x8000, 0x0020}).Bytes());
    // The last line names a configuration file that does not exist. The run must still succeed,
    // because a /c inside a configuration file is ignored.
    dir.Write("plain.cfg", "  /mone  \r\n\r\n   \r\n/cignored.cfg\r\n");
    dir.Write("mrq.cfg", "/aq\n");
    dir.Write("space.cfg", "/mone\n/s#\n");
    dir.Write("utf8.cfg", "/mone\n /u \n");
    struct ConfigCase {
        std::vector<std::string> args;
        std::string line;
    };
    // A bare /s on the command line still overrides the # of space.cfg and brings back a real
    // blank. In the last case the dot 0xFA comes out as 0xC2 0xB7, its UTF-8 form, because /u may
    // stand in the file too.
    const ConfigCase kCases[] = {
        {{"/cplain.cfg", "/iM"}, "{Alpha}\xFA"},
        {{"/cplain.cfg", "/iM", "/mtwo"}, "{Beta}\xFA"},
        {{"/cplain.cfg", "/iM", "/aq"}, "{Gamma}\xFA"},
        {{"/cmrq.cfg", "/iM", "/mtwo"}, "{Gamma}\xFA"},
        {{"/cplain.cfg", "/iM", "/a"}, "{Alpha}\xFA"},
        {{"/cspace.cfg", "/iM"}, "{Alpha}#"},
        {{"/cspace.cfg", "/iM", "/s"}, "{Alpha} "},
        {{"-Cspace.cfg", "-iM", "-S\\43"}, "{Alpha}+"},
        {{"/cutf8.cfg", "/iM"}, "{Alpha}\xC2\xB7"},
    };
    for (const ConfigCase& c : kCases) {
        SCOPED_TRACE(c.line);
        ProgramResult r = Pelloc(dir, c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, Banner());
        // The comparison stops after the first listed line: the header, the 8 characters of "
        // 1: ", the text and its line feed. The name list that follows is left out.
        EXPECT_EQ(r.out.substr(0, Header().size() + 8 + c.line.size() + 1), Header() + "     1: " + c.line + "\n");
    }
}

// A report that cannot be written is no success: the system's error and its number.
TEST(PellocRun, AReportThatCannotBeWrittenIsARuntimeError) {
    TempDir dir;
    dir.Write("M.WPM", MacroBuilder().Words({kHome}).Bytes());
    RunOptions options;
    options.workingDirectory = dir.Path();
    // A shell is needed for the redirection to /dev/full, where each write fails for lack of
    // space. The program's path comes in as $0, and exec puts it in the shell's place, so the
    // status is the program's own.
    ProgramResult r = RunProgram("/bin/sh", {"-c", "exec \"$0\" /iM > /dev/full", ProgramFile("pelloc")}, options);
    // The status is the system's error number, 28 for a full device, unlike the 1 of the failures
    // above.
    EXPECT_EQ(r.status, 28);
    EXPECT_EQ(r.err, Banner() + "Runtime error 28: No space left on device\n");
}

// Names that do not fit in memory end the run with the lister's own message, after the
// header (run under an address-space limit, which AddressSanitizer cannot work under).
TEST(PellocRun, NamesBeyondTheMemoryGiveInsufficientMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit does not work under AddressSanitizer";
#else
    TempDir dir;
    Words body;
    for (unsigned i = 0; i < 600000; ++i) {
        body.push_back(kAssign);
        // The name is i in base 26 with the lowest digit first, so no two names are equal: 0 gives
        // "a", 1 gives "b" and 26 gives "ab". The test for kAssign makes the loop run once for 0,
        // which would otherwise have an empty name.
        for (unsigned n = i; n > 0 || body.back() == kAssign; n /= 26) body.push_back(static_cast<std::uint16_t>('a' + n % 26));
        body.push_back(T);
    }
    dir.Write("M.WPM", MacroBuilder().Words(body).Bytes());
    RunOptions options;
    options.workingDirectory = dir.Path();
    // The limit of 40,000,000 bytes of address space is set for the lister alone and leaves the
    // test program as it is.
    ProgramResult r = RunProgram("/usr/bin/prlimit", {"--as=40000000", ProgramFile("pelloc"), "/iM"}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, Banner() + "Insufficient Memory\n");
    // The header is written before the names are collected, so it must be there; what may follow
    // it is not compared.
    EXPECT_EQ(r.out.substr(0, Header().size()), Header());
#endif
}

// The whole body is listed, however long: more than 65518 bytes and more than 65535
// lines, numbers wider than six columns written whole, and a case list whose label's
// tilde ends the reader's first chunk is closed by the tilde at the start of the next.
TEST(PellocReport, ALongBodyIsListedToItsEnd) {
    TempDir dir;
    const std::size_t chunkWords = xref::kListingChunkBytes / 2;
    // These 6 words, the chunkWords - 7 letters x and one tilde make exactly chunkWords words. The
    // x run is the label for value v, so its closing tilde is the last word of the chunk. If the
    // chunk size changes, the body follows it.
    Words body = {kHome, kCase, 'e', T, 'v', T};
    body.insert(body.end(), chunkWords - 7, 'x');
    body.push_back(T);   // the last word of the reader's first chunk
    body.insert(body.end(), {NL, TAB, kComment, 'c', T, NL, T, 'y', T, NL});
    for (int i = 0; i < 1000000; ++i) body.insert(body.end(), {'a', NL});
    body.insert(body.end(), {kAssign, 'l', 'a', 's', 't', T, kHome});
    ProgramResult r = ListMacro(dir, body);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, Banner());
    EXPECT_NE(r.out.find("\n     3: ~y~\n     4: a\n"), std::string::npos);
    // A 16-bit line counter would start again at 0 after 65535.
    EXPECT_NE(r.out.find("\n 65535: a\n 65536: a\n 65537: a\n"), std::string::npos);
    std::string tail = Lines({
        "999999: a",
        "1000000: a",
        "1000001: a",
        "1000002: a",
        "1000003: a",
        "1000004: {ASSIGN}last~{Home}",
        "",
        "Macro Commands and Keys",
        "",
        "{;}                       2",
        "{ASSIGN}             1000004",
        "{CASE}                    1",
        "{HOME}                    11000004",
        "",
        "Global Variables",
        "",
        "LAST                 1000004",
        "",
        "Labels",
        "",
        "XXXXXXXXXXXXXXXXXXXX      1",
    });
    // Were the report shorter than the tail, the subtraction below would wrap round and substr
    // would throw, so the test must stop here.
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

}  // namespace
}  // namespace quillkit::testing

/*
 * Runs the built glimmar program as a child process and compares its exit status, standard output
 * and standard error with exact expected text. Each test fills a fresh temporary directory with
 * macros built in memory, runs the program there through Glimmar() or OnTerminal(), and passes the
 * output through Report() so that the directory's changing path becomes "DIR". The hits belong on
 * standard output, while the banner, "DONE" and the error messages belong on standard error, so
 * the two streams are checked separately. Glimmar() captures standard output, which the program
 * treats as redirected; OnTerminal() gives it a pseudo-terminal, where it adds a heading and
 * labels.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/macro_builder.h"
#include "support/name_file_builder.h"
#include "support/test_files.h"

namespace quillkit::testing {
namespace {

std::string Banner() { return ToolBanner("Glimmar Version 1.1"); }

// The whole of standard error after a run that ended well, whether or not anything was found. A
// run that stops on an error prints the banner and its message without "DONE", so comparing with
// this also rules out an error.
const std::string kDone = Banner() + "DONE\n";

const char* const kUsage =
    "Usage: Glimmar FindText  MacFileSpec [/mmrsfile] [/aaltfile] [/C] [/F]\n"
    "\n"
    "          FindText: string to find. If it has blanks, enclose in\n"
    "           quotes.  If it has \", enclose in '.  If it has ',\n"
    "           enclose in \". No more than 127 characters.\n"
    "          MacFileSpec: file spec (with drive, path, wildcards if\n"
    "           needed) of macros to search.  Ext defaults to .wpm\n"
    "          /mMRSfile  -- use if FindText has {} symbols. Def. ext. .mrs)\n"
    "          /aAltfile -- alternative to MRSfile, see docs\n"
    "             /a or /m may be in configuration file.  See docs.\n"
    "          /C : case insensitive search (always case sensitive if\n"
    "               Findtext has {} macro symbols)\n"
    "          /F : include in redirected output whether hit is in description\n"
    "               or in body\n"
    "            Only first 60000 bytes of macro searched\n";

// The directory as the program sees it (its full names are built from the real path).
std::string RealPath(const TempDir& dir) { return std::filesystem::canonical(dir.Path()).string(); }

// Standard output with the directory's path written as "DIR", so reports compare whole.
std::string Report(const ProgramResult& r, const TempDir& dir) {
    // Each pass searches again from the start of the string. The loop ends because the replacement
    // "DIR" cannot contain the absolute path, so every pass leaves one occurrence fewer.
    std::string out = r.out;
    const std::string path = RealPath(dir);
    for (std::size_t at; (at = out.find(path)) != std::string::npos;) out.replace(at, path.size(), "DIR");
    return out;
}

// The working directory in the options is always overwritten, so callers set only the environment
// or the privileges. The last parameter lets a test run a ProgramCopy instead of the built
// program.
ProgramResult Glimmar(const TempDir& dir, const std::vector<std::string>& args, RunOptions options = {},
                      const std::string& program = ProgramFile("glimmar")) {
    options.workingDirectory = dir.Path();
    return RunProgram(program, args, options);
}

std::vector<std::uint16_t> TextWords(const std::string& text) {
    std::vector<std::uint16_t> words;
    // The loop variable is unsigned so that bytes above 0x7F keep their value: 0x82 becomes the
    // word 0x0082, where a signed char would be extended to 0xFF82.
    for (unsigned char c : text) words.push_back(c);
    return words;
}

// A directory of macros: the text "hello" in the body, the description, both or
// neither, and entries that are passed over silently.
void MakeMacros(const TempDir& dir) {
    dir.Write("body.wpm", MacroBuilder().Description("a greeting").Words(TextWords("say hello")).Bytes());
    dir.Write("Desc.WPM", MacroBuilder().Description("hello world").Words(TextWords("nothing")).Bytes());
    dir.Write("both.wpm", MacroBuilder().Description("hello").Words(TextWords("hello")).Bytes());
    dir.Write("none.wpm", MacroBuilder().Description("quiet").Words(TextWords("quiet")).Bytes());
    // Another file type, with text after the body. Although the description is empty, the /F
    // report expects this file under both "in desc" and "in body".
    dir.Write("doc.wpm", MacroBuilder().FileType(3).Description("").Words(TextWords("hello")).Trailing("hello").Bytes());
    // A readable macro under another extension: "*.*" reaches it, but "*.wpm" and a bare "*" do
    // not, because .wpm is the default extension.
    dir.Write("other.txt", MacroBuilder().Words(TextWords("hello")).Bytes());
    // The length is given because the bytes are counted by hand: 4 for the signature and 5 for
    // "hello". The file starts like a macro but ends before a whole prefix, so its "hello" must
    // not be reported.
    dir.Write("short.wpm", std::string("\xFFWPChello", 9));
    dir.Write("plain.wpm", "hello, this is no macro at all, hello");
    // Saved with a password: whatever its bytes hold is cipher text.
    dir.Write("secret.wpm", MacroBuilder().EncryptionKey(0x2B11).Description("hello").Words(TextWords("hello")).Bytes());
    // A directory whose name fits "*.wpm". It must be neither searched nor reported as a problem.
    mkdir((dir / "hello.wpm").c_str(), 0755);
}

TEST(GlimmarCli, FewerThanTwoParametersShowTheUsageOnTheConsole) {
    TempDir dir;
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"hello"}}) {
        ProgramResult r = Glimmar(dir, args);
        EXPECT_EQ(r.status, 0);
        // The usage must stay out of standard output even when that is redirected, or it would end
        // up in the user's report file.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, Banner() + kUsage);
    }
}

// One run and its expected standard output, in the form Report() returns. The loops index args
// directly when they name a case, so each case needs at least as many arguments as its loop reads.
struct ReportCase {
    std::vector<std::string> args;
    const char* report;
};

TEST(GlimmarCli, RedirectedReportsPlainAndLabelled) {
    TempDir dir;
    MakeMacros(dir);
    // The expected order is by byte value, so "Desc.WPM" comes before "body.wpm" ('D' is 0x44, 'b'
    // is 0x62). Names match whatever their case, but are reported as the directory spells them:
    // "BOTH.wpm" gives "both.wpm". The "WPC" case hits macros whose texts lack those letters, so
    // the search also covers the signature at the start of the file. Without /F a file with two
    // hits is listed once; with it, once for each place.
    const ReportCase kCases[] = {
        {{"hello", "*.wpm"}, "DIR/Desc.WPM\nDIR/body.wpm\nDIR/both.wpm\nDIR/doc.wpm\n"},
        {{"hello", "*.*", "/F"},
         "in desc:  DIR/Desc.WPM\nin body:  DIR/body.wpm\nin desc:  DIR/both.wpm\nin body:  DIR/both.wpm\n"
         "in desc:  DIR/doc.wpm\nin body:  DIR/doc.wpm\nin body:  DIR/other.txt\n"},
        {{"hello", "both", "-f"}, "in desc:  DIR/both.wpm\nin body:  DIR/both.wpm\n"},
        {{"HELLO", "*.wpm", "/C"}, "DIR/Desc.WPM\nDIR/body.wpm\nDIR/both.wpm\nDIR/doc.wpm\n"},
        {{"HELLO", "*.wpm"}, ""},
        {{"say hello", "*"}, "DIR/body.wpm\n"},
        {{"WPC", "?o*"}, "DIR/body.wpm\nDIR/both.wpm\nDIR/doc.wpm\nDIR/none.wpm\n"},
        {{"hello", "BOTH.wpm"}, "DIR/both.wpm\n"},
        {{"hello", ".\\BOTH"}, "DIR/both.wpm\n"},
        {{"", "*.wpm"}, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        ProgramResult r = Glimmar(dir, c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(Report(r, dir), c.report);
        EXPECT_EQ(r.err, kDone);
    }
}

// Makes one shell word of any text. A single quote cannot stand inside single quotes, so each one
// closes the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& s) {
    std::string quoted = "'";
    for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs the program with standard output on a pseudo-terminal (under script) and its
// console on standard error, as a user at a terminal sees it.
ProgramResult OnTerminal(const TempDir& dir, const std::vector<std::string>& args) {
    // The command passes through two shells, the outer /bin/sh and the one script starts, so it is
    // quoted twice: each argument here, then the whole command as the single argument of -c.
    std::string command = ShellQuoted(ProgramFile("glimmar"));
    for (const auto& a : args) command += " " + ShellQuoted(a);
    // Descriptor 3 is a copy of the outer shell's standard error, made before script starts.
    // Sending the program's standard error there keeps the banner and "DONE" off the
    // pseudo-terminal, so they arrive in r.err and not mixed into r.out.
    command += " 2>&3";
    RunOptions options;
    options.workingDirectory = dir.Path();
    // With -e script returns the exit status of the program it ran, -q drops its own start and end
    // messages, and /dev/null takes the transcript it would otherwise save.
    ProgramResult r = RunProgram("/bin/sh", {"-c", "exec 3>&2; exec script -qec " + ShellQuoted(command) + " /dev/null"},
                                 options);
    // The terminal driver turns each "\n" into "\r\n"; this undoes it so that the expected text
    // can be written as for a redirected run.
    for (std::size_t at; (at = r.out.find("\r\n")) != std::string::npos;) r.out.replace(at, 2, "\n");
    return r;
}

// No /F is given here, yet the labels appear: on a terminal they are the default, whereas a
// redirected report has them only on request.
TEST(GlimmarCli, OnATerminalTheHeadingAndLabelsComeFirst) {
    TempDir dir;
    MakeMacros(dir);
    ProgramResult r = OnTerminal(dir, {"hello", "b*"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Report(r, dir),
              "FindText found in following files:\n\nin body:  DIR/body.wpm\nin desc:  DIR/both.wpm\n"
              "in body:  DIR/both.wpm\n");
    EXPECT_EQ(r.err, kDone);
}

TEST(GlimmarCli, BraceNamesWhateverTheirCaseWithTheShippedTable) {
    TempDir dir;
    dir.Write("assign.wpm", MacroBuilder().Description("{ASSIGN}").Words({0xFC01, '1', '~', 'x', '~'}).Bytes());
    // The words that "AbC{home}{var 1}" has to become: three letters, then one word for each name
    // in braces. The mixed case of the letters lets the later cases tell a case-sensitive search
    // from an insensitive one.
    dir.Write("home.wpm", MacroBuilder().Words({'A', 'b', 'C', 0x8008, 0xFF01}).Bytes());
    const ReportCase kCases[] = {
        {{"{assign}1~", "*", "/F"}, "in body:  DIR/assign.wpm\n"},
        {{"{ASSIGN}", "*", "/C"}, "DIR/assign.wpm\n"},
        {{"AbC{home}{var 1}", "*"}, "DIR/home.wpm\n"},
        // A brace token makes the search case-sensitive.
        {{"ABC{Home}", "*", "/C"}, ""},
        {{"abc", "*", "/C"}, "DIR/home.wpm\n"},
        // Seventeen characters before the "}": text, no symbol, the table still loaded.
        {{"{abcdefghijklmnopq}", "*"}, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.args[0]);
        ProgramResult r = Glimmar(dir, c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(Report(r, dir), c.report);
        EXPECT_EQ(r.err, kDone);
    }
}

TEST(GlimmarCli, AnUnrecognisedNameIsWarnedAboutAndSearchedAsText) {
    TempDir dir;
    dir.Write("text.wpm", MacroBuilder().Description("{Nosuch}").Words(TextWords("a{Nosuch}")).Bytes());
    ProgramResult r = Glimmar(dir, {"{Nosuch}", "*"});
    // The warning goes to standard output, ahead of the hits, so a redirected report contains it.
    EXPECT_EQ(Report(r, dir), "Warning: {Nosuch} not recognized. Treating as text\nDIR/text.wpm\n");
    EXPECT_EQ(r.err, kDone);

    // The macro holds "{Nosuch}", and /c alone would let "{NOSUCH}" match it. No hit is expected,
    // so braces keep the search case-sensitive even when the name is only text. The heading is
    // printed although nothing follows it.
    r = OnTerminal(dir, {"{NOSUCH}", "*", "/c"});
    EXPECT_EQ(Report(r, dir),
              "Warning: {NOSUCH} not recognized. Treating as text\nFindText found in following files:\n\n");
}

TEST(GlimmarCli, OfMrsAndMrqTheLastSwitchDecides) {
    TempDir dir;
    // The same name stands for different words in the two tables.
    dir.Write("WP.MRS", MrsBuilder().Commands({"INVALID", "FIND"}).Bytes());
    // The MRS table gives FIND the word 0xFC01 from its place in the list, while this record gives
    // it 0xFC02. Each macro below holds just one of the two words, so the file reported shows
    // which table was used.
    dir.Write("NAMES.MRQ", MrqBuilder().Counts(3, 0).Record("FIND", 0xFC02).Bytes());
    dir.Write("mrs.wpm", MacroBuilder().Words({0xFC01}).Bytes());
    dir.Write("mrq.wpm", MacroBuilder().Words({0xFC02}).Bytes());
    const ReportCase kCases[] = {
        {{"{find}", "*", "/aNAMES", "/mWP"}, "DIR/mrs.wpm\n"},
        {{"{find}", "*", "/mWP", "-aNAMES"}, "DIR/mrq.wpm\n"},
        {{"{find}", "*", "/mwp.mrs"}, "DIR/mrs.wpm\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.args[2]);
        ProgramResult r = Glimmar(dir, c.args);
        EXPECT_EQ(Report(r, dir), c.report);
        EXPECT_EQ(r.err, kDone);
    }
    // Only WP.MRS exists. The /a switch adds its own extension and does not fall back to the other
    // kind of table.
    ProgramResult r = Glimmar(dir, {"{find}", "*", "/aWP"});
    EXPECT_EQ(r.err, Banner() + "Error reading WP.mrq\n  (No such file or directory)\n");
    EXPECT_EQ(r.status, 1);
    // An extension that is given is kept, and the table is then judged by its contents.
    r = Glimmar(dir, {"{find}", "*", "/mNAMES.MRQ"});
    EXPECT_EQ(r.err, Banner() + "NAMES.MRQ is not an MRS file\n");
    EXPECT_EQ(r.status, 1);
}

// A copy of the program in a directory of its own, beside a configuration file of the
// test's making.
struct ProgramCopy {
    // Must stay declared before program, whose initialiser uses it; members are initialised in the
    // order of their declaration.
    TempDir home;
    std::string program = home / "glimmar";
    explicit ProgramCopy(const std::string& config) {
        std::filesystem::copy_file(ProgramFile("glimmar"), program);
        // An empty argument means that no configuration file is written at all, which is what the
        // "No MRS file specified" case needs.
        if (!config.empty()) home.Write("GLIMMAR.CFG", config);
    }
};

TEST(GlimmarCli, TheConfigurationFileIsReadOnlyForBracesWithoutATableNamed) {
    TempDir dir;
    dir.Write("WP.MRS", MrsBuilder().Commands({"INVALID", "FIND"}).Bytes());
    dir.Write("a.wpm", MacroBuilder().Description("find").Words({0xFC01}).Bytes());
    // An absolute path, because the program copy and its configuration file lie in a different
    // directory from the table. The extension is left off for the program to add.
    const std::string table = RealPath(dir) + "/WP";
    {
        // The bad line would end any run that reads the file.
        ProgramCopy copy("/Q\n");
        // Neither of these two runs may open the file: the first has no braces to look up, and the
        // second names its table on the command line. Both would otherwise stop on "/Q".
        EXPECT_EQ(Glimmar(dir, {"find", "*"}, {}, copy.program).err, kDone);
        EXPECT_EQ(Glimmar(dir, {"{find}", "*", "/m" + table}, {}, copy.program).err, kDone);
        ProgramResult r = Glimmar(dir, {"{find}", "*"}, {}, copy.program);
        EXPECT_EQ(r.err, Banner() + "Error in configuration file\n");
        EXPECT_EQ(r.status, 1);
    }
    {
        // Blank, short and foreign lines are skipped; /F labels only when the file is read.
        ProgramCopy copy("\r\n  \t\n/\nmfoo\n  -f  \r\n /m" + table + " \r\n");
        // The label can only come from the "-f" line, as the command line has no /F. The second
        // run has no braces, so the file is not read and its hit, in the description "find", stays
        // unlabelled.
        EXPECT_EQ(Report(Glimmar(dir, {"{find}", "*"}, {}, copy.program), dir), "in body:  DIR/a.wpm\n");
        EXPECT_EQ(Report(Glimmar(dir, {"find", "*"}, {}, copy.program), dir), "DIR/a.wpm\n");
    }
    {
        ProgramCopy copy("");
        ProgramResult r = Glimmar(dir, {"{find}", "*"}, {}, copy.program);
        EXPECT_EQ(r.err, Banner() + "No MRS file specified\n");
        EXPECT_EQ(r.status, 1);
        // A single opening brace is enough to demand a table, even though no name is ever
        // completed.
        EXPECT_EQ(Glimmar(dir, {"a{", "*"}, {}, copy.program).err, Banner() + "No MRS file specified\n");
    }
}

TEST(GlimmarCli, OnlyTheFirst60000BytesAreSearched) {
    TempDir dir;
    // The body starts at a known offset; the filler puts "needle" right at the limit.
    auto macroWithNeedleEndingAt = [](std::size_t end) {
        std::string bytes = MacroBuilder().Description("x").String();
        std::string needle = WordBytes(TextWords("needle"));
        // The value of end is the offset just past the needle: with 60000 its last byte is at
        // offset 59999, the last one searched, and with 60001 it is one byte too far. It must be
        // at least the size of the macro and needle together, or the unsigned subtraction wraps to
        // a huge length. The bytes after the needle make both files run on past the limit.
        bytes += std::string(end - needle.size() - bytes.size(), '\0') + needle + std::string(100, '\0');
        return bytes;
    };
    dir.Write("inside.wpm", macroWithNeedleEndingAt(60000));
    dir.Write("beyond.wpm", macroWithNeedleEndingAt(60001));
    ProgramResult r = Glimmar(dir, {"needle", "*"});
    EXPECT_EQ(Report(r, dir), "DIR/inside.wpm\n");
}

TEST(GlimmarCli, AReadOnlyMacroIsSearched) {
    TempDir dir;
    dir.OpenToAll();
    dir.Write("locked.wpm", MacroBuilder().Words(TextWords("hello")).Bytes());
    chmod((dir / "locked.wpm").c_str(), 0444);
    RunOptions options;
    // Root may write to a file whatever its mode, so only a run without privileges shows that
    // searching does not ask for write access.
    options.unprivileged = true;
    ProgramResult r = Glimmar(dir, {"hello", "*"}, options);
    EXPECT_EQ(Report(r, dir), "DIR/locked.wpm\n");
    EXPECT_EQ(r.err, kDone);
}

TEST(GlimmarCli, AMissingDirectoryIsAProblemAndNoMatchIsNot) {
    TempDir dir;
    MakeMacros(dir);
    ProgramResult r = Glimmar(dir, {"hello", "nowhere/*.wpm"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, Banner() + "Some kind of problem with the files\n");
    // A plain name that does not exist is a problem as well; a pattern without a match is not.
    r = Glimmar(dir, {"hello", "missing"});
    EXPECT_EQ(r.err, Banner() + "Some kind of problem with the files\n");
    r = Glimmar(dir, {"hello", "*.doc"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kDone);
}

TEST(GlimmarCli, NamesTheShellExpandedAreSearchedOneAfterAnother) {
    TempDir dir;
    MakeMacros(dir);
    // This starts with "/", as a switch does, and must still be taken as a file because it names
    // one.
    const std::string absolute = RealPath(dir) + "/body.wpm";
    // As bash hands over "glimmar hello *.wpm /F" and an absolute path that looks like a switch.
    ProgramResult r = Glimmar(dir, {"hello", "both.wpm", "none.wpm", "/F", "hello.wpm", absolute, "Desc.WPM"});
    EXPECT_EQ(r.status, 0);
    // The names are searched in the order given, not sorted, and /F also labels both.wpm, which
    // stands before it. The directory hello.wpm and the macro without a hit are passed over.
    EXPECT_EQ(Report(r, dir),
              "in desc:  DIR/both.wpm\nin body:  DIR/both.wpm\nin body:  DIR/body.wpm\nin desc:  DIR/Desc.WPM\n");
    EXPECT_EQ(r.err, kDone);
}

TEST(GlimmarCli, CommandLineErrors) {
    TempDir dir;
    MakeMacros(dir);
    // An extra parameter that names an existing file is searched, as the test above shows. This
    // file must therefore exist for the "-" case to prove that a lone switch character is refused
    // for what it is, not for naming nothing.
    dir.Write("-", "");
    const std::pair<std::vector<std::string>, const char*> kCases[] = {
        {{"hello", "*", "/X"}, "Command line error"},
        {{"hello", "*", "stray"}, "Command line error"},
        // A lone switch character has no letter, though "/" names the root directory
        // and "-" a file of the directory searched.
        {{"hello", "*", "-"}, "Command line error"},
        {{"hello", "*", "/"}, "Command line error"},
        {{"hello", "both.wpm", "/", "none.wpm"}, "Command line error"},
        {{"hello", ""}, "Command line error"},
        {{std::string(128, 'x'), "*"}, "FindText holds more than 127 characters"},
        {{"{VAR x}", "*"}, "Error involving Var, Alt, or Key Macro"},
        {{"{ALT xy}", "*"}, "Too many characters after Alt, Ctrl, or the like"},
        {{"{VAR 300}", "*"}, "Var, Alt, or Key Macro number above 255: {VAR 300}"},
    };
    for (const auto& [args, message] : kCases) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        ProgramResult r = Glimmar(dir, args);
        EXPECT_EQ(r.status, 1);
        // The error is found before anything is reported, so a redirected report stays empty.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, Banner() + message + "\n");
    }
    // The longest text allowed; the case with 128 characters above is the first one refused.
    EXPECT_EQ(Glimmar(dir, {std::string(127, 'x'), "*"}).err, kDone);
}

TEST(GlimmarCli, FindTextTypedInUtf8BecomesCodePage437) {
    TempDir dir;
    // é is 0x82 in code page 437, the WordPerfect character (1,41) in a body.
    dir.Write("accent.wpm", MacroBuilder().Description("caf\x82").Words({'c', 'a', 'f', 0x0129}).Bytes());
    RunOptions utf8;
    // LC_ALL overrides the other locale variables, so the result does not depend on the locale the
    // tests are started in.
    utf8.env["LC_ALL"] = "C.UTF-8";
    EXPECT_EQ(Report(Glimmar(dir, {"caf\xc3\xa9", "*", "/F"}, utf8), dir),
              "in desc:  DIR/accent.wpm\nin body:  DIR/accent.wpm\n");
    ProgramResult r = Glimmar(dir, {"snow \xe2\x98\x83", "*"}, utf8);
    EXPECT_EQ(r.status, 1);
    // The message repeats the character in the bytes the user typed, since it has no code page 437
    // form to show.
    EXPECT_EQ(r.err, Banner() + "FindText holds a character that code page 437 does not have: \xe2\x98\x83\n");
    // Outside a UTF-8 locale the bytes are code page 437 already.
    RunOptions plain;
    plain.env["LC_ALL"] = "C";
    EXPECT_EQ(Report(Glimmar(dir, {"caf\x82", "*", "/F"}, plain), dir),
              "in desc:  DIR/accent.wpm\nin body:  DIR/accent.wpm\n");
    // Here 0xC3 and 0xA9 count as two separate characters, which neither the description nor the
    // body holds.
    EXPECT_EQ(Report(Glimmar(dir, {"caf\xc3\xa9", "*"}, plain), dir), "");
}

}  // namespace
}  // namespace quillkit::testing

/*
 * Runs the real quellim program in a fresh temporary directory and compares its exit status, its
 * two output streams and the files it leaves, byte for byte. Macros are built from a list of name
 * and value pairs, and the expected file is built the same way with the new values put in, so a
 * stray change anywhere in the file fails the comparison. One form names a macro and rewrites it
 * in place; the other reads jobs from a command file, each with an input, an output and switches.
 * Tests of refusals also list the directory to show that nothing extra was left behind.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/tool_frame.h"
#include "support/macro_builder.h"
#include "support/test_files.h"

namespace quillkit::testing {
namespace {

// Stored low byte first, this word is the byte pair 01 FC, which is how MacroOf spells it inside
// the description.
constexpr std::uint16_t A = 0xFC01;   // {ASSIGN}

// Rendered through the same ShowBanner the common code offers, so the expected text follows its
// layout. The banner is on standard output even in runs that end in an error, so most expectations
// start with it.
std::string Banner() {
    std::ostringstream out;
    ShowBanner(out, "Quellim Version 1.0", "2026");
    return out.str();
}

// Compared whole with standard error, so the spacing and the final line end count as much as the
// words.
const char* const kUsage =
    "Usage: Quellim MacName -0Arg [-1Arg ... -9Arg]\n"
    " OR:   Quellim @commandfile\n"
    "\n"
    "          MacName: Macro to modify, with path\n"
    "            Extension defaults to wpm\n"
    "          @commandfile: see docs\n"
    "          -nArg   : Arg is string to assign to VAR n,\n"
    "            where n is digit from 0 to 9\n"
    "          Applies only to first {ASSIGN}n~ statement\n"
    "          If Arg includes blank, enclose in quotes;\n"
    "          If Arg includes \", enclose in '\n"
    "          If Arg includes ', enclose in \"\n"
    "          Each Arg limited to 100 characters\n"
    "          Macro limited to 55000 bytes\n";

// The working directory is left unset here because Quellim fills it in before the run.
RunOptions WithEnv(const std::string& name, const std::string& value) {
    RunOptions options;
    options.env[name] = value;
    return options;
}

// Permission bits do not hold root back, so the tests of refused access need a run without root's
// rights even when the suite itself runs as root.
RunOptions Unprivileged() {
    RunOptions options;
    options.unprivileged = true;
    return options;
}

// The options come by value, so setting the directory changes only this copy, and a directory set
// by the caller is replaced. Relative names in the arguments are therefore looked up in the test's
// own directory.
ProgramResult Quellim(const TempDir& dir, const std::vector<std::string>& args, RunOptions options = {}) {
    options.workingDirectory = dir.Path();
    return RunProgram(ProgramFile("quellim"), args, options);
}

// A statement {ASSIGN}name~value~ as words.
std::vector<std::uint16_t> Statement(const std::string& name, const std::string& value) {
    // Statement("0", "a") gives the five words 0xFC01, '0', '~', 'a', '~'. The loops go through
    // unsigned char because a signed one would turn the byte 0x82 into the word 0xFF82 instead of
    // 0x0082.
    std::vector<std::uint16_t> words = {A};
    for (unsigned char c : name) words.push_back(c);
    words.push_back('~');
    for (unsigned char c : value) words.push_back(c);
    words.push_back('~');
    return words;
}

// A macro whose body holds the statements in order, ended by a zero word. The
// description holds the bytes of a statement for variable 0, which must never change.
std::string MacroOf(const std::vector<std::pair<std::string, std::string>>& statements) {
    MacroBuilder builder;
    // The length 10 is passed because the text holds a zero byte, at which the constructor would
    // otherwise stop. The literal is split after \xFC since a following 0 would be read as one
    // more hex digit of the escape.
    builder.Description(std::string("\x01\xFC" "0\0~desc~", 10));
    for (const auto& [name, value] : statements) builder.Words(Statement(name, value));
    builder.Words({0x0000});
    return builder.String();
}

// The statements the single-form cases start from.
const std::vector<std::pair<std::string, std::string>> kStatements = {
    {"0", "a"}, {"1", "b"}, {"0", "c"}, {"10", "d"}, {"x", "e"}, {"2", "f"},
};

// The number in each change is a position in kStatements, not a variable name: 5 picks the
// statement for variable 2, and 2 would pick the second statement for variable 0. It is not
// range-checked.
std::vector<std::pair<std::string, std::string>> With(std::vector<std::pair<int, std::string>> changes) {
    auto statements = kStatements;
    for (const auto& [index, value] : changes) statements[static_cast<std::size_t>(index)].second = value;
    return statements;
}

// Variable 0 is assigned twice and only the first assignment may change. One value is attached to
// its switch and the other follows as its own argument. The final listing shows that the rewrite
// leaves no temporary file.
TEST(QuellimCli, RewritesTheMacroInPlace) {
    TempDir dir;
    dir.Write("MYMAC.wpm", MacroOf({{"0", "old"}, {"3", "x"}, {"0", "keep"}}));
    auto r = Quellim(dir, {"MYMAC", "-0Hello", "-3", "two words"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Banner() + "DONE\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.Read("MYMAC.wpm"), MacroOf({{"0", "Hello"}, {"3", "two words"}, {"0", "keep"}}));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"MYMAC.wpm"});
}

TEST(QuellimCli, SingleFormValues) {
    struct ValueCase {
        const char* what;
        std::vector<std::string> switches;
        std::vector<std::pair<int, std::string>> changes;   // statement index, new value
    };
    // Position 2 assigns variable 0 again, and positions 3 and 4 are named 10 and x, so a loose
    // match on the digit would show up as a change there. The last row passes an empty argument:
    // that is enough to count as a run, which rewrites nothing, whereas a macro name alone brings
    // up the usage text.
    const ValueCase cases[] = {
        {"first 0 only", {"-0Hi"}, {{0, "Hi"}}},
        {"slash switch", {"/1y"}, {{1, "y"}}},
        {"value as the next argument", {"-2", "two words"}, {{5, "two words"}}},
        {"empty value", {"-0", ""}, {{0, ""}}},
        {"missing value", {"-1"}, {{1, ""}}},
        {"a value beginning with -", {"-0", "-1x"}, {{0, "-1x"}}},
        {"quotes of either kind", {"-0say \"hi\"", "-1", "it's"}, {{0, "say \"hi\""}, {1, "it's"}}},
        {"cut to 100", {"-0" + std::string(150, 'v')}, {{0, std::string(100, 'v')}}},
        {"later value wins", {"-0a1", "-0a2"}, {{0, "a2"}}},
        {"no switches", {""}, {}},
    };
    // Each case gets a new directory and an unchanged macro, so no value carries over from the row
    // before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("M.wpm", MacroOf(kStatements));
        std::vector<std::string> args = {"M"};
        args.insert(args.end(), c.switches.begin(), c.switches.end());
        auto r = Quellim(dir, args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(dir.Read("M.wpm"), MacroOf(With(c.changes)));
    }
}

// The two UTF-8 bytes C3 A9 become the single byte 82, and the three bytes E2 94 80 become C4. The
// second run works on the file the first one left, so its expectation holds all three changes.
TEST(QuellimCli, ValuesTypedInUtf8AreWrittenInCodePage437) {
    TempDir dir;
    dir.Write("M.wpm", MacroOf(kStatements));
    auto r = Quellim(dir, {"M", "-0caf\xC3\xA9", "-1\xE2\x94\x80"}, WithEnv("LC_ALL", "C.UTF-8"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.Read("M.wpm"), MacroOf(With({{0, "caf\x82"}, {1, "\xC4"}})));

    // Outside a UTF-8 locale the bytes are code page 437 already.
    r = Quellim(dir, {"M", "-2\x82"}, WithEnv("LC_ALL", "C"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.Read("M.wpm"), MacroOf(With({{0, "caf\x82"}, {1, "\xC4"}, {5, "\x82"}})));
}

// MYMAC is never created, so the usage text must come before any attempt to open the macro.
// Without its @ the name cmds is just another macro name with no switches.
TEST(QuellimCli, UsageGoesToTheConsole) {
    TempDir dir;
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"MYMAC"}, {"cmds"}, {""}}) {
        auto r = Quellim(dir, args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, Banner());
        // The usage text is on standard error although the status is 0; only the banner is on
        // standard output.
        EXPECT_EQ(r.err, kUsage);
    }
}

TEST(QuellimCli, SingleFormRefusalsLeaveTheFileAlone) {
    const std::string macro = MacroOf(kStatements);
    // Starts as a good macro and is padded to 55001 bytes, one past the limit, so that size is the
    // only thing wrong with it.
    std::string big = MacroBuilder().Words(Statement("0", "a")).String();
    big.resize(55001, 'z');
    const std::string text = "0~old~ is no macro";
    struct RefusalCase {
        std::vector<std::string> args;
        std::string message;
    };
    // In the third row the value a is already attached to its switch, which leaves b as a stray
    // argument. The tilde is refused for variable 4 although the macro has no such statement, so
    // values are checked without regard to what the macro holds. Names without an extension are
    // reported with wpm added, while SHORT.WPM keeps its own.
    const RefusalCase cases[] = {
        {{"M", "5x"}, "Command line error"},
        {{"M", "-x"}, "Command line error"},
        {{"M", "-0a", "b"}, "Command line error"},
        {{"M", "-0a~b"}, "Arg for VAR 0 may not include ~"},
        {{"M", "-4", "~"}, "Arg for VAR 4 may not include ~"},
        {{"NOPE", "-0x"}, "Unable to open NOPE.wpm\n  (No such file or directory)"},
        {{"SUB", "-0x"}, "Unable to open SUB.wpm\n  (Is a directory)"},
        {{"BIG", "-0x"}, "Macro too big"},
        {{"TEXT", "-0x"}, "TEXT.wpm is not a macro"},
        {{"SHORT.WPM", "-0x"}, "SHORT.WPM is not a macro"},
        {{"DOC", "-0x"}, "DOC.wpm is not a macro"},
        {{"CRYPT", "-0x"}, "CRYPT.wpm is password-protected: save it without a password first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        dir.Write("M.wpm", macro);
        dir.Write("BIG.wpm", big);
        dir.Write("TEXT.wpm", text);
        dir.Write("SHORT.WPM", macro.substr(0, 15));
        dir.Write("DOC.wpm", MacroBuilder().FileType(10).Words(Statement("0", "a")).String());
        // Its body is cipher text, where the bytes of a statement mean nothing.
        dir.Write("CRYPT.wpm", MacroBuilder().EncryptionKey(0x3A7C).Words(Statement("0", "a")).String());
        // A directory with the macro's name exists but cannot be read as a file, which gives a
        // different reason from a missing name.
        ASSERT_EQ(::mkdir((dir / "SUB.wpm").c_str(), 0755), 0);
        auto r = Quellim(dir, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, Banner());
        EXPECT_EQ(r.err, c.message + "\n");
        EXPECT_EQ(dir.Read("M.wpm"), macro);
        EXPECT_EQ(dir.Read("BIG.wpm"), big);
        EXPECT_EQ(dir.Read("TEXT.wpm"), text);
        EXPECT_EQ(dir.Read("SHORT.WPM"), macro.substr(0, 15));
        // An exact listing, so a temporary file or a new NOPE.wpm would fail here as well.
        EXPECT_EQ(dir.List(), (std::vector<std::string>{"BIG.wpm", "CRYPT.wpm", "DOC.wpm", "M.wpm", "SHORT.WPM",
                                                        "SUB.wpm", "TEXT.wpm"}));
    }
}

TEST(QuellimCli, ADigitWithoutItsStatementIsReportedAndFailsTheRun) {
    // The values the macro can take are still written; the digits it has no complete
    // statement for are named (a value without its closing tilde is no statement).
    TempDir dir;
    // The second statement has a name and an opening tilde but no closing one, so variable 7
    // counts as absent.
    MacroBuilder g3;
    g3.Words(Statement("0", "a")).Words({A, '7', '~', 'o', 'p', 'e', 'n'});
    dir.Write("G3.WPM", g3.String());
    const std::string changed = MacroBuilder().Words(Statement("0", "x")).Words({A, '7', '~', 'o', 'p', 'e', 'n'}).String();

    // Variable 0 is still written and DONE still printed; the two missing digits only turn the
    // status to 1. Their messages are on standard output, not on standard error.
    auto single = Quellim(dir, {"G3.WPM", "-5y", "-0x", "-7z"});
    EXPECT_EQ(single.status, 1);
    EXPECT_EQ(single.err, "");
    EXPECT_EQ(single.out, Banner() + "No {ASSIGN}5~ statement in G3.WPM\nNo {ASSIGN}7~ statement in G3.WPM\nDONE\n");
    EXPECT_EQ(dir.Read("G3.WPM"), changed);

    // The single run has just rewritten the macro, so it is put back before the command file uses
    // it as input.
    dir.Write("G3.WPM", g3.String());
    dir.Write("jobs", "G3.WPM OUT -5y -0x\r\nG3.WPM OK -0x\r\n");
    auto jobs = Quellim(dir, {"@jobs"});
    EXPECT_EQ(jobs.status, 1);
    // In a command file the same message is indented under the echoed job, and the next job still
    // runs. The outputs take the extension WPM from the input's name.
    EXPECT_EQ(jobs.out, Banner() + "\nG3.WPM OUT -5y -0x\n  No {ASSIGN}5~ statement in G3.WPM\nG3.WPM OK -0x\nDONE\n");
    EXPECT_EQ(dir.Read("OUT.WPM"), changed);
    EXPECT_EQ(dir.Read("OK.WPM"), changed);
    EXPECT_EQ(dir.Read("G3.WPM"), g3.String());
}

TEST(QuellimCli, AFullDiskGivesItsReason) {
    // A file system without a free inode: the macro can be read but no temporary made.
    TempDir dir;
    // The file system has two inodes, one for its root directory and one for M.wpm, so creating
    // any further file fails. The mount is tried only when running as root, because || stops at
    // the first true condition.
    const std::string mount = dir / "full";
    ASSERT_EQ(::mkdir(mount.c_str(), 0755), 0);
    if (!RunningAsRoot() || std::system(("mount -t tmpfs -o size=64k,nr_inodes=2 tmpfs " + mount + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "needs a tmpfs mount (root)";
    const std::string macro = MacroOf(kStatements);
    WriteFileBytes(mount + "/M.wpm", macro);
    auto r = Quellim(dir, {"full/M", "-0x"});
    // Read before the unmount, which discards a tmpfs together with its files.
    const std::string left = ReadFileBytes(mount + "/M.wpm");
    std::system(("umount " + mount).c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Problem writing output\n  (No space left on device)\n");
    EXPECT_EQ(left, macro);
}

// The pair to the 55001-byte refusal. The values a and b have equal length, so the padding stays
// where it was and the result is again exactly 55000 bytes.
TEST(QuellimCli, TheLimitIs55000Bytes) {
    TempDir dir;
    std::string macro = MacroBuilder().Words(Statement("0", "a")).String();
    macro.resize(55000, 'z');
    dir.Write("EXACT.wpm", macro);
    auto r = Quellim(dir, {"EXACT", "-0b"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string expected = MacroBuilder().Words(Statement("0", "b")).String();
    expected.resize(55000, 'z');
    EXPECT_EQ(dir.Read("EXACT.wpm"), expected);
}

TEST(QuellimCli, RefusedPermissionsLeaveTheFileAlone) {
    const std::string macro = MacroOf(kStatements);
    {
        // A macro the user may not write cannot be rewritten in place.
        TempDir dir;
        // The directory is opened up so that the refusal comes from the file's own mode 0444. It
        // is reported as a failure to open, before any output is begun.
        dir.OpenToAll();
        dir.Write("RO.wpm", macro);
        ::chmod((dir / "RO.wpm").c_str(), 0444);
        auto r = Quellim(dir, {"RO", "-0x"}, Unprivileged());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Unable to open RO.wpm\n  (Permission denied)\n");
        EXPECT_EQ(dir.Read("RO.wpm"), macro);
    }
    {
        // A writable macro in a directory where no new file can be made.
        TempDir dir;
        dir.Write("RW.wpm", macro);
        ::chmod((dir / "RW.wpm").c_str(), 0666);
        ::chmod(dir.Path().c_str(), 0555);
        // Here the macro opens, and the failure comes when the new file has to be made beside it.
        // The directory's mode is put back straight after the run, as its entries cannot be
        // removed without write permission.
        auto r = Quellim(dir, {"RW", "-0x"}, Unprivileged());
        ::chmod(dir.Path().c_str(), 0755);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Problem writing output\n  (Permission denied)\n");
        EXPECT_EQ(dir.Read("RW.wpm"), macro);
        EXPECT_EQ(dir.List(), std::vector<std::string>{"RW.wpm"});
    }
}

TEST(QuellimCli, AFailedRewriteLeavesTheOriginalByteForByte) {
    TempDir dir;
    MacroBuilder builder;
    builder.Words(Statement("0", "old")).Text(std::string(2000, 'a')).Words({0x0000});
    const std::string macro = builder.String();
    dir.Write("A.wpm", macro);
    // Writes beyond 512 bytes fail with EFBIG part way through the new macro.
    RunOptions options;
    // Ignoring SIGXFSZ makes the write return an error instead of killing the program, and exec
    // passes the ignored signal on. The first argument after the script becomes $0, so the
    // program's path needs no quoting inside it, and exec makes the shell's status quellim's own.
    options.workingDirectory = dir.Path();
    auto r = RunProgram("/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" A -0new", ProgramFile("quellim")},
                        options);
    // On Linux EFBIG is 27, and the program uses that number both as its status and in its
    // message.
    EXPECT_EQ(r.status, 27);
    EXPECT_EQ(r.err, "Runtime error 27: File too large\n");
    EXPECT_EQ(dir.Read("A.wpm"), macro);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"A.wpm"});
}

TEST(QuellimCli, CommandFileJobs) {
    TempDir dir;
    const std::string a = MacroOf({{"0", "a"}, {"1", "b"}, {"0", "c"}});
    std::string big = a;
    big.resize(55001, 'z');
    dir.Write("A.wpm", a);
    dir.Write("A.MAC", a);
    dir.Write("BIG.wpm", big);
    dir.Write("TEXT.wpm", "plain text");
    // The second word of a line is the output, so "A -0x" has no switches and copies A to a file
    // named -0x.wpm. "A.MAC C" writes C.MAC, taking the input's extension. The empty line has an
    // empty input name, and "A" alone has an empty output name; each is reported and the run goes
    // on.
    const std::string lines[] = {
        "A B -0x",
        "A.MAC C -0y",
        "A -0x",
        "  NOPE D -0x  ",
        "BIG E -0x",
        "TEXT F -0x",
        "",
        "A",
        "A G -0\"q w\" -1'say \"hi\"'",
        "A H -0a~b",
        "A missing/I -0x",
        "A J -1z",
    };
    std::string file;
    for (const auto& line : lines) file += line + "\r\n";
    file.resize(file.size() - 2);   // the last line has no line end
    dir.Write("jobs.txt", file);

    auto r = Quellim(dir, {"@jobs.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    // Every line is echoed as it stands, outer blanks included, and its messages follow it on
    // standard output. Failed jobs make the status 1 without stopping the later ones.
    EXPECT_EQ(r.out, Banner() + "\n" +
                         "A B -0x\n"
                         "A.MAC C -0y\n"
                         "A -0x\n"
                         "  NOPE D -0x  \n"
                         "  Unable to open NOPE.wpm\n"
                         "  (No such file or directory)\n"
                         "BIG E -0x\n"
                         "  BIG.wpm is too big\n"
                         "TEXT F -0x\n"
                         "  TEXT.wpm is not a macro\n"
                         "\n"
                         "  Unable to open \n"
                         "  (No such file or directory)\n"
                         "A\n"
                         "Unable to create \n"
                         "  (No such file or directory)\n"
                         "A G -0\"q w\" -1'say \"hi\"'\n"
                         "A H -0a~b\n"
                         "  Arg for VAR 0 may not include ~\n"
                         "A missing/I -0x\n"
                         "Unable to create missing/I.wpm\n"
                         "  (No such file or directory)\n"
                         "A J -1z\n"
                         "DONE\n");
    EXPECT_EQ(dir.Read("A.wpm"), a);
    EXPECT_EQ(dir.Read("A.MAC"), a);
    EXPECT_EQ(dir.Read("B.wpm"), MacroOf({{"0", "x"}, {"1", "b"}, {"0", "c"}}));
    EXPECT_EQ(dir.Read("C.MAC"), MacroOf({{"0", "y"}, {"1", "b"}, {"0", "c"}}));
    EXPECT_EQ(dir.Read("-0x.wpm"), a);
    EXPECT_EQ(dir.Read("G.wpm"), MacroOf({{"0", "q w"}, {"1", "say \"hi\""}, {"0", "c"}}));
    EXPECT_EQ(dir.Read("J.wpm"), MacroOf({{"0", "a"}, {"1", "z"}, {"0", "c"}}));   // 0 of line G not reused
    // None of the jobs for D, E, F, H and missing/I may leave an output.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"-0x.wpm", "A.MAC", "A.wpm", "B.wpm", "BIG.wpm", "C.MAC",
                                                    "G.wpm", "J.wpm", "TEXT.wpm", "jobs.txt"}));
}

TEST(QuellimCli, CommandFileEndsCleanly) {
    TempDir dir;
    const std::string a = MacroOf({{"0", "a"}});
    dir.Write("A.wpm", a);
    // B is made from A before the second job rewrites A, so B gets x and A gets y. The Ctrl-Z
    // after the last line end must not count as an empty job, which would be reported as a
    // failure.
    dir.Write("ok", "A B -0x\nA A -0y\n\x1A");   // a Ctrl-Z ends the text
    auto r = Quellim(dir, {"@ok"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Banner() + "\nA B -0x\nA A -0y\nDONE\n");
    EXPECT_EQ(dir.Read("B.wpm"), MacroOf({{"0", "x"}}));
    EXPECT_EQ(dir.Read("A.wpm"), MacroOf({{"0", "y"}}));   // a job may rewrite its own input

    const std::pair<const char*, const char*> kMissing[] = {{"missing", "No such file or directory"}, {".", "Is a directory"}};
    for (const auto& [missing, reason] : kMissing) {
        r = Quellim(dir, {std::string("@") + missing});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, Banner());
        EXPECT_EQ(r.err, std::string("Unable to find or open ") + missing + "\n  (" + reason + ")\n");
    }
}

// Unlike a job that fails, a malformed line stops everything: the third line is not even echoed,
// DONE is missing, and the message goes to standard error. The output of the first job stays.
TEST(QuellimCli, CommandLineErrorInALineEndsTheRun) {
    TempDir dir;
    const std::string a = MacroOf({{"0", "a"}});
    dir.Write("A.wpm", a);
    dir.Write("jobs", "A B -0x\nA C 5x\nA D -0z\n");
    auto r = Quellim(dir, {"@jobs"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, Banner() + "\nA B -0x\nA C 5x\n");
    EXPECT_EQ(r.err, "Command line error\n");
    EXPECT_EQ(dir.Read("B.wpm"), MacroOf({{"0", "x"}}));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"A.wpm", "B.wpm", "jobs"}));
}

TEST(QuellimCli, CommandFileLinesAreCutTo255Characters) {
    TempDir dir;
    dir.Write("A.wpm", MacroOf({{"0", "a"}}));
    // The head has 6 characters, so 249 of the value fit before the cut at 255. The tilde is the
    // first character cut off; if it were kept, the job would be refused. The value is then cut
    // again, to 100.
    const std::string head = "A B -0";
    const std::string line = head + std::string(255 - head.size(), 'v') + "~tail";
    dir.Write("jobs", line + "\n");
    auto r = Quellim(dir, {"@jobs"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, Banner() + "\n" + line.substr(0, 255) + "\nDONE\n");
    EXPECT_EQ(dir.Read("B.wpm"), MacroOf({{"0", std::string(100, 'v')}}));

    // The rest of a very long line is skipped, and the next line is a job of its own.
    dir.Write("long", "A C -0" + std::string(100000, 'w') + "\r\nA D -0d\r\n");
    r = Quellim(dir, {"@long"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, Banner() + "\nA C -0" + std::string(249, 'w') + "\nA D -0d\nDONE\n");
    EXPECT_EQ(dir.Read("C.wpm"), MacroOf({{"0", std::string(100, 'w')}}));
    EXPECT_EQ(dir.Read("D.wpm"), MacroOf({{"0", "d"}}));
}

}  // namespace
}  // namespace quillkit::testing

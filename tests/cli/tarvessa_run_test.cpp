// The converter's run: usage, messages and their order, the configuration file and the
// command line over it, safe output, and the name dump.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>

#include "cli/tarvessa_test_util.h"
#include "support/macro_builder.h"
#include "support/name_file_builder.h"

namespace quillkit::testing {
namespace {

// Runs the built converter as a child process in a fresh temporary directory and judges it from
// outside: exit status, both output streams, the bytes written and the directory's listing. The
// tests prepare input, table and configuration files, start the program, then compare what it left
// behind, often down to the whole text of a stream. Fatal messages are expected on standard error
// after this banner, warnings on standard output unless the output itself goes there. Several
// tests place an earlier file at the target first, because a failed or killed run must leave it
// unchanged with nothing beside it.
const char* kBanner =
    "TARVESSA Version 1.2\n"
    "         Copyright (C) 2026 The Quillkit Project\n"
    "                          The Quillkit Project\n"
    "                          12 Tilde Row\n"
    "                          Inkwell, IN 46000\n"
    "\n";

TEST(TarvessaRun, EmptyCommandLineShowsUsage) {
    TempDir dir;
    ProgramResult r = Tarvessa(dir, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, kBanner);
    // The comparison is exact, so the blanks at the ends of some usage lines count. The banner is
    // not part of this stream; it goes to standard error.
    EXPECT_EQ(r.out,
              "Usage:\n"
              " >TARVESSA /ifspec /ofspec /mfspec /cfspec [options]\n"
              "       /i      Input file (macro, ascii, or WP5 file)\n"
              "       /o      Output file (macro or ascii file) (/w if WP5 file)\n"
              "       /c      Configuration file.  See docs for explanation\n"
              "       /m      MRS file (e.g., wp.mrs). Default extension MRS \n"
              "       /a      Alternative to MRS file. See docs.   \n"
              "       /s      Spacechar - the character used in ascii to represent\n"
              "               a macro space. Defaults to WPCorp dot. To use,e.g.,#,  \n"
              "               /s#.  Or use /s\\nnn, where nnn is decimal ascii code\n"
              "       /n      Output low ascii to ascii text as {\\nnn}\n"
              "       /u      Text in UTF-8 with LF line ends, for modern editors\n"
              "       /d      Dump mode.  Writes all legal macro commands and \n"
              "               keys to standard output.  No /i or /o required. /m\n"
              "               or /a is required.\n");
}

// Each case runs against the same four prepared files. Where a command line holds two faults, the
// expected message shows which check comes first: with both a missing input and a missing output
// directory, the output is the one reported.
TEST(TarvessaRun, FatalMessagesInTheirOrder) {
    struct MessageCase {
        std::vector<std::string> args;
        std::string message;
    };
    const MessageCase kCases[] = {
        {{"/oout.txt"}, "No Input Name specified"},
        {{"/ia.wpm"}, "No Output Name specified"},
        {{"/ia.wpm", "/oA.WPM"}, "Input and output file names must be different"},
        {{"/ia.wpm", "/oout.txt", "/c"}, "No MRS Name specified"},
        {{"/d", "/c"}, "No MRS Name specified"},
        {{"/ia.wpm", "/oout.txt", "/cnone.cfg"}, "Cannot find or open configuration file none.cfg"},
        {{"xcfoo"}, "Error in command line or CFG file: xcfoo"},
        {{"/q"}, "Error in command line or CFG file: /q"},
        {{"/s\\300"}, "Error in command line or CFG file: /s\\300"},
        {{"/sab"}, "Error in command line or CFG file: /sab"},
        // The output is checked before the input.
        {{"/imissing.wpm", "/onodir/out.txt"}, "Unable to create nodir/out.txt\n  (No such file or directory)"},
        {{"/imissing.wpm", "/oout.txt"}, "Cannot find or open missing.wpm\n  (No such file or directory)"},
        {{"/ia.wpm", "/oout.txt", "/mnothere"}, "Error reading nothere.MRS\n  (No such file or directory)"},
        {{"/iodd.wpm", "/oout.txt"}, "Input file (odd.wpm) is invalid type"},
        {{"/iwp50.wpm", "/oout.txt"}, "MRS file and Macro do not match.  Check programs and versions"},
        {{"/ishort.wpm", "/oout.txt"}, "Error reading MacroFile"},
    };
    for (const MessageCase& c : kCases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        dir.Write("a.wpm", MacroBuilder().Words({'x'}).Bytes());
        dir.Write("odd.wpm", MacroBuilder().FileType(254).Bytes());
        dir.Write("wp50.wpm", MacroBuilder().Product(1, 0, 0).Bytes());
        // Forty bytes are enough to be taken for a macro, but the content is cut off, so this case
        // fails while reading and not at the type check.
        dir.Write("short.wpm", MacroBuilder().String().substr(0, 40));
        ProgramResult r = Tarvessa(dir, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, kBanner + c.message + "\n");
        EXPECT_EQ(r.out, "");
        // This also covers the cases that fail after the output was found to be creatable: that
        // check must not leave an empty file behind.
        EXPECT_FALSE(dir.Exists("out.txt"));
    }
}

// The bare /c shuts out the default configuration, so {Home} can only come from WP.MRS, found by
// adding the extension to /mWP. The option letter is accepted in upper case and after a hyphen,
// and the header's macro name is the input name without its extension.
TEST(TarvessaRun, OptionsEitherCaseAndDefaultExtension) {
    TempDir dir;
    dir.Write("WP.MRS", ReadFileBytes(ShippedMrs()));
    dir.Write("MACRO.WPM", MacroBuilder().Words({0x8008}).Bytes());
    ProgramResult r = Tarvessa(dir, {"-IMACRO.WPM", "/oMACRO.TXT", "/mWP", "/c"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.Read("MACRO.TXT"), TextHeader("MACRO") + "{Home}");
}

TEST(TarvessaRun, CommandLineOverridesTheConfigurationFile) {
    TempDir dir;
    dir.Write("M.WPM", MacroBuilder().Words({'a', 0x0020, 0x0500}).Bytes());
    // Blanks around an option are dropped, and empty or blank lines are skipped.
    dir.Write("my.cfg", "  /n  \r\n/s#\r\n\r\n   \r\n/m" + ShippedMrs() + "\r\n");
    ASSERT_EQ(Tarvessa(dir, {"/iM.WPM", "/oa.txt", "/cmy.cfg"}).status, 0);
    // The three words show three rules: 'a' stays, 0x0020 is a typed space and takes the /s
    // character, and 0x0500 is written as {\3} because of /n.
    EXPECT_EQ(dir.Read("a.txt"), TextHeader() + "a#{\\3}");
    ASSERT_EQ(Tarvessa(dir, {"/iM.WPM", "/ob.txt", "/cmy.cfg", "/s+"}).status, 0);
    // Only the space character changes. The /n from the file still holds, so the command line
    // replaces single options and not the whole configuration.
    EXPECT_EQ(dir.Read("b.txt"), TextHeader() + "a+{\\3}");

    dir.Write("bad.cfg", "n\r\n");
    ProgramResult r = Tarvessa(dir, {"/iM.WPM", "/oc.txt", "/cbad.cfg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(kBanner) + "Error in command line or CFG file: n\n");
}

// The largest resident size of any program the test has run so far, in kilobytes.
long PeakChildKilobytes() {
    struct rusage usage {};
    // RUSAGE_CHILDREN counts children that have ended and been waited for, and ru_maxrss is the
    // largest of them, not a sum. The value can therefore stay or grow between two calls but not
    // fall.
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

TEST(TarvessaRun, HugeConfigurationLinesAreReadInBoundedMemory) {
    TempDir dir;
    dir.Write("M.WPM", MacroBuilder().Words({'a'}).Bytes());
    dir.Write("small.cfg", "/m" + ShippedMrs() + "\r\n");
    // 10 MB without a line end: the option and blanks fill the first 255 characters,
    // and the rest is skipped without being held.
    {
        std::string huge = "/m" + ShippedMrs();
        // The padding puts the cut exactly between the blanks and the z characters. The length is
        // unsigned, so /m and the table's path must together stay within 255 characters.
        huge += std::string(255 - huge.size(), ' ');
        huge += std::string(10 * 1024 * 1024, 'z');
        dir.Write("huge.cfg", huge);
    }
    // The programs start as copies of this process: the reference run starts from the
    // same memory as the run measured.
    ASSERT_EQ(Tarvessa(dir, {"/iM.WPM", "/osmall.txt", "/csmall.cfg"}).status, 0);
    // Must be read before the huge run, since the peak covers every earlier child as well.
    const long reference = PeakChildKilobytes();
    ProgramResult r = Tarvessa(dir, {"/iM.WPM", "/ohuge.txt", "/chuge.cfg"});
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 500);
    EXPECT_EQ(dir.Read("huge.txt"), dir.Read("small.txt"));
    // If the second run needs no more than the first, the difference is 0. Holding the whole line
    // would add about 10 MB, well over the 4 MB allowed.
    EXPECT_LT(PeakChildKilobytes() - reference, 4 * 1024);

    // A bad line of 100,000 characters is named by its first 255.
    dir.Write("bad.cfg", "/n\r\n" + std::string(100000, 'x') + "\r\n");
    r = Tarvessa(dir, {"/iM.WPM", "/obad.txt", "/cbad.cfg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(kBanner) + "Error in command line or CFG file: " + std::string(255, 'x') + "\n");
    EXPECT_FALSE(dir.Exists("bad.txt"));
}

TEST(TarvessaRun, TheBuildNamesTheShippedTableByDefault) {
    // Runs in other tests that pass neither /m, /a nor /c take their names from this line, so it
    // must hold the path of the table built here.
    EXPECT_EQ(ReadFileBytes(std::string(QUILLKIT_BIN_DIR) + "/TARVESSA.CFG"), "/m" + ShippedMrs() + "\n");
}

TEST(TarvessaRun, AUsersOwnTableWinsOverTheDefault) {
    TempDir dir;
    // Both tables give the word 0xFC01 to different names: SETIT here, and ZAP below through its
    // position after INVALID. Whichever name gets encoded therefore tells which table was used.
    dir.Write("names.mrq", MrqBuilder().Version(111).Counts(2, 0).Record("SETIT", 0xFC01).String());
    dir.Write("own.mrs", MrsBuilder().Commands({"INVALID", "ZAP"}).String());
    dir.Write("in.txt", "{ZAP}{SETIT}");
    // The name the table lacks stays text, with a warning.
    const std::vector<std::uint16_t> kZapAsText = {'{', 'Z', 'A', 'P', '}'};
    const std::vector<std::uint16_t> kSetitAsText = {'{', 'S', 'E', 'T', 'I', 'T', '}'};
    struct TableCase {
        const char* option;
        std::vector<std::uint16_t> words;
    };
    std::vector<TableCase> cases = {{"/anames", kZapAsText}, {"/mown", {0xFC01}}};
    // With names.mrq the body is {ZAP} as five characters and then 0xFC01; with own.mrs it is
    // 0xFC01 and then {SETIT} as seven characters. The zero word that ends a body is added in the
    // loop.
    cases[0].words.push_back(0xFC01);
    cases[1].words.insert(cases[1].words.end(), kSetitAsText.begin(), kSetitAsText.end());
    for (TableCase& c : cases) {
        SCOPED_TRACE(c.option);
        c.words.push_back(0);
        ProgramResult r = Tarvessa(dir, {"/iin.txt", "/oout.wpm", c.option});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(BodyWords(dir.Read("out.wpm")), c.words);
    }
}

TEST(TarvessaRun, FailuresLeaveAnEarlierOutputAsItWas) {
    TempDir dir;
    dir.Write("out.txt", "earlier");
    dir.Write("bad.txt", "{ALT xy}");
    ProgramResult r = Tarvessa(dir, {"/ibad.txt", "/oout.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.Read("out.txt"), "earlier");
    r = Tarvessa(dir, {"/imissing", "/oout.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.Read("out.txt"), "earlier");
    // The full listing proves that neither failure left a temporary file, which checking out.txt
    // alone would miss.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"bad.txt", "out.txt"}));
}

// True when the process has a file open whose link in /proc names an unlinked or
// unnamed file in the directory and has written into it.
bool WritingUnnamedFileIn(pid_t pid, const std::string& directory) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* list = opendir(fds.c_str());
    // A process that has already ended has no such directory; that counts as not writing.
    if (!list) return false;
    bool writing = false;
    while (dirent* entry = readdir(list)) {
        char target[4096];
        ssize_t n = readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        // The entries "." and ".." are no links, so readlink fails for them and they are skipped
        // here. It adds no terminating NUL either, hence the string is built from the returned
        // length.
        if (n <= 0) continue;
        std::string link(target, static_cast<std::size_t>(n));
        // The slash after the directory keeps a sibling such as /tmp/ab from matching /tmp/a.
        // Linux appends "(deleted)" to the link text of a file that has no name.
        if (link.compare(0, directory.size() + 1, directory + "/") != 0 || link.find("(deleted)") == std::string::npos)
            continue;
        std::string info = ReadFileBytes("/proc/" + std::to_string(pid) + "/fdinfo/" + entry->d_name);
        // The first line of fdinfo is "pos:" with the file offset. An offset above 0 means the
        // output has been started, not merely opened.
        writing = writing || (info.compare(0, 4, "pos:") == 0 && std::stoll(info.substr(4)) > 0);
    }
    closedir(list);
    return writing;
}

TEST(TarvessaRun, AConversionKilledPartWayLeavesNothingBesideTheTarget) {
    TempDir dir;
    // The test depends on unnamed files, so it is skipped where the file system does not support
    // O_TMPFILE.
    int probe = open(dir.Path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0) GTEST_SKIP() << "the file system of " << dir.Path() << " has no unnamed files";
    close(probe);
    // Eight million words make a 16 MB input, so that the conversion lasts long enough to be
    // caught in the middle.
    std::vector<std::uint16_t> words(8 * 1000 * 1000, 'a');
    dir.Write("BIG.WPM", MacroBuilder().Words(words).Bytes());
    dir.Write("out.txt", "earlier");
    words.clear();
    words.shrink_to_fit();

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // _exit ends the forked copy without running the test program's exit handlers or flushing
        // its copied buffers.
        if (chdir(dir.Path().c_str()) != 0) _exit(127);
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        const std::string program = ProgramFile("tarvessa");
        execl(program.c_str(), program.c_str(), "/iBIG.WPM", "/oout.txt", static_cast<char*>(nullptr));
        _exit(127);
    }
    bool partWay = false;
    // Up to 20,000 looks with half a millisecond between them give the child at least ten seconds,
    // unless its writing is seen earlier.
    for (int i = 0; i < 20000 && !partWay; ++i) {
        partWay = WritingUnnamedFileIn(child, dir.Path());
        if (!partWay) usleep(500);
    }
    // The kill comes before any assertion, so the child is ended and reaped even when its writing
    // was never seen.
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(partWay) << "the conversion was not seen writing";
    // A conversion that finished by itself would have replaced out.txt and proved nothing about an
    // interrupted one.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the conversion ended before it was killed";
    EXPECT_EQ(dir.Read("out.txt"), "earlier");
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"BIG.WPM", "out.txt"}));
}

TEST(TarvessaRun, ReadOnlyTargetIsRefusedBeforeTheInput) {
    TempDir dir;
    dir.OpenToAll();
    dir.Write("locked.txt", "mine");
    ::chmod((dir / "locked.txt").c_str(), 0444);
    RunOptions options;
    // Root may write to a file whatever its mode bits say, so the refusal needs an ordinary user.
    // The missing input would give a different message if it were looked at first.
    options.unprivileged = true;
    ProgramResult r = Tarvessa(dir, {"/imissing", "/olocked.txt"}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(kBanner) + "Unable to create locked.txt\n  (Permission denied)\n");
    EXPECT_EQ(dir.Read("locked.txt"), "mine");
}

TEST(TarvessaRun, OutputToAPipe) {
    TempDir dir;
    dir.Write("M.WPM", MacroBuilder().Words({'h', 'i'}).Bytes());
    // Through a real pipe: /dev/stdout is then a link to "pipe:[...]".
    RunOptions options;
    options.workingDirectory = dir.Path();
    ProgramResult r = RunProgram("/bin/sh", {"-c", "'" + ProgramFile("tarvessa") + "' /iM.WPM /o/dev/stdout | cat"}, options);
    // The status of a shell pipeline is that of its last command, here cat, so the conversion is
    // judged by the text that came through.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, TextHeader() + "hi");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"M.WPM"});
}

TEST(TarvessaRun, OutputThroughARedirectedStandardOutputKeepsWhatTheFileHeld) {
    TempDir dir;
    dir.Write("M.WPM", MacroBuilder().Words({'h', 'i'}).Bytes());
    const std::string tarvessa = "'" + ProgramFile("tarvessa") + "'";
    struct Case {
        std::string command;
        std::string expected;
    };
    // The target already holds text, and the shell's descriptor stands behind it. In the second
    // case the output must land after "a" and move the shared offset on, so that "b" follows it;
    // truncating the log or writing from offset 0 would lose "a". The third case asks the same of
    // a descriptor other than standard output.
    const Case cases[] = {
        {"echo earlier > log; " + tarvessa + " /iM.WPM /o/dev/stdout >> log", "earlier\n" + TextHeader() + "hi"},
        {"{ echo a; " + tarvessa + " /iM.WPM /o/dev/stdout; echo b; } > log", "a\n" + TextHeader() + "hi" + "b\n"},
        {"{ echo a >&3; " + tarvessa + " /iM.WPM /o/dev/fd/3; } 3> log", "a\n" + TextHeader() + "hi"},
    };
    RunOptions options;
    options.workingDirectory = dir.Path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ProgramResult r = RunProgram("/bin/sh", {"-c", c.command}, options);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dir.Read("log"), c.expected);
        EXPECT_EQ(dir.List(), (std::vector<std::string>{"M.WPM", "log"}));
    }
}

TEST(TarvessaRun, WarningsStayOutOfAnOutputWrittenToStandardOutput) {
    TempDir dir;
    dir.Write("w.txt", "{Bogus}x\r\n{Home}\r\n");
    dir.Write("M.WPM", MacroBuilder().Words({'a', 0x21FF, 'b'}).Bytes());
    struct Case {
        std::string input;
        std::string warning;
    };
    // The second warning shows the word split into its bytes: 0x21FF is 33 and 255.
    const Case cases[] = {
        {"w.txt", "Warning: {Bogus} not recognized. Treating as text\n  at line 1\n"},
        {"M.WPM", "Warning: word 21FF has no form that reads back; written as {\\\\33,255}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ProgramResult toFile = Tarvessa(dir, {"/i" + c.input, "/ofile.out"});
        ASSERT_EQ(toFile.status, 0) << toFile.err;
        // The run to a file fixes the reference: the warning alone on standard output, and the
        // output alone in file.out. The second run must give those same bytes on standard output
        // and move the warning to standard error.
        ASSERT_EQ(toFile.out, c.warning);
        ProgramResult toStdOut = Tarvessa(dir, {"/i" + c.input, "/o/dev/stdout"});
        ASSERT_EQ(toStdOut.status, 0) << toStdOut.err;
        EXPECT_EQ(toStdOut.out, dir.Read("file.out"));
        EXPECT_NE(toStdOut.err.find(c.warning), std::string::npos) << toStdOut.err;
    }
}

TEST(TarvessaRun, AClosedStandardOutputKeepsWarningsOutOfTheMacro) {
    TempDir dir;
    std::string text;
    // Two thousand warnings come to more than 100,000 characters, too many to wait in a small
    // output buffer until the macro is finished.
    for (int i = 0; i < 2000; ++i) text += "{Bogus}x\r\n";
    dir.Write("w.txt", text);
    ProgramResult open = Tarvessa(dir, {"/iw.txt", "/oopen.wpm"});
    ASSERT_EQ(open.status, 0) << open.err;
    ASSERT_NE(open.out.find("Warning: {Bogus}"), std::string::npos);
    RunOptions options;
    options.workingDirectory = dir.Path();
    ProgramResult closed =
        RunProgram("/bin/sh", {"-c", "'" + ProgramFile("tarvessa") + "' /iw.txt /oclosed.wpm >&-"}, options);
    // 9 is EBADF on Linux: the lost warnings are reported as an error, yet the macro must still be
    // complete.
    EXPECT_EQ(closed.status, 9);
    EXPECT_NE(closed.err.find("Runtime error 9: "), std::string::npos);
    EXPECT_EQ(dir.Read("closed.wpm"), dir.Read("open.wpm"));
}

TEST(TarvessaRun, DumpListsEveryNameOnceInNameOrder) {
    TempDir dir;
    dir.Write("t.mrq", MrqBuilder().Version(111).Counts(2, 2).Record("Beta", 0xFC01).Record("alpha", 0x8000)
                           .Record("BETA", 0x8001).Record("VAR ", 0xFF00).String());
    ProgramResult r = Tarvessa(dir, {"/d", "/at.mrq"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Names are sorted and matched without regard to case: alpha comes before Beta, and BETA is a
    // repeat of Beta, whose first spelling is kept. The blank in "VAR " belongs to the name.
    EXPECT_EQ(r.out, "{alpha}\r\n{Beta}\r\n{VAR }\r\n");

    r = Tarvessa(dir, {"/d"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The first four entries take 5 + 5 + 5 + 8 = 23 characters, each with its CR LF. The table
    // here is the default one, as no /m or /a is given.
    EXPECT_EQ(r.out.substr(0, 23), "{ }\r\n{-}\r\n{;}\r\n{ALT }\r\n");
    EXPECT_NE(r.out.find("\r\n{VAR }\r\n"), std::string::npos);
    EXPECT_EQ(r.out.find("{Invalid}"), std::string::npos);
}

}  // namespace
}  // namespace quillkit::testing

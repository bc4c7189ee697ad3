// Sporrald run as a program: its command line, its messages and listing, the files it
// writes, and the earlier output that every failure leaves as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cli/tarvessa_test_util.h"
#include "support/macro_builder.h"
#include "support/notation_words.h"
#include "support/test_files.h"

namespace quillkit::testing {
namespace {

// The program writes this to stderr ahead of an error message, if there is one; a run without
// errors leaves exactly this text there.
const std::string kBanner = ToolBanner("Sporrald Version 1.1");

// Compared whole with stdout, while the banner goes to stderr, so a change to the program's help,
// even of one space, must be made here too.
const char kUsage[] =
    "Usage:\n"
    " >Sporrald Infile Outfile [Keepfile] [-N]\n"
    "\n"
    "       Infile    a WPCorp macro. Default extension WPM\n"
    "       Outfile   Output macro file. Extension defaults to Infile's\n"
    "       Keepfile  Optional file with list of names not to crush\n"
    "       -N        use -NL to prevent crushing of labels,\n"
    "                 -NV to prevent crushing of variable names,\n"
    "                 or -NVL, or -NLV, to prevent both\n"
    "       Infile and Outfile must appear in that order, and before\n"
    "       either of the other parameters\n";

// Runs the program inside the test's own folder, so tests can pass bare names such as A and B and
// find them unchanged in messages. The permission case asks for an unprivileged run because root
// is not held back by mode bits.
ProgramResult Sporrald(const TempDir& dir, const std::vector<std::string>& args, bool unprivileged = false) {
    RunOptions options;
    options.workingDirectory = dir.Path();
    options.unprivileged = unprivileged;
    return RunProgram(ProgramFile("sporrald"), args, options);
}

// Builds the inputs and the expected outputs alike, with one default description, so comparing
// whole files also checks that what stands ahead of the body is carried over.
std::string Macro(const std::string& body, const std::string& description = "Counts to ten") {
    return MacroBuilder().Description(description).Words(NotationWords(body)).String();
}

// Holds what crushing takes out (line breaks, tabs, a comment) and what it renames: two variables
// and a label that {GO} uses again. The last item is a single zero word, which has to survive.
const char kCounting[] =
    "{ASSIGN}count~0~\n"
    "{ASSIGN}total~0~\n"
    "{LABEL}loop~\n"
    "\t{;}one more~\n"
    "\t{ASSIGN}count~{VARIABLE}count~+1~\n"
    "\t{ASSIGN}total~{VARIABLE}total~+{VARIABLE}count~~\n"
    "\t{IF}{VARIABLE}count~<10~{GO}loop~{END IF}\n"
    "{\\\\0,0}";

// New names are given out in order of first appearance, and variables and labels draw on one
// sequence: count becomes AA, total AB and loop AC, not AA again. Values and operators such as +1
// and <10 stay as they are.
const char kCountingCrushed[] =
    "{ASSIGN}AA~0~{ASSIGN}AB~0~{LABEL}AC~{ASSIGN}AA~{VARIABLE}AA~+1~"
    "{ASSIGN}AB~{VARIABLE}AB~+{VARIABLE}AA~~{IF}{VARIABLE}AA~<10~{GO}AC~{END IF}{\\\\0,0}";

// Variables come before labels. Each old name is in upper case and flush right in 15 columns, so
// COUNT has 10 spaces before it and LOOP has 11; the new name follows after 8 more.
const char kCountingListing[] =
    "IOResult 0\n"
    "\n"
    "\n"
    "Substitutions\n"
    "\n"
    "Variables\n"
    "\n"
    "          COUNT        AA\n"
    "          TOTAL        AB\n"
    "\n"
    "Labels\n"
    "\n"
    "           LOOP        AC\n";

// Differs from what a run would write, so an output that a failing run touched shows up when it is
// read back.
const std::string kEarlier = "an earlier output";

// Too few parameters count as a request for help, not as an error: the status is 0, nothing is
// written, and the A that does not exist brings no complaint.
TEST(SporraldCli, FewerThanTwoParametersShowTheUsage) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"A"}}) {
        TempDir dir;
        auto r = Sporrald(dir, args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, kBanner);
        EXPECT_EQ(r.out, kUsage);
        EXPECT_TRUE(dir.List().empty());
    }
}

TEST(SporraldCli, CrushesAndListsTheSubstitutions) {
    TempDir dir;
    dir.Write("A.WPM", Macro(kCounting));
    auto r = Sporrald(dir, {"A", "B"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, kBanner);
    EXPECT_EQ(r.out, kCountingListing);
    // The prefix, index block and description are the input's own; bodyOffset holds.
    EXPECT_EQ(dir.Read("B.WPM"), Macro(kCountingCrushed));
    // The input is only read: after the run it still has its line breaks, comment and long names.
    EXPECT_EQ(dir.Read("A.WPM"), Macro(kCounting));
}

// With nothing renamed, the whole Substitutions part is left out and just the result line remains.
// The {Enter} key is a word of its own and stays, while the plain line break after it goes, as
// does the comment up to its closing tilde.
TEST(SporraldCli, AMacroWithoutNamesListsNothing) {
    TempDir dir;
    dir.Write("A.WPM", Macro("Hello{Enter}\n{;}greeting~{\\\\0,0}"));
    auto r = Sporrald(dir, {"A", "B"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "IOResult 0\n");
    EXPECT_EQ(dir.Read("B.WPM"), Macro("Hello{Enter}{\\\\0,0}"));
}

// The input is found whatever the case of its name on disk. The output takes its extension from
// the input's parameter or the default, not from the disk: a.wpm read as "a" gives b.WPM. An
// extension typed on the output is kept.
TEST(SporraldCli, DefaultExtensions) {
    struct Case {
        const char* onDisk;
        std::vector<std::string> args;
        const char* written;
    };
    const Case kCases[] = {
        {"A.WPM", {"A", "B"}, "B.WPM"},
        {"a.wpm", {"a", "b"}, "b.WPM"},
        {"A.MAC", {"A.MAC", "B"}, "B.MAC"},
        {"A.WPM", {"A", "B.OUT"}, "B.OUT"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.written);
        TempDir dir;
        dir.Write(c.onDisk, Macro(kCounting));
        auto r = Sporrald(dir, c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        // The whole folder is compared, so a temporary file left beside the output would fail the
        // case too.
        EXPECT_EQ(dir.List(), (std::vector<std::string>{c.onDisk, c.written}));
        EXPECT_EQ(dir.Read(c.written), Macro(kCountingCrushed));
    }
}

// Runs a failing command line in a directory holding A.WPM and an earlier B.WPM, and
// checks that neither changed and that no temporary file was left.
void ExpectFailure(const std::vector<std::string>& args, const std::string& out, const std::string& message,
                   const std::function<void(const TempDir&)>& prepare = {}, bool unprivileged = false) {
    TempDir dir;
    dir.Write("A.WPM", Macro(kCounting));
    dir.Write("B.WPM", kEarlier);
    // Runs after A.WPM and B.WPM exist, so a case can make links to them, and before the listing
    // is taken, so what it adds does not count as a change made by the program.
    if (prepare) prepare(dir);
    auto before = dir.List();
    auto r = Sporrald(dir, args, unprivileged);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(kBanner) + message + "\n");
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(dir.Read("B.WPM"), kEarlier);
    EXPECT_EQ(dir.List(), before);
}

// The files are compared by what they are, not by how they are spelled: a relative path, another
// case, a missing extension, a symbolic link and a hard link all lead to A.WPM. Stdout stays empty
// because the refusal comes before the result line.
TEST(SporraldCli, TheSameFileTwiceIsRefused) {
    const char kMessage[] = "Input and output files must be different";
    for (const char* out : {"A.WPM", "./A.WPM", "a.wpm", "A", "LINK.WPM", "HARD.WPM"}) {
        SCOPED_TRACE(out);
        ExpectFailure({"A", out}, "", kMessage, [](const TempDir& dir) {
            ::symlink("A.WPM", (dir / "LINK.WPM").c_str());
            ::link((dir / "A.WPM").c_str(), (dir / "HARD.WPM").c_str());
        });
    }
}

// The valid -NV ahead of each bad switch shows that one good switch does not save the run. Stdout
// is empty, so the command line is judged before the result line is printed.
TEST(SporraldCli, EachSwitchErrorStopsTheRun) {
    const std::pair<const char*, const char*> kCases[] = {
        {"-", "Command line error - without N"},
        {"-x", "Command line error -x"},
        {"-NQ", "Command line error -NQ"},
        {"-NVXY", "Command line error -NVXY"},
    };
    for (const auto& [text, message] : kCases) {
        SCOPED_TRACE(text);
        ExpectFailure({"A", "B", "-NV", text}, "", message);
    }
}

// These failures print no result line. The name is used as typed, with no default extension: SUB
// stays SUB. With -NL the variables are still crushed, so the keep file is still read and its
// first line, which must be a section heading, is checked.
TEST(SporraldCli, KeepFileFailures) {
    ExpectFailure({"A", "B", "KEEP.TXT"}, "", "Unable to find or open KEEP.TXT\n  (No such file or directory)");
    ExpectFailure({"A", "B", "-NL", "KEEP.TXT"}, "", "First line of KEEP.TXT is wrong",
                  [](const TempDir& dir) { dir.Write("KEEP.TXT", "NAMES\ncount\n"); });
    // A directory is no keep file.
    ExpectFailure({"A", "B", "SUB"}, "", "Unable to find or open SUB\n  (Is a directory)",
                  [](const TempDir& dir) { ::mkdir((dir / "SUB").c_str(), 0755); });
}

// Stdout tells how far the run came: it is empty when the input cannot be opened, and says
// IOResult 0 once it was opened and its content is then refused.
TEST(SporraldCli, InputFailures) {
    ExpectFailure({"C", "B"}, "", "Unable to find or open C.WPM\n  (No such file or directory)");
    // Only a regular file is read.
    ExpectFailure({"SUB", "B"}, "", "Unable to find or open SUB.WPM\n  (Is a directory)",
                  [](const TempDir& dir) { ::mkdir((dir / "SUB.WPM").c_str(), 0755); });
    // Not a macro: too short, a document, text.
    const std::string kNotMacros[] = {
        "\xFFWPC", MacroBuilder().FileType(10).String(), "{ASSIGN}count~0~\r\n"};
    for (const std::string& bytes : kNotMacros) {
        ExpectFailure({"C", "B"}, "IOResult 0\n", "C.WPM is not a macro",
                      [&bytes](const TempDir& dir) { dir.Write("C.WPM", bytes); });
    }
    // A macro saved with a password: its body is cipher text.
    ExpectFailure({"C", "B"}, "IOResult 0\n", "C.WPM is password-protected: save it without a password first",
                  [](const TempDir& dir) { dir.Write("C.WPM", MacroBuilder().EncryptionKey(0x51C3).Words({0xFC01}).String()); });
}

// The IOResult number is the system's error number for the reason given in the message: 21 for a
// directory, 13 for permission denied, 2 for a missing path.
TEST(SporraldCli, OutputFailures) {
    // The output names a directory.
    ExpectFailure({"A", "SUB"}, "IOResult 21\n", "Unable to create SUB.WPM\n  (Is a directory)",
                  [](const TempDir& dir) { ::mkdir((dir / "SUB.WPM").c_str(), 0755); });
    // A directory where no file can be made, and an earlier output the user may not write.
    ExpectFailure({"A", "RO/B"}, "IOResult 13\n", "Unable to create RO/B.WPM\n  (Permission denied)",
                  [](const TempDir& dir) {
                      dir.OpenToAll();
                      ::mkdir((dir / "RO").c_str(), 0755);
                      // Must come before the two chmod calls: once the folder is 0555, a user
                      // bound by mode bits can make no file in it.
                      dir.Write("RO/B.WPM", kEarlier);
                      ::chmod((dir / "RO/B.WPM").c_str(), 0444);
                      ::chmod((dir / "RO").c_str(), 0555);
                  },
                  true);
    // A directory that does not exist.
    ExpectFailure({"A", "NONE/B"}, "IOResult 2\n", "Unable to create NONE/B.WPM\n  (No such file or directory)");
}

// The crushed body has to pass the size limit set below. Each assignment takes 5 words plus its
// digits, so 200 of them make 1000 + 490 words, or 2980 bytes, well over 512.
TEST(SporraldCli, AFailedWriteLeavesTheEarlierOutput) {
    std::string body;
    for (int i = 0; i < 200; ++i) body += "{ASSIGN}counter~" + std::to_string(i) + "~\n";
    TempDir dir;
    dir.Write("A.WPM", Macro(body));
    dir.Write("B.WPM", kEarlier);
    // Writes beyond 512 bytes fail with EFBIG part way through the crushed macro.
    RunOptions options;
    options.workingDirectory = dir.Path();
    // An ignored signal stays ignored across exec, so the write that passes the limit returns an
    // error instead of the signal killing the program. The path after the script becomes $0, which
    // exec then runs in place of the shell.
    auto r = RunProgram("/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" A B", ProgramFile("sporrald")},
                        options);
    // The status is the error number itself, not the 1 of the other failures. IOResult 0 is
    // already on stdout by then, as the failure comes after the files were opened.
    EXPECT_EQ(r.status, 27);
    EXPECT_EQ(r.err, std::string(kBanner) + "Runtime error 27: File too large\n");
    EXPECT_EQ(r.out, "IOResult 0\n");
    EXPECT_EQ(dir.Read("B.WPM"), kEarlier);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"A.WPM", "B.WPM"}));
}

TEST(SporraldCli, KeepFileAndSwitches) {
    // The keep file's headings match in any case and with spaces around them. Names count to 7
    // characters: totalsum9 and totalsum both become totalsu, so the variable is kept, but written
    // in that short form. With -NV it stays whole.
    const char kBody[] = "{ASSIGN}count~1~{ASSIGN}totalsum~2~{LABEL}loop~{GO}end~";
    const char kKeep[] = "  variables  \r\ntotalsum9\r\nLABELS\r\nend\r\n";
    struct Case {
        std::vector<std::string> args;
        const char* crushed;
    };
    // A kept name uses up no new one, so in the first case loop gets AB, straight after count's
    // AA. Of two keep files the last is used, so the missing NONE.TXT does no harm in the third
    // case. The letters QX stop both kinds of crushing just as VL does, while a bare -N stops
    // neither.
    const Case kCases[] = {
        {{"A", "B", "KEEP.TXT"}, "{ASSIGN}AA~1~{ASSIGN}totalsu~2~{LABEL}AB~{GO}end~"},
        {{"A", "B", "-NV", "KEEP.TXT"}, "{ASSIGN}count~1~{ASSIGN}totalsum~2~{LABEL}AA~{GO}end~"},
        {{"A", "B", "NONE.TXT", "-nl", "KEEP.TXT"}, "{ASSIGN}AA~1~{ASSIGN}totalsu~2~{LABEL}loop~{GO}end~"},
        // Neither is crushed: the keep file is not even opened.
        {{"A", "B", "NONE.TXT", "-NVL"}, kBody},
        {{"A", "B", "-NQX", "NONE.TXT"}, kBody},
        {{"A", "B", "-N"}, "{ASSIGN}AA~1~{ASSIGN}AB~2~{LABEL}AC~{GO}AD~"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.args[2]);
        TempDir dir;
        dir.Write("A.WPM", Macro(kBody));
        dir.Write("KEEP.TXT", kKeep);
        auto r = Sporrald(dir, c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dir.Read("B.WPM"), Macro(c.crushed));
    }
    // A keep file named by an absolute path: from the third parameter on only "-" begins a switch.
    TempDir dir;
    dir.Write("A.WPM", Macro(kBody));
    dir.Write("KEEP.TXT", kKeep);
    auto r = Sporrald(dir, {"A", "B", dir / "KEEP.TXT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.Read("B.WPM"), Macro(kCases[0].crushed));
}

// Bodies that are not plain well-formed words. The odd last byte is dropped, as it makes no whole
// word. With the offset beyond the file there is no body to crush, so even the tab stays.
TEST(SporraldCli, TheBodyAsTheFileHoldsIt) {
    struct Case {
        const char* what;
        std::string macro;
        std::string crushed;
    };
    const Case kCases[] = {
        {"a first word 0x0002 is left out", Macro("{\\\\0,2}{ASSIGN}x~~"), Macro("{ASSIGN}AA~~")},
        {"only the first one", Macro("{\\\\0,2}{\\\\0,2}x"), Macro("{\\\\0,2}x")},
        {"an odd last byte", MacroBuilder().Text("ab").Trailing("c").String(), MacroBuilder().Text("ab").String()},
        {"a body offset beyond the file", MacroBuilder().Text("a\tb").BodyOffset(5000).String(),
         MacroBuilder().Text("a\tb").BodyOffset(5000).String()},
        // The words from byte 16 on are crushed: the index block and description hold no layout.
        {"a body offset inside the prefix", MacroBuilder().Description("Dem").Text("a\tb").BodyOffset(4).String(),
         MacroBuilder().Description("Dem").Text("ab").BodyOffset(4).String()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("A.WPM", c.macro);
        auto r = Sporrald(dir, {"A", "B"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dir.Read("B.WPM"), c.crushed);
    }
}

// Both sides of the conversion pass 65518 bytes. The digits come to 22890, so the input has 66000
// + 22890 + 1 words, or 177782 bytes, and the crushed body 30000 + 22890 + 1 words, or 105782
// bytes.
TEST(SporraldCli, ABodyOfMoreThan65518BytesIsCrushedWhole) {
    std::string body, crushed;
    for (int i = 0; i < 6000; ++i) {
        body += "{ASSIGN}counter~" + std::to_string(i) + "~\n";
        crushed += "{ASSIGN}AA~" + std::to_string(i) + "~";
    }
    body += "{\\\\0,0}";
    crushed += "{\\\\0,0}";
    TempDir dir;
    dir.Write("A.WPM", Macro(body));
    // Guards the premise of the test: a word is 2 bytes, and the input must exceed twice the size
    // in the test's name even if the loop above is changed.
    ASSERT_GT(NotationWords(body).size() * 2, 65518u * 2);
    auto r = Sporrald(dir, {"A", "B"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.Read("B.WPM"), Macro(crushed));
}

// Crushing must leave a macro that the converter reads without remark, so an empty stdout is
// checked both ways. The four named macros are read from the build folder and must have been built
// before this runs.
TEST(SporraldCli, ACrushedMacroConvertsToTextAndBackWithoutWarnings) {
    std::vector<std::string> macros;
    for (const char* name : {"accents", "chain", "greeting", "menu"})
        macros.push_back(ReadFileBytes(std::string(QUILLKIT_BUILD_DIR) + "/example-macros/" + name + ".wpm"));
    macros.push_back(MacroBuilder().Description("Counts to ten").Words(NotationWords(kCounting)).String());
    // A case list whose targets are labels defined further on, mixed with an Alt key, a numbered
    // variable, an extended character and a key.
    macros.push_back(MacroBuilder()
                         .Words(NotationWords("{CASE}{VARIABLE}k~~1~one~2~two~~{LABEL}one~{ALT Q}{VAR 3}"
                                              "{\\\\1,38}{LABEL}two~{CHAR}k~{Home}~{\\\\0,0}"))
                         .String());
    for (std::size_t i = 0; i < macros.size(); ++i) {
        SCOPED_TRACE(i);
        TempDir dir;
        dir.Write("A.WPM", macros[i]);
        auto crush = Sporrald(dir, {"A", "B"});
        // Stops here on failure, since the conversions below need B.WPM.
        ASSERT_EQ(crush.status, 0) << crush.err;
        auto toText = Tarvessa(dir, {"/iB.WPM", "/oB.TXT"});
        EXPECT_EQ(toText.status, 0) << toText.err;
        EXPECT_EQ(toText.out, "");
        auto back = Tarvessa(dir, {"/iB.TXT", "/oC.WPM"});
        EXPECT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(back.out, "");
        EXPECT_EQ(dir.Read("C.WPM"), dir.Read("B.WPM")) << dir.Read("B.TXT");
    }
}

}  // namespace
}  // namespace quillkit::testing

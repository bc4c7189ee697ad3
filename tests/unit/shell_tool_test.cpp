// Building and finding a tool's command: default extensions, switches, the program
// lookup, the command line's capacity, the monochrome switch and the file-pick mask.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "shell/brankoth.h"
#include "shell/dialogs.h"
#include "shell/run_tool.h"
#include "support/test_files.h"

namespace shell {
namespace {

using quillkit::testing::TempDir;

TEST(DefaultExtension, AddsTheExtensionOnlyToANameWithoutOne) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case kCases[] = {
        {"MYMAC", "MYMAC.WPM"},
        {"MYMAC.", "MYMAC."},                        // an empty extension is an extension
        {"MYMAC.TXT", "MYMAC.TXT"},
        {"", ""},
        {"C:", "C:"},
        {"C:MAC", "C:MAC.WPM"},
        {"MACROS\\", "MACROS\\"},
        {"MACROS/", "MACROS/"},
        {"C:\\MY.DIR\\MAC", "C:\\MY.DIR\\MAC.WPM"},   // a period in a directory is no extension
        {"/home/ann/my.dir/mac", "/home/ann/my.dir/mac.WPM"},
        {"/home/ann/.hidden", "/home/ann/.hidden"},   // the file-name part is empty
        {"a b", "a b.WPM"},
        {"V1.2:NOTES", "V1.2:NOTES"},                 // a period before a colon is an extension
        {"MY.DIR\\C:MAC", "MY.DIR\\C:MAC.WPM"},
    };
    for (const Case& c : kCases) EXPECT_EQ(DefaultExtension(c.name, "WPM"), c.expected) << c.name;
}

TEST(CommandSwitches, AppendSwitchAndMrsSwitch) {
    CommandLine line("/bin/tarvessa");
    AppendSwitch(line, 'i', "A.WPM");
    AppendSwitch(line, 'o', "");
    line.Append(MrsSwitch(0, "WP.MRS"));
    line.Append(MrsSwitch(1, ""));
    EXPECT_EQ(line.Text(), "/bin/tarvessa -iA.WPM -mWP.MRS -a");
    // A long name-table file is passed whole; the command line's capacity guards the length.
    std::string longName(79, 'N');
    EXPECT_EQ(MrsSwitch(1, longName), " -a" + longName);
}

TEST(CommandLineCapacity, ALineOfMoreThan255CharactersIsMarkedNotCut) {
    CommandLine line(std::string(250, 'x'));
    line.Append("12345");
    EXPECT_FALSE(line.TooLong());
    line.Append("6");
    EXPECT_TRUE(line.TooLong());
    EXPECT_EQ(line.Text().size(), 256u);
}

void MakeProgram(const std::string& path, mode_t mode) {
    quillkit::testing::WriteFileBytes(path, "#!/bin/sh\nexit 0\n");
    chmod(path.c_str(), mode);
}

TEST(FindTool, LooksBesideTheShellThenOnThePathButNeverInTheCurrentDirectory) {
    TempDir own, first, second, here;
    MakeProgram(own / "pelloc", 0755);
    MakeProgram(first / "glimmar", 0644);          // not executable
    mkdir((first / "sporrald").c_str(), 0755);      // a directory
    MakeProgram(second / "glimmar", 0755);
    MakeProgram(second / "sporrald", 0755);
    MakeProgram(second / "pelloc", 0755);
    MakeProgram(here / "quellim", 0755);
    std::string path = "relative/dir::" + first.Path() + ":" + second.Path() + "/";

    struct Case {
        const char* program;
        std::optional<std::string> found;
    };
    const Case kCases[] = {
        {"pelloc", own / "pelloc"},          // the shell's own directory first
        {"glimmar", second / "glimmar"},     // a file that is not executable does not count
        {"sporrald", second / "sporrald"},   // nor does a directory
        {"quellim", std::nullopt},           // the current directory is not searched
        {"frelnick", std::nullopt},
    };
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(here.Path().c_str()), 0);
    for (const Case& c : kCases) {
        EXPECT_EQ(FindTool(c.program, own.Path() + "/", path), c.found) << c.program;
        EXPECT_EQ(FindTool(c.program, own.Path(), ".:" + path), c.found) << c.program << " with . on the PATH";
    }
    ASSERT_EQ(chdir(saved), 0);
}

TEST(MonoSwitch, OnlyTheFirstArgumentWithSlashOrDashAndM) {
    struct Case {
        quillkit::Args args;
        bool mono;
    };
    const Case kCases[] = {
        {{"/M"}, true}, {{"-m"}, true}, {{"/Mono"}, true}, {{"-Mx", "/X"}, true},
        {{}, false}, {{"m"}, false}, {{"/X"}, false}, {{"/"}, false}, {{"/X", "/M"}, false}, {{"M/"}, false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(MonoSwitch(c.args), c.mono) << (c.args.empty() ? "(none)" : c.args[0]);
    }
}

TEST(PickMask, StartsInTheFieldsDirectoryOrTheStartDirectory) {
    struct Case {
        const char* value;
        const char* ext;
        const char* mask;
    };
    const Case kCases[] = {
        {"", "WPM", "/start/*.WPM"},
        {"A.WPM", "WPM", "/start/*.WPM"},
        {"/macros/", "WPM", "/macros/*.WPM"},
        {"MACROS\\", "*", "MACROS\\*.*"},
        {"A:", "MRS", "A:*.MRS"},
    };
    for (const Case& c : kCases) EXPECT_EQ(PickMask(c.value, c.ext, "/start/"), c.mask) << c.value;
}

TEST(CenteredHelp, CentresTheTextInABlankLine) {
    EXPECT_EQ(CenteredHelp("Exit (F7)", 15), "   Exit (F7)   ");
    EXPECT_EQ(CenteredHelp("", 4), "    ");
    EXPECT_EQ(CenteredHelp("too long", 3), "too");
}

}  // namespace
}  // namespace shell

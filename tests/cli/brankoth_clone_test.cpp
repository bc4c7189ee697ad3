// Clone in a real terminal, on a copy of the program: the message, the copy that still
// starts, the record in its file, and a program file the user may not replace.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "shell/shell_settings.h"
#include "support/test_files.h"
#include "support/tmux_driver.h"

namespace quillkit::testing {
namespace {

const std::string kMarker = std::string("\x08") + "CLONE IT";

std::string CopyProgram(const std::string& directory) {
    std::string copy = directory + "/brankoth";
    WriteFileBytes(copy, ReadFileBytes(ProgramFile("brankoth")));
    chmod(copy.c_str(), 0755);
    return copy;
}

// Chooses Clone by its letter and returns the message box's text row.
std::string CloneFromTheMenu(TmuxSession& session, const std::string& message) {
    EXPECT_TRUE(session.WaitFor("Change assignments in a macro")) << session.Text();
    session.SendKeys({"l"});
    EXPECT_TRUE(session.WaitFor(message)) << session.Text();
    // The box is drawn from the top: its last text row shows it is all there.
    EXPECT_TRUE(session.WaitFor("Press Any Key to Continue...")) << session.Text();
    return session.Lines().at(10);
}

TEST(BrankothClone, ClonesACopyThatStillStartsWithTheRecordInItsFile) {
    TempDir dir;
    std::string copy = CopyProgram(dir.Path());
    {
        TmuxSession session({copy});
        std::string row = CloneFromTheMenu(session, "Program Cloned");
        EXPECT_EQ(row, "        ║ Program Cloned                                              ║");
        EXPECT_EQ(session.Lines().at(12), "        ║  Press Any Key to Continue...                               ║");
        session.SendKeys({"Enter"});
        ASSERT_TRUE(session.WaitForGone("Program Cloned")) << session.Text();
        // The box leaves nothing behind: the menu is back as it was.
        EXPECT_TRUE(session.WaitFor("Save new defaults in Brankoth")) << session.Text();
        EXPECT_EQ(session.Lines().at(9), "                                 │Sporrald   │");
        EXPECT_EQ(session.Lines().at(13), "                                 │Clone      │");
        session.SendKeys({"Escape"});
        EXPECT_EQ(session.WaitForExit(), 0);
    }
    std::string bytes = ReadFileBytes(copy);
    std::size_t at = bytes.find(kMarker);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.find(kMarker, at + 1), std::string::npos) << "the marker occurs once";
    const auto* record = shell::RecordBytes(shell::Settings());
    EXPECT_EQ(bytes.substr(at, shell::kSettingsSize), std::string(record, record + shell::kSettingsSize));
    struct stat st;
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"brankoth"}) << "no copy is left beside the program";

    TmuxSession again({copy});
    EXPECT_TRUE(again.WaitFor("Change assignments in a macro")) << again.Text();
    again.SendKeys({"F7"});
    EXPECT_EQ(again.WaitForExit(), 0);
}

TEST(BrankothClone, AProgramFileTheUserMayNotReplaceIsNotCloned) {
    TempDir dir;
    dir.OpenToAll();
    std::string locked = dir / "locked";
    mkdir(locked.c_str(), 0755);
    std::string copy = CopyProgram(locked);
    // Neither the file nor its directory may be written by the user who runs it: an
    // unprivileged user when the tests run as root, else the tester.
    chmod(copy.c_str(), 0555);
    chmod(locked.c_str(), 0555);
    std::string before = ReadFileBytes(copy);
    TmuxOptions options;
    options.unprivileged = true;
    options.workingDirectory = dir.Path();
    TmuxSession session({copy}, options);
    std::string row = CloneFromTheMenu(session, "Unable to clone");
    EXPECT_EQ(row, "        ║ Unable to clone                                             ║");
    session.SendKeys({"Enter"});
    ASSERT_TRUE(session.WaitForGone("Unable to clone")) << session.Text();
    session.SendKeys({"Escape"});
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_EQ(ReadFileBytes(copy), before);
}

}  // namespace
}  // namespace quillkit::testing

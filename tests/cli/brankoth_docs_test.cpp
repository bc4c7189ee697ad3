// Read Docs and the DOS shell in a real terminal: the manual browser with a search and a
// jump to a line, the user's own shell with the reminder before every prompt (bash, and
// sh, which is dash here) and the way back, and the shell's screen staying under the
// output of what runs from it.
#include <gtest/gtest.h>

#include "support/test_files.h"
#include "support/tmux_driver.h"

namespace quillkit::testing {
namespace {

const std::string kMenuReady = "Change assignments in a macro";
const std::string kReminder = "Enter \"EXIT\" to return to Brankoth";

// The shell started from a pane whose normal screen already shows a line, so that a
// switch away from the shell's own screen would show it.
std::vector<std::string> FromAShell(const std::string& shell) {
    return {"/usr/bin/env", "TERM=xterm-256color", "SHELL=" + shell, "/bin/sh", "-c",
            "echo NORMAL-SCREEN-TEXT; exec \"$0\"", ProgramFile("brankoth")};
}

TEST(BrankothReadDocs, OpensTheManualFindsAWordGoesToALineAndLeaves) {
    TmuxSession session({ProgramFile("brankoth")});
    ASSERT_TRUE(session.WaitFor(kMenuReady)) << session.Text();
    session.SendKeys({"D"});
    ASSERT_TRUE(session.WaitFor("Quillkit.Doc   Line 1 of")) << session.Text();
    EXPECT_NE(session.Text().find("QUILLKIT USER'S MANUAL"), std::string::npos);
    // The question on row 1, the answer typed, the line found at the top.
    session.SendKeys({"F3"});
    ASSERT_TRUE(session.WaitFor("Find:")) << session.Text();
    session.SendKeys({"-l", "STEP 4"});
    session.SendKeys({"Enter"});
    ASSERT_TRUE(session.WaitForGone("Find:")) << session.Text();
    std::vector<std::string> lines = session.Lines();
    EXPECT_NE(lines.at(2).find("Step 4: list it."), std::string::npos) << session.Text();
    session.SendKeys({"F4"});
    ASSERT_TRUE(session.WaitFor("Line number:")) << session.Text();
    session.SendKeys({"-l", "3"});
    session.SendKeys({"Enter"});
    ASSERT_TRUE(session.WaitFor("Quillkit.Doc   Line 3 of")) << session.Text();
    EXPECT_NE(session.Lines().at(2).find("Tools for writers"), std::string::npos) << session.Text();
    session.SendKeys({"Escape"});
    ASSERT_TRUE(session.WaitFor("Read Quillkit.Doc (F1)")) << "the menu, on Read Docs\n" << session.Text();
    EXPECT_EQ(session.Lines().at(0), "╔════════ Brankoth Version 1.1 ═════════╗") << "row 1 is the title's again";
}

TEST(BrankothDosShell, TheReminderComesBeforeEveryPromptAndExitReturns) {
    for (const char* shell : {"/bin/bash", "/bin/sh"}) {
        SCOPED_TRACE(shell);
        TmuxSession session(FromAShell(shell));
        ASSERT_TRUE(session.WaitFor(kMenuReady)) << session.Text();
        session.SendKeys({"S"});
        ASSERT_TRUE(session.WaitFor("K bytes available")) << session.Text();
        ASSERT_TRUE(session.WaitFor(kReminder)) << session.Text();
        session.SendKeys({"-l", "echo one-$((40+2))"});
        session.SendKeys({"Enter"});
        ASSERT_TRUE(session.WaitFor("one-42")) << session.Text();
        // The reminder again before the next prompt, whatever the start-up files set.
        std::vector<std::string> lines = session.Lines();
        std::size_t answer = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == "one-42") answer = i;
        }
        ASSERT_GT(answer, 0u) << session.Text();
        ASSERT_TRUE(session.WaitFor("one-42\n" + kReminder)) << session.Text();
        EXPECT_EQ(session.Text().find("NORMAL-SCREEN-TEXT"), std::string::npos)
            << "the prompt works over the shell's screen\n" << session.Text();
        // EXIT in capitals returns too; the menu is drawn again.
        session.SendKeys({"-l", "EXIT"});
        session.SendKeys({"Enter"});
        ASSERT_TRUE(session.WaitFor("Go to DOS")) << "the menu, on DOS Shell\n" << session.Text();
        ASSERT_TRUE(session.WaitForGone(kReminder)) << session.Text();
        EXPECT_EQ(session.Lines().at(0), "╔════════ Brankoth Version 1.1 ═════════╗");
        session.SendKeys({"S"});
        ASSERT_TRUE(session.WaitFor(kReminder)) << session.Text();
        session.SendKeys({"-l", "exit"});
        session.SendKeys({"Enter"});
        ASSERT_TRUE(session.WaitFor("Go to DOS")) << session.Text();
        session.SendKeys({"q"});
        EXPECT_EQ(session.WaitForExit(), 0);
    }
}

TEST(BrankothRunTool, TheToolsOutputShowsOverTheShellsScreen) {
    TmuxSession session(FromAShell("/bin/sh"));
    ASSERT_TRUE(session.WaitFor(kMenuReady)) << session.Text();
    // Frelnick with no Input File: the real program shows its usage.
    session.SendKeys({"F"});
    ASSERT_TRUE(session.WaitFor("Frelnick Parameters")) << session.Text();
    session.SendKeys({"F9"});
    ASSERT_TRUE(session.WaitFor("Press Any Key to Continue...")) << session.Text();
    EXPECT_NE(session.Text().find("Frelnik alters the information"), std::string::npos) << session.Text();
    EXPECT_EQ(session.Text().find("NORMAL-SCREEN-TEXT"), std::string::npos)
        << "the terminal stayed on the shell's screen\n" << session.Text();
    session.SendKeys({"Enter"});
    ASSERT_TRUE(session.WaitFor("Change macro type")) << session.Text();
    EXPECT_EQ(session.Text().find("Frelnik alters"), std::string::npos) << "the shell's screen is back whole";
}

}  // namespace
}  // namespace quillkit::testing

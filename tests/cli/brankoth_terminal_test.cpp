// The shell's screen under the common terminal types: still there, cell by cell with its
// attributes, under a tool's output and under the DOS shell; and the DOS shell's
// directory of start-up files when the shell is ended by a signal meanwhile.
#include <signal.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "support/macro_builder.h"
#include "support/test_files.h"
#include "support/tmux_driver.h"

namespace quillkit::testing {
namespace {

const std::string kMenuReady = "Change assignments in a macro";
const std::string kReminder = "Enter \"EXIT\" to return to Brankoth";

// The row (from 0) of the first line that holds the text; -1 when none does.
int RowOf(const TmuxSession& session, const std::string& text) {
    std::vector<std::string> lines = session.Lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
}

// Every row above the one that holds the text is the desktop: 80 blanks that the
// shell wrote, in its main text attribute (bold yellow on blue; plain when monochrome).
void ExpectDesktopAbove(const TmuxSession& session, const std::string& text, bool mono) {
    int first = RowOf(session, text);
    ASSERT_GE(first, 5) << "the output starts low enough to leave the desktop above it\n" << session.Text();
    std::vector<std::vector<ScreenCell>> rows = session.Cells();
    for (int row = 0; row < first; ++row) {
        SCOPED_TRACE("row " + std::to_string(row + 1));
        const std::vector<ScreenCell>& cells = rows.at(static_cast<std::size_t>(row));
        ASSERT_EQ(cells.size(), 80u) << "a cell the shell wrote in every column\n";
        for (const ScreenCell& cell : cells) {
            ASSERT_EQ(cell.ch, " ");
            ASSERT_EQ(cell.bold, !mono);
            ASSERT_EQ(cell.fg, mono ? -1 : 33);
            ASSERT_EQ(cell.bg, mono ? -1 : 44);
            ASSERT_FALSE(cell.reverse);
        }
    }
}

struct TermCase {
    const char* term;
    bool mono;
};
const TermCase kTerms[] = {{"xterm-256color", false}, {"screen", false}, {"vt100", true}, {"linux", false}};

// The shell under a TERM (tmux sets its own for the pane, so env sets it last).
std::vector<std::string> BrankothUnder(const std::string& term) {
    return {"/usr/bin/env", "TERM=" + term, ProgramFile("brankoth")};
}

TEST(BrankothTerminal, TheShellsScreenStaysUnderAToolsOutputWithItsAttributes) {
    TempDir dir;
    dir.Write("hello.wpm", MacroBuilder().Text("Hello there").Bytes());
    for (const TermCase& c : kTerms) {
        SCOPED_TRACE(c.term);
        TmuxOptions options;
        options.workingDirectory = dir.Path();
        TmuxSession session(BrankothUnder(c.term), options);
        ASSERT_TRUE(session.WaitFor(kMenuReady)) << session.Text();
        session.SendKeys({"G"});
        ASSERT_TRUE(session.WaitFor("Glimmar Parameters")) << session.Text();
        session.SendKeys({"-l", "Hello"});
        session.SendKeys({"Tab"});
        session.SendKeys({"-l", "*.WPM"});
        session.SendKeys({"F9"});
        ASSERT_TRUE(session.WaitFor("Press Any Key to Continue...")) << session.Text();
        EXPECT_NE(session.Text().find("hello.wpm"), std::string::npos) << session.Text();
        ExpectDesktopAbove(session, "Glimmar Version 1.1", c.mono);
        session.SendKeys({"Enter"});
        ASSERT_TRUE(session.WaitFor("Find strings in macros")) << session.Text();
        EXPECT_EQ(session.Lines().at(0), "╔════════ Brankoth Version 1.1 ═════════╗");
    }
}

TEST(BrankothTerminal, TheShellsScreenStaysUnderTheDosShellWithItsAttributes) {
    for (const TermCase& c : kTerms) {
        SCOPED_TRACE(c.term);
        TmuxOptions options;
        options.env = {{"COMSPEC", "/bin/sh"}};
        TmuxSession session(BrankothUnder(c.term), options);
        ASSERT_TRUE(session.WaitFor(kMenuReady)) << session.Text();
        session.SendKeys({"S"});
        ASSERT_TRUE(session.WaitFor(kReminder)) << session.Text();
        ExpectDesktopAbove(session, "K bytes available", c.mono);
        session.SendKeys({"-l", "EXIT"});
        session.SendKeys({"Enter"});
        ASSERT_TRUE(session.WaitFor("Go to DOS")) << session.Text();
        EXPECT_EQ(session.Lines().at(0), "╔════════ Brankoth Version 1.1 ═════════╗");
    }
}

bool EmptyWithin(const TempDir& dir, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!dir.List().empty()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return true;
}

TEST(BrankothTerminal, TheDosShellsDirectoryGoesWhenTheShellIsEndedBySighupOrSigterm) {
    for (const char* how : {"the terminal closed", "SIGTERM"}) {
        SCOPED_TRACE(how);
        TempDir tmp;
        TmuxOptions options;
        options.env = {{"TMPDIR", tmp.Path()}, {"COMSPEC", "/bin/sh"}};
        TmuxSession session({ProgramFile("brankoth")}, options);
        ASSERT_TRUE(session.WaitFor(kMenuReady)) << session.Text();
        session.SendKeys({"S"});
        ASSERT_TRUE(session.WaitFor(kReminder)) << session.Text();
        std::vector<std::string> entries = tmp.List();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].rfind("brankoth-", 0), 0u) << entries[0];
        if (std::string(how) == "SIGTERM") kill(session.ProgramPid(), SIGTERM);
        else session.CloseTerminal();
        EXPECT_TRUE(EmptyWithin(tmp, 10000)) << tmp.List().front();
    }
}

}  // namespace
}  // namespace quillkit::testing

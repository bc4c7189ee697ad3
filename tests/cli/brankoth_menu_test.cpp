// Brankoth in a real terminal: the title window, the main menu, the help line, the keys
// that end the program and the monochrome form.
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "support/test_files.h"
#include "support/tmux_driver.h"

namespace quillkit::testing {
namespace {

// The screen after the start, rows 1 to 25, trailing blanks removed.
const std::vector<std::string> kStartScreen = {
    "╔════════ Brankoth Version 1.1 ═════════╗",
    "║(C) 2026 The Quillkit Project          ║",
    "║  The Quillkit Project                 ║",
    "║  12 Tilde Row                         ║",
    "║  Inkwell, IN 46000                    ║",
    "║  Made for macro writers        ╒═══════════╕",
    "╚════════════════════════════════│Quellim    │",
    "                                 │Tarvessa   │",
    "                                 │Dunmorex   │",
    "                                 │Sporrald   │",
    "                                 │Frelnick   │",
    "                                 │Glimmar    │",
    "                                 │Pelloc     │",
    "                                 │Clone      │",
    "                                 │Read Docs  │",
    "                                 │DOS Shell  │",
    "                                 │Quit       │",
    "                                 ╘═══════════╛",
    "",
    "",
    "",
    "",
    "",
    "                         Change assignments in a macro",
    "",
};

std::vector<std::string> Brankoth(const std::vector<std::string>& args = {}) {
    std::vector<std::string> command = {ProgramFile("brankoth")};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

TEST(BrankothMenu, StartsWithTheTitleTheElevenItemsAndTheHelpLine) {
    TmuxSession session(Brankoth());
    ASSERT_TRUE(session.WaitFor("Change assignments in a macro")) << session.Text();
    EXPECT_EQ(session.Lines(), kStartScreen);
}

TEST(BrankothMenu, TheHelpLineFollowsTheHighlight) {
    TmuxSession session(Brankoth());
    ASSERT_TRUE(session.WaitFor("Change assignments in a macro")) << session.Text();
    struct Step {
        std::vector<std::string> keys;
        std::string help;
    };
    const Step kSteps[] = {
        {{"Down"}, "Macro to Text/Text to Macro"},
        {{"Down", "Down"}, "Compress macros"},
        {{"Up"}, "What files does a macro need?"},
        {{"Home", "Up"}, "Exit (F7)"},
        {{"Up"}, "Go to DOS"},
        {{"Down", "Down"}, "Change assignments in a macro"},
    };
    for (const Step& step : kSteps) {
        session.SendKeys(step.keys);
        std::string expected = std::string((80 - step.help.size()) / 2, ' ') + step.help;
        ASSERT_TRUE(session.WaitFor(step.help)) << session.Text();
        EXPECT_EQ(session.Lines().at(23), expected);
    }
}

TEST(BrankothMenu, ASelectionLetterChoosesItsItem) {
    TmuxSession session(Brankoth());
    ASSERT_TRUE(session.WaitFor("Change assignments in a macro")) << session.Text();
    // A tool item chosen by its letter opens its screen; after F7 the menu comes back
    // with the highlight on that item.
    session.SendKeys({"x"});
    ASSERT_TRUE(session.WaitFor("Dunmorex Parameters")) << session.Text();
    session.SendKeys({"F7"});
    ASSERT_TRUE(session.WaitFor("What files does a macro need?")) << session.Text();
    session.SendKeys({"P"});
    ASSERT_TRUE(session.WaitFor("Pelloc Parameters")) << session.Text();
    session.SendKeys({"F7"});
    ASSERT_TRUE(session.WaitFor("Cross reference listing of a macro")) << session.Text();
    std::vector<std::string> lines = session.Lines();
    lines[23] = kStartScreen[23];
    EXPECT_EQ(lines, kStartScreen);
    session.SendKeys({"q"});
    EXPECT_EQ(session.WaitForExit(), 0);
}

TEST(BrankothMenu, WithoutAUtf8LocaleFramesUseTheTerminalsLineDrawingSet) {
    TmuxOptions options;
    options.env = {{"LANG", "C"}, {"LC_ALL", "C"}};
    TmuxSession session(Brankoth(), options);
    ASSERT_TRUE(session.WaitFor("Change assignments in a macro")) << session.Text();
    // tmux keeps line-drawing cells as the letters of that set: l q k x m j.
    std::vector<std::string> lines = session.Lines();
    EXPECT_EQ(lines.at(0), "lqqqqqqqq Brankoth Version 1.1 qqqqqqqqqk");
    EXPECT_EQ(lines.at(7), "                                 xTarvessa   x");
    EXPECT_EQ(lines.at(17), "                                 mqqqqqqqqqqqj");
}

TEST(BrankothMenu, AResizedTerminalIsDrawnAgain) {
    TmuxSession session(Brankoth());
    ASSERT_TRUE(session.WaitFor("Change assignments in a macro")) << session.Text();
    // Shrinking loses the cells outside; growing back must bring all of them again.
    session.Resize(60, 15);
    session.SendKeys({"Down"});
    ASSERT_TRUE(session.WaitForGone("Change assignments in a macro")) << session.Text();
    session.Resize(80, 25);
    session.SendKeys({"Up"});
    ASSERT_TRUE(session.WaitFor("Change assignments in a macro")) << session.Text();
    EXPECT_EQ(session.Lines(), kStartScreen);
}

// The start screen as it stands in a larger window, from the given column and row
// (from 0) on, the margins blank.
std::vector<std::string> StartScreenAt(int left, int top, int height) {
    std::vector<std::string> lines(static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < kStartScreen.size(); ++i) {
        if (!kStartScreen[i].empty()) lines[static_cast<std::size_t>(top) + i] = std::string(left, ' ') + kStartScreen[i];
    }
    return lines;
}

TEST(BrankothMenu, InALargerWindowTheWholeScreenStandsInTheMiddle) {
    TmuxOptions options;
    options.width = 100;
    options.height = 31;
    TmuxSession session(Brankoth(), options);
    ASSERT_TRUE(session.WaitFor("Change assignments in a macro")) << session.Text();
    // The help line too: on the screen's row 24, centred in its 80 columns.
    EXPECT_EQ(session.Lines(), StartScreenAt(10, 3, 31)) << session.Text();
    // The margins are plain blanks, not the desktop's blue.
    std::vector<std::vector<ScreenCell>> cells = session.Cells();
    const std::vector<ScreenCell>& row = cells.at(4);
    ASSERT_GE(row.size(), 91u) << session.Text(true);
    EXPECT_EQ(row.at(9).ch, " ");
    EXPECT_NE(row.at(9).bg, 44);
    EXPECT_EQ(row.at(10).bg, 44) << "the desktop from the screen's first column";
    EXPECT_EQ(row.at(89).bg, 44) << "to its last";
    EXPECT_NE(row.at(90).bg, 44);

    // Resized, it moves to the new middle.
    session.Resize(90, 27);
    session.SendKeys({"Down", "Up"});
    ASSERT_TRUE(session.WaitFor("Change assignments in a macro")) << session.Text();
    EXPECT_EQ(session.Lines(), StartScreenAt(5, 1, 27)) << session.Text();
}

TEST(BrankothMenu, EscF7AndQuitEndTheProgramWithStatusZero) {
    for (const char* key : {"Escape", "F7", "q", "Q"}) {
        SCOPED_TRACE(key);
        TmuxSession session(Brankoth());
        ASSERT_TRUE(session.WaitFor("Brankoth Version 1.1")) << session.Text();
        session.SendKeys({key});
        EXPECT_EQ(session.WaitForExit(), 0);
        EXPECT_EQ(session.Text().find("Brankoth Version"), std::string::npos) << session.Text();
    }
}

// The colour numbers (30-37 foreground, 40-47 background) that the captured screen's
// attribute sequences set.
std::set<int> ColoursSet(const std::string& escapes) {
    std::set<int> colours;
    for (std::size_t at = escapes.find("\x1b["); at != std::string::npos; at = escapes.find("\x1b[", at + 1)) {
        std::size_t end = escapes.find_first_not_of("0123456789;", at + 2);
        if (end == std::string::npos || escapes[end] != 'm') continue;
        std::istringstream params(escapes.substr(at + 2, end - at - 2));
        for (std::string p; std::getline(params, p, ';');) {
            int n = p.empty() ? 0 : std::stoi(p);
            if ((n >= 30 && n <= 37) || (n >= 40 && n <= 47)) colours.insert(n);
        }
    }
    return colours;
}

TEST(BrankothMenu, TheMonochromeSwitchDrawsWithoutColours) {
    TmuxSession colour(Brankoth());
    ASSERT_TRUE(colour.WaitFor("Change assignments in a macro")) << colour.Text();
    EXPECT_TRUE(ColoursSet(colour.Text(true)).count(44)) << "the colour form has a blue background";

    for (const char* form : {"/M", "-m", "/Mono"}) {
        SCOPED_TRACE(form);
        TmuxSession mono(Brankoth({form}));
        ASSERT_TRUE(mono.WaitFor("Change assignments in a macro")) << mono.Text();
        EXPECT_EQ(mono.Lines(), kStartScreen);
        std::string escapes = mono.Text(true);
        EXPECT_EQ(ColoursSet(escapes), std::set<int>{}) << escapes;
        EXPECT_NE(escapes.find("[7m"), std::string::npos) << "the highlighted item is in reverse video";
    }
}

TEST(BrankothMenu, ATerminalTooSmallOrWithoutCursorAddressingIsRefused) {
    struct Case {
        const char* what;
        int width, height;
        std::string term;
        std::string message;
    };
    const Case kCases[] = {
        {"79 columns", 79, 25, "", "Brankoth needs a screen of at least 80 x 25 characters (this one has 79 x 25)"},
        {"24 rows", 120, 24, "", "Brankoth needs a screen of at least 80 x 25 characters (this one has 120 x 24)"},
        {"a dumb terminal", 80, 25, "dumb", "Brankoth cannot use this terminal (check TERM)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TmuxOptions options;
        options.width = c.width;
        options.height = c.height;
        // The pane of a program that has ended may lose its last output, so a shell
        // around it shows the status and stays.
        std::string setTerm = c.term.empty() ? "" : "TERM=" + c.term + " ";
        std::string command = setTerm + ProgramFile("brankoth") + "; echo \"status $?\"; sleep 60";
        TmuxSession session({"sh", "-c", command}, options);
        ASSERT_TRUE(session.WaitFor("status ")) << session.Text();
        std::vector<std::string> lines = session.Lines();
        EXPECT_EQ(lines.at(0), c.message);
        EXPECT_EQ(lines.at(1), "status 1");
    }
}

TEST(BrankothMenu, WithoutATerminalItSaysSoAndEndsWithStatusOne) {
    // Standard input and output are files here, as under a test runner.
    ProgramResult result = RunProgram(ProgramFile("brankoth"), {"/M"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Brankoth needs a terminal\n");
    EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace quillkit::testing

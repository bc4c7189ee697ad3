// Each real tool run from its parameter screen on an example macro, in a real terminal:
// the shell beside the built tools, working among copies of the example macros, and the
// file or report the tool produced.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/test_files.h"
#include "support/tmux_driver.h"

namespace quillkit::testing {
namespace {

namespace fs = std::filesystem;

// A working directory holding copies of the compiled example macros.
class Examples {
public:
    // The built macros are found from the program's own path: two levels up from the file and into
    // example-macros, so a program at build/bin/brankoth would give build/example-macros. Tests
    // here rewrite and rename macros, so they work on copies, and each test starts from the same
    // set.
    Examples() {
        fs::path built = fs::path(ProgramFile("brankoth")).parent_path().parent_path() / "example-macros";
        for (const auto& entry : fs::directory_iterator(built)) {
            if (entry.path().extension() == ".wpm") {
                WriteFileBytes(dir_ / entry.path().filename().string(), ReadFileBytes(entry.path().string()));
            }
        }
    }
    // The options carry the directory's path, so an Examples object has to outlive the session
    // that works in it. The tests declare it first, and it is therefore destroyed last.
    TmuxOptions Options() const {
        TmuxOptions options;
        options.workingDirectory = dir_.Path();
        return options;
    }
    const TempDir& Dir() const { return dir_; }

private:
    TempDir dir_;
};

// With -l tmux sends the text literally, character by character. Without it a word that is also a
// key name, such as Tab, would be sent as that key.
void Type(TmuxSession& session, const std::string& text) { session.SendKeys({"-l", text}); }

// F9 pressed: the tool's output, the pause, and the menu again.
void AfterTheRun(TmuxSession& session, const std::string& shown) {
    // A failed ASSERT leaves this helper only; the calling test still goes on to its own checks of
    // the files.
    ASSERT_TRUE(session.WaitFor("Press Any Key to Continue...")) << session.Text();
    EXPECT_TRUE(session.WaitFor(shown)) << session.Text();
    session.SendKeys({"Enter"});
    // The prompt has to go before the title is looked for, so that the next wait is met by a
    // screen drawn after Enter and not by the one before it.
    ASSERT_TRUE(session.WaitForGone("Press Any Key to Continue...")) << session.Text();
    ASSERT_TRUE(session.WaitFor("Brankoth Version")) << session.Text();
}

// The bytes of a text as a macro stores it: one plain-character word per character.
std::string Words(const std::string& text) {
    std::string words;
    // The braces build a two-character string, which keeps the zero byte that a C string would
    // lose. "1~" becomes the bytes 31 00 7E 00, low byte first. Only ASCII text fits, since a
    // UTF-8 character would be split into several words.
    for (char c : text) words += std::string{c, '\0'};
    return words;
}

// The characters of a row of the screen from a column on (1-based), as UTF-8, trailing
// blanks removed.
std::string Columns(const std::string& row, int from, int count) {
    std::string out;
    int col = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
        auto byte = static_cast<unsigned char>(row[i]);
        // A UTF-8 continuation byte (binary 10xxxxxx) does not start a new column, so it is kept
        // or dropped together with its lead byte. In "║ab" the three bytes of the frame character
        // count as column 1, and column 2 is "a". This holds for characters one cell wide.
        if ((byte & 0xC0) != 0x80) ++col;
        if (col >= from && col < from + count) out += row[i];
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

TEST(BrankothTools, MakeRunStartsTheShellWhereTheExampleMacrosAreAlone) {
    // The parent directory is expected at the head of the list, so the sort below starts after it.
    std::vector<std::string> expected = {"../"};
    for (const auto& entry : fs::directory_iterator(fs::path(QUILLKIT_SOURCE_DIR) / "examples")) {
        // Every text there but CMakeLists.txt is an example macro.
        std::string stem = entry.path().stem().string();
        if (entry.path().extension() == ".txt" && stem != "CMakeLists") expected.push_back(stem + ".wpm");
    }
    std::sort(expected.begin() + 1, expected.end());
    // Without an example macro the expected list would be just "../", and an empty directory would
    // pass the comparison.
    ASSERT_GT(expected.size(), 1u);
    TmuxSession session({"/usr/bin/env", "BUILD=" + std::string(QUILLKIT_BUILD_DIR),
                         std::string(QUILLKIT_SOURCE_DIR) + "/scripts/run-main"});
    ASSERT_TRUE(session.WaitFor("Brankoth Version")) << session.Text();
    // F5 in the manual lists everything (*.*) of the directory the shell started in.
    session.SendKeys({"F1"});
    ASSERT_TRUE(session.WaitFor("Quillkit.Doc   Line 1 of")) << session.Text();
    session.SendKeys({"F5"});
    ASSERT_TRUE(session.WaitFor("/example-macros/*.*")) << session.Text();
    session.SendKeys({"Enter"});
    ASSERT_TRUE(session.WaitFor(" ../ ")) << session.Text();
    // The list's interior: columns 25 to 55, rows 5 to 20.
    std::vector<std::string> lines = session.Lines();
    std::vector<std::string> listed;
    // The window shows 16 rows, so the comparison has room for "../" and 15 macros. Screen rows
    // count from 1 and the vector from 0, hence row - 1.
    for (int row = 5; row <= 20; ++row) {
        std::string entry = Columns(lines.at(static_cast<std::size_t>(row - 1)), 25, 31);
        // Columns has already cut the trailing blanks, so an entry that is not empty holds a
        // non-blank character and the search for it succeeds.
        if (!entry.empty()) listed.push_back(entry.substr(entry.find_first_not_of(' ')));
    }
    EXPECT_EQ(listed, expected) << session.Text();
}

TEST(BrankothTools, TarvessaTurnsAnExampleMacroIntoText) {
    Examples examples;
    TmuxSession session({ProgramFile("brankoth")}, examples.Options());
    ASSERT_TRUE(session.WaitFor("Brankoth Version")) << session.Text();
    session.SendKeys({"T", "-", "Tab", "Tab", "Tab"});   // Input Macro; Output becomes Ascii
    Type(session, "greeting");
    session.SendKeys({"Tab"});
    Type(session, "greeting.txt");
    session.SendKeys({"F9"});
    AfterTheRun(session, "TARVESSA Version 1.2");
    // The name was typed in lower case; the file is expected under the upper-cased name.
    std::string text = examples.Dir().Read("GREETING.TXT");
    // rfind with position 0 can match only at the start, so this checks how the text begins, not
    // merely that the heading occurs somewhere.
    EXPECT_EQ(text.rfind("File           GREETING", 0), 0u) << text;
    EXPECT_NE(text.find("{ASSIGN}1~World~\r\n"), std::string::npos) << text;
}

TEST(BrankothTools, TarvessaDumpsTheNamesOfTheConfiguredTable) {
    Examples examples;
    TmuxSession session({ProgramFile("brankoth")}, examples.Options());
    ASSERT_TRUE(session.WaitFor("Brankoth Version")) << session.Text();
    // The name-table field left empty: TARVESSA.CFG beside the program names the table.
    session.SendKeys({"T", "Up", "y", "Tab"});
    Type(session, "names.txt");
    session.SendKeys({"F9"});
    AfterTheRun(session, "TARVESSA Version 1.2");
    std::string names = examples.Dir().Read("NAMES.TXT");
    // The dump may be long, so a failure prints its first 200 characters only.
    EXPECT_NE(names.find("ASSIGN"), std::string::npos) << names.substr(0, 200);
}

TEST(BrankothTools, QuellimGivesAVariableANewValue) {
    Examples examples;
    TmuxSession session({ProgramFile("brankoth")}, examples.Options());
    ASSERT_TRUE(session.WaitFor("Brankoth Version")) << session.Text();
    session.SendKeys({"u"});
    Type(session, "greeting");
    session.SendKeys({"Tab", "Tab"});
    Type(session, "Reader");
    session.SendKeys({"F9"});
    AfterTheRun(session, "DONE");
    std::string macro = examples.Dir().Read("greeting.wpm");
    // The macro stores a zero byte after each plain character, so the search has to be for the
    // stored form. A search for the bare letters "World" would find nothing whether or not the old
    // value was still there, and the check below would prove nothing.
    EXPECT_NE(macro.find(Words("1~Reader~")), std::string::npos);
    EXPECT_EQ(macro.find(Words("World")), std::string::npos);
}

TEST(BrankothTools, FrelnickRestampsAndRenamesAnExampleMacro) {
    Examples examples;
    TmuxSession session({ProgramFile("brankoth")}, examples.Options());
    ASSERT_TRUE(session.WaitFor("Brankoth Version")) << session.Text();
    session.SendKeys({"F"});
    Type(session, "menu.wpm");
    session.SendKeys({"Tab", "+", "+", "+", "F9"});   // WP51 to DR10
    ASSERT_TRUE(session.WaitFor("Press Any Key to Continue...")) << session.Text();
    session.SendKeys({"Enter"});
    ASSERT_TRUE(session.WaitFor("Brankoth Version")) << session.Text();
    // The restamped macro replaces the old one: after the run the file must exist under the new
    // extension and no longer under the old.
    EXPECT_FALSE(examples.Dir().Exists("menu.wpm"));
    ASSERT_TRUE(examples.Dir().Exists("menu.DRM")) << "the base name as on disk, the new extension";
    std::string macro = examples.Dir().Read("menu.DRM");
    // The size is checked first because the next line reads byte 8, which must lie within the
    // string.
    ASSERT_GE(macro.size(), 16u);
    EXPECT_EQ(static_cast<unsigned char>(macro[8]), 15) << "DrawPerfect";
}

TEST(BrankothTools, SporraldCrushesAnExampleMacroAndListsItsChanges) {
    Examples examples;
    TmuxSession session({ProgramFile("brankoth")}, examples.Options());
    ASSERT_TRUE(session.WaitFor("Brankoth Version")) << session.Text();
    session.SendKeys({"r"});
    Type(session, "menu");
    session.SendKeys({"Tab"});
    Type(session, "small");
    // The report field does not start empty: three backspaces take out the characters in it, so
    // that the name typed next stands alone.
    session.SendKeys({"Tab", "Tab", "Tab", "Tab", "BSpace", "BSpace", "BSpace"});
    Type(session, "changes.txt");
    session.SendKeys({"F9"});
    // The command in the box before the run; the program by name when the path is long.
    ASSERT_TRUE(session.WaitFor("sporrald MENU.WPM SMALL.WPM >CHANGES.TXT")) << session.Text();
    session.SendKeys({"Enter"});
    AfterTheRun(session, "Sporrald Version 1.1");
    std::string changes = examples.Dir().Read("CHANGES.TXT");
    EXPECT_NE(changes.find("Labels"), std::string::npos) << changes;
    // The line pairs the label LETTER with the name AA, so the blanks between them are part of
    // what is checked.
    EXPECT_NE(changes.find("         LETTER        AA"), std::string::npos) << changes;
    std::string small = examples.Dir().Read("SMALL.WPM");
    ASSERT_GE(small.size(), 16u);
    // The hex escape ends at FF because W is no hex digit, so the literal is the four bytes FF, W,
    // P, C.
    EXPECT_EQ(small.substr(0, 4), "\xFFWPC");
    EXPECT_LT(small.size(), examples.Dir().Read("menu.wpm").size()) << "layout and comments are gone";
}

TEST(BrankothTools, GlimmarFindsATextAcrossTheExampleMacros) {
    Examples examples;
    TmuxSession session({ProgramFile("brankoth")}, examples.Options());
    ASSERT_TRUE(session.WaitFor("Brankoth Version")) << session.Text();
    session.SendKeys({"G"});
    Type(session, "dear");
    session.SendKeys({"Tab"});
    Type(session, "*");
    session.SendKeys({"Tab", "BSpace", "BSpace", "BSpace"});
    Type(session, "found.txt");
    session.SendKeys({"F9"});
    AfterTheRun(session, "Glimmar Version 1.1");
    std::string found = examples.Dir().Read("FOUND.TXT");
    EXPECT_NE(found.find("menu.wpm"), std::string::npos) << found;
    // A macro without the text must be left out of the report. A tool that just listed the files
    // matching "*" would pass the check above but fail here.
    EXPECT_EQ(found.find("greeting.wpm"), std::string::npos) << found;
}

TEST(BrankothTools, PellocListsAnExampleMacroIntoAFile) {
    Examples examples;
    TmuxSession session({ProgramFile("brankoth")}, examples.Options());
    ASSERT_TRUE(session.WaitFor("Brankoth Version")) << session.Text();
    // The name-table field left empty: PELLOC.CFG beside the program names the table.
    session.SendKeys({"P"});
    Type(session, "menu");
    session.SendKeys({"Tab", "BSpace", "BSpace", "BSpace"});
    Type(session, "menu.lst");
    session.SendKeys({"F9"});
    AfterTheRun(session, "PELLOC Version 1.2");
    std::string report = examples.Dir().Read("MENU.LST");
    EXPECT_NE(report.find("MENU.WPM"), std::string::npos) << report;
    EXPECT_NE(report.find("LETTER"), std::string::npos) << report;
    // The command is expected in braces by name, which also shows that a name table was found
    // although the field was left empty.
    EXPECT_NE(report.find("{CASE}"), std::string::npos) << report;
}

TEST(BrankothTools, DunmorexListsWhatAnExampleMacroCalls) {
    Examples examples;
    TmuxSession session({ProgramFile("brankoth")}, examples.Options());
    ASSERT_TRUE(session.WaitFor("Brankoth Version")) << session.Text();
    session.SendKeys({"x"});
    Type(session, "chain");
    session.SendKeys({"Tab", "Tab", "BSpace", "BSpace", "BSpace"});
    Type(session, "calls.lst");
    session.SendKeys({"F9"});
    AfterTheRun(session, "Dunmorex Version 1.0");
    std::string calls = examples.Dir().Read("CALLS.LST");
    EXPECT_NE(calls.find("Nests:"), std::string::npos) << calls;
    // "Nests:" and "Chains:" are section headings; SETUP.WPM is a called macro, listed in upper
    // case with its extension.
    EXPECT_NE(calls.find("SETUP.WPM"), std::string::npos) << calls;
    EXPECT_NE(calls.find("Chains:"), std::string::npos) << calls;
}

}  // namespace
}  // namespace quillkit::testing

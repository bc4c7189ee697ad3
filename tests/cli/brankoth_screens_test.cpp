// The seven parameter screens in a real terminal: where their titles, prompts and fields
// lie, the protection rules, the default extensions, F1 and back, Esc staying, F7
// leaving, and F9 running a stand-in tool from PATH that records the arguments it got,
// so the command line each screen builds is checked as the tool sees it.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/test_files.h"
#include "support/tmux_driver.h"

namespace quillkit::testing {
namespace {

// A copy of the shell with the manual beside it, stand-in tools on PATH and a working
// directory of its own. The copy is not beside the real tools, so the stand-ins run.
class ShellRig {
public:
    ShellRig() {
        for (const char* sub : {"bin", "tools", "work"}) mkdir((dir_ / sub).c_str(), 0755);
        program_ = dir_ / "bin/brankoth";
        WriteFileBytes(program_, ReadFileBytes(ProgramFile("brankoth")));
        chmod(program_.c_str(), 0755);
        WriteFileBytes(dir_ / "bin/Quillkit.Doc", ReadFileBytes(ProgramFile("Quillkit.Doc")));
        for (const char* tool : {"quellim", "tarvessa", "dunmorex", "sporrald", "frelnick", "glimmar", "pelloc"}) {
            std::string path = dir_ / (std::string("tools/") + tool);
            // One argument per line, and a line on standard output for redirections.
            WriteFileBytes(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"${0%/*}/${0##*/}.args\"\n"
                                 "echo \"stand-in ${0##*/} ran\"\n");
            chmod(path.c_str(), 0755);
        }
    }
    TmuxOptions Options() const {
        TmuxOptions options;
        options.workingDirectory = dir_ / "work";
        return options;
    }
    // The search path is set on the command itself: the pane's shell would put its own
    // in place of one given to the session.
    std::vector<std::string> Command() const { return {"/usr/bin/env", "PATH=" + dir_ / "tools" + ":/usr/bin:/bin", program_}; }
    // The arguments the stand-in got, one per element; nothing when it did not run.
    std::vector<std::string> ArgsOf(const std::string& tool) const {
        std::ifstream in(dir_ / ("tools/" + tool + ".args"));
        std::vector<std::string> args;
        for (std::string line; std::getline(in, line);) args.push_back(line);
        return args;
    }
    std::string Work(const std::string& name) const { return dir_ / ("work/" + name); }
    const std::string& Program() const { return program_; }

private:
    TempDir dir_;
    std::string program_;
};

// The characters of a screen row from a column on (both 1-based), as UTF-8.
std::string Cut(const std::vector<std::string>& lines, int row, int col, std::size_t count) {
    if (row < 1 || static_cast<std::size_t>(row) > lines.size()) return "";
    const std::string& line = lines[static_cast<std::size_t>(row - 1)];
    std::string out;
    int at = 0;
    std::size_t taken = 0;
    for (std::size_t i = 0; i < line.size() && taken < count;) {
        std::size_t length = 1;
        auto lead = static_cast<unsigned char>(line[i]);
        if (lead >= 0xF0) length = 4;
        else if (lead >= 0xE0) length = 3;
        else if (lead >= 0xC0) length = 2;
        if (++at >= col) {
            out += line.substr(i, length);
            ++taken;
        }
        i += length;
    }
    while (taken++ < count) out += ' ';
    return out;
}

std::size_t Columns(const std::string& utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

// A text that should stand at a row and column of a window's interior.
struct Place {
    int row, col;
    std::string text;
};

struct Form {
    int left, top, right, bottom;
    std::string title;
};

// Checks the frame, title and key line of a parameter screen and the texts placed in it.
void ExpectScreen(const TmuxSession& session, const Form& form, const std::vector<Place>& places) {
    std::vector<std::string> lines = session.Lines();
    int width = form.right - form.left + 1;
    std::string top = Cut(lines, form.top - 1, form.left - 1, static_cast<std::size_t>(width + 2));
    EXPECT_EQ(Cut(lines, form.top - 1, form.left - 1, 1), "╔") << session.Text();
    EXPECT_EQ(Cut(lines, form.bottom + 1, form.right + 1, 1), "╝") << session.Text();
    int titleAt = form.left + (width - static_cast<int>(Columns(form.title))) / 2;
    EXPECT_EQ(Cut(lines, form.top - 1, titleAt, Columns(form.title)), form.title) << top;
    std::string keys = " f1=help, f7=accept all f9=execute ";
    int keysAt = form.left + (width - static_cast<int>(keys.size())) / 2;
    EXPECT_EQ(Cut(lines, form.bottom + 1, keysAt, keys.size()), keys);
    for (const Place& p : places) {
        EXPECT_EQ(Cut(lines, form.top + p.row - 1, form.left + p.col - 1, Columns(p.text)), p.text)
            << "at row " << p.row << ", column " << p.col << "\n" << session.Text();
    }
}

// The help text as the screen centres it in its help width.
std::string Help(const std::string& text, int width) {
    std::string line(static_cast<std::size_t>(width), ' ');
    line.replace((line.size() - text.size()) / 2, text.size(), text);
    return line;
}

const std::string kMenuReady = "Change assignments in a macro";
const std::string kPause = "Press Any Key to Continue...";

// Opens a screen from the menu by its selection letter.
void Open(TmuxSession& session, const std::string& letter, const std::string& title) {
    ASSERT_TRUE(session.WaitFor("Brankoth Version")) << session.Text();
    session.SendKeys({letter});
    ASSERT_TRUE(session.WaitFor(title)) << session.Text();
}

// F1 shows the manual over the screen; Esc brings the screen back as it was.
void ManualAndBack(TmuxSession& session, const std::string& title) {
    std::string before = session.Text();
    session.SendKeys({"F1"});
    ASSERT_TRUE(session.WaitFor("Quillkit.Doc   Line 1 of")) << session.Text();
    session.SendKeys({"Escape"});
    ASSERT_TRUE(session.WaitForGone("Quillkit.Doc   Line")) << session.Text();
    ASSERT_TRUE(session.WaitFor(title)) << session.Text();
    EXPECT_EQ(session.Text(), before) << "the same screen with the same values";
}

// Esc stays on the screen; F7 goes back to the menu.
void EscStaysF7Leaves(TmuxSession& session, const std::string& title) {
    session.SendKeys({"Escape"});
    session.SendKeys({"F2"});   // a key that does nothing: the screen has had time to act on Esc
    ASSERT_TRUE(session.WaitFor(title)) << session.Text();
    session.SendKeys({"F7"});
    ASSERT_TRUE(session.WaitForGone(title)) << session.Text();
    ASSERT_TRUE(session.WaitFor("Brankoth Version")) << session.Text();
}

// F9 and the pause after the stand-in ran; back at the menu afterwards.
void RunAndReturn(TmuxSession& session, const std::string& shown) {
    ASSERT_TRUE(session.WaitFor(kPause)) << session.Text();
    if (!shown.empty()) {
        EXPECT_TRUE(session.WaitFor(shown)) << session.Text();
    }
    session.SendKeys({"Enter"});
    ASSERT_TRUE(session.WaitForGone(kPause)) << session.Text();
    ASSERT_TRUE(session.WaitFor("Brankoth Version")) << session.Text();
}

void Type(TmuxSession& session, const std::string& text) { session.SendKeys({"-l", text}); }

const Form kQuellim{10, 5, 70, 20, " Quellim Parameters "};
const Form kTarvessa{5, 3, 74, 20, "Tarvessa Parameters"};
const Form kDunmorex{18, 8, 62, 20, "Dunmorex Parameters"};
const Form kSporrald{15, 6, 57, 19, "Sporrald Parameters"};
const Form kFrelnick{15, 6, 57, 14, "Frelnick Parameters"};
const Form kGlimmar{14, 5, 64, 20, "Glimmar Parameters"};
const Form kPelloc{20, 5, 61, 18, "Pelloc Parameters"};

TEST(BrankothScreens, Quellim) {
    ShellRig rig;
    TmuxSession session(rig.Command(), rig.Options());
    Open(session, "u", kQuellim.title);
    std::vector<Place> places = {{2, 5, "Input File"}, {14, 2, Help("Enter Macroname or @filename      ", 59)}};
    for (int n = 0; n < 10; ++n) places.push_back({3 + n, 5, "Assign to  Var " + std::to_string(n)});
    ExpectScreen(session, kQuellim, places);
    // The input is upper-cased, cleaned and given the macro extension on leaving.
    Type(session, "c:\\macros\\\\mine");
    session.SendKeys({"Tab"});
    ASSERT_TRUE(session.WaitFor("Enter string to assign to variable")) << session.Text();
    ExpectScreen(session, kQuellim, {{2, 25, "C:\\MACROS\\MINE.WPM "}});
    Type(session, "v 1");
    ManualAndBack(session, kQuellim.title);
    EscStaysF7Leaves(session, kQuellim.title);
    // The values stay for the next opening; a command file closes the Var fields.
    Open(session, "u", kQuellim.title);
    ExpectScreen(session, kQuellim, {{2, 25, "C:\\MACROS\\MINE.WPM"}, {3, 25, "v 1"}});
    for (int i = 0; i < 20; ++i) session.SendKeys({"BSpace"});
    Type(session, "@jobs");
    session.SendKeys({"Tab"});
    Type(session, "x");   // Tab skipped the Var fields: still in the input field
    session.SendKeys({"F9"});
    RunAndReturn(session, "stand-in quellim ran");
    EXPECT_EQ(rig.ArgsOf("quellim"), (std::vector<std::string>{"@JOBSX"}));
}

TEST(BrankothScreens, QuellimPassesEachVarAsTheToolSplitsIt) {
    ShellRig rig;
    TmuxSession session(rig.Command(), rig.Options());
    Open(session, "u", kQuellim.title);
    Type(session, "a");
    session.SendKeys({"Tab"});
    Type(session, "x");
    session.SendKeys({"Tab", "Tab", "Tab"});
    Type(session, "two words");
    session.SendKeys({"F9"});
    RunAndReturn(session, "");
    EXPECT_EQ(rig.ArgsOf("quellim"), (std::vector<std::string>{"A.WPM", "-0x", "-3two", "words"}));
}

TEST(BrankothScreens, Tarvessa) {
    ShellRig rig;
    WriteFileBytes(rig.Work("OUT.TXT"), "old");
    TmuxSession session(rig.Command(), rig.Options());
    Open(session, "T", kTarvessa.title);
    std::string rule(68, '-');
    ExpectScreen(session, kTarvessa,
                 {{2, 5, "                  SET FILE TYPES FIRST!"}, {4, 5, "Input"}, {4, 15, "Ascii"},
                  {4, 27, "Output"}, {4, 38, "Macro"}, {4, 50, "MRS/MRQ"}, {4, 60, "MRS"}, {5, 1, rule},
                  {6, 27, "FILE NAMES"}, {8, 8, "Input File"}, {9, 8, "Output File"}, {10, 8, "MRS/MRQ File"},
                  {12, 1, rule}, {13, 27, "OPTIONS"}, {15, 5, "Macro Space"}, {15, 20, "·"},
                  {15, 27, "{\\nn} for low ascii?"}, {15, 48, "Y"}, {15, 53, "Dump?"}, {15, 59, "N"},
                  {17, 8, "Dump Output"}, {18, 2, Help("Press spacebar, \"+\", or \"-\" to select", 69)}});
    // Input Macro: entering Output with both sides Macro makes it Ascii.
    session.SendKeys({"-", "Tab"});
    ASSERT_TRUE(session.WaitFor("Ascii       MRS/MRQ")) << session.Text();
    ExpectScreen(session, kTarvessa, {{4, 15, "Macro"}, {4, 38, "Ascii"}});
    // The macro side gets the extension, the text side none.
    session.SendKeys({"Tab", "Tab"});
    Type(session, "greeting");
    session.SendKeys({"Tab"});
    Type(session, "out.txt");
    session.SendKeys({"Tab"});
    Type(session, "wp.mrs");
    session.SendKeys({"Tab"});
    ASSERT_TRUE(session.WaitFor("Enter macrospace character")) << session.Text();
    ExpectScreen(session, kTarvessa, {{8, 24, "GREETING.WPM "}, {9, 24, "OUT.TXT "}, {10, 24, "WP.MRS "}});
    // Dump Output is protected while Dump is No: Tab from Dump goes round to Input.
    session.SendKeys({"Tab", "Tab", "Tab"});
    ASSERT_TRUE(session.WaitFor(Help("Press spacebar, \"+\", or \"-\" to select", 69))) << session.Text();
    ManualAndBack(session, kTarvessa.title);
    session.SendKeys({"F9"});
    ASSERT_TRUE(session.WaitFor("Output file exists. Overwrite it? (Y/N):")) << session.Text();
    session.SendKeys({"n"});
    ASSERT_TRUE(session.WaitForGone("Overwrite it?")) << session.Text();
    ExpectScreen(session, kTarvessa, {{8, 24, "GREETING.WPM"}, {9, 24, "OUT.TXT"}});
    session.SendKeys({"F9"});
    ASSERT_TRUE(session.WaitFor("Overwrite it?")) << session.Text();
    session.SendKeys({"y"});
    RunAndReturn(session, "stand-in tarvessa ran");
    EXPECT_EQ(rig.ArgsOf("tarvessa"), (std::vector<std::string>{"-iGREETING.WPM", "-oOUT.TXT", "-mWP.MRS", "-n"}));
}

TEST(BrankothScreens, TarvessaDumpGoesToItsOwnCheckedFile) {
    ShellRig rig;
    WriteFileBytes(rig.Work("NAMES.TXT"), "old");
    TmuxSession session(rig.Command(), rig.Options());
    Open(session, "T", kTarvessa.title);
    session.SendKeys({"Up"});   // round to Dump
    ASSERT_TRUE(session.WaitFor("Yes means no conversion - just list of commands")) << session.Text();
    session.SendKeys({"y", "Tab"});
    ASSERT_TRUE(session.WaitFor(Help("Enter filename", 69))) << session.Text();
    session.SendKeys({"F9"});
    ASSERT_TRUE(session.WaitFor("Dump Output needs a file name")) << session.Text();
    session.SendKeys({"Enter"});
    ASSERT_TRUE(session.WaitForGone("needs a file name")) << session.Text();
    Type(session, "names.txt");
    session.SendKeys({"F9"});
    ASSERT_TRUE(session.WaitFor("Overwrite it?")) << session.Text();
    session.SendKeys({"y"});
    RunAndReturn(session, "");
    EXPECT_EQ(rig.ArgsOf("tarvessa"), (std::vector<std::string>{"-d"}));
    EXPECT_EQ(ReadFileBytes(rig.Work("NAMES.TXT")), "stand-in tarvessa ran\n");
}

TEST(BrankothScreens, Dunmorex) {
    ShellRig rig;
    TmuxSession session(rig.Command(), rig.Options());
    Open(session, "x", kDunmorex.title);
    ExpectScreen(session, kDunmorex,
                 {{2, 2, "Input File"}, {4, 2, "Shell MacDir"}, {6, 2, "Output To"}, {6, 15, "CON"},
                  {9, 2, Help("May include wildcards (?,*)", 42)}});
    Type(session, "*");
    session.SendKeys({"Tab"});
    ASSERT_TRUE(session.WaitFor("Optional")) << session.Text();
    ExpectScreen(session, kDunmorex, {{2, 15, "*.WPM "}});
    ManualAndBack(session, kDunmorex.title);
    EscStaysF7Leaves(session, kDunmorex.title);
    Open(session, "x", kDunmorex.title);
    session.SendKeys({"Tab", "Tab", "BSpace", "BSpace", "BSpace"});
    Type(session, "calls.lst");
    session.SendKeys({"F9"});
    RunAndReturn(session, "");
    EXPECT_EQ(rig.ArgsOf("dunmorex"), (std::vector<std::string>{"*.WPM"}));
    EXPECT_EQ(ReadFileBytes(rig.Work("CALLS.LST")), "stand-in dunmorex ran\n");
}

TEST(BrankothScreens, Sporrald) {
    ShellRig rig;
    WriteFileBytes(rig.Work("OUT.WPM"), "old");
    TmuxSession session(rig.Command(), rig.Options());
    Open(session, "r", kSporrald.title);
    ExpectScreen(session, kSporrald,
                 {{2, 2, "Input File"}, {4, 2, "Output File"}, {6, 2, "Keep File"}, {8, 2, "Crush Vars?"},
                  {8, 15, "Y"}, {8, 20, "Crush Labs?"}, {8, 33, "Y"}, {10, 2, "Changes File"}, {10, 20, "CON"},
                  {12, 2, Help("Macro.  Default extension is WPM", 40)}});
    Type(session, "in");
    session.SendKeys({"Tab"});
    ASSERT_TRUE(session.WaitFor("Default extension is WPM")) << session.Text();
    Type(session, "out");
    session.SendKeys({"Tab", "Tab", "n", "Tab", "n", "Tab"});
    // Nothing crushed: the Changes File is skipped and Tab comes round to the input.
    ASSERT_TRUE(session.WaitFor(Help("Macro.  Default extension is WPM", 40))) << session.Text();
    ExpectScreen(session, kSporrald, {{2, 20, "IN.WPM "}, {4, 20, "OUT.WPM "}, {8, 15, "N"}, {8, 33, "N"}});
    ManualAndBack(session, kSporrald.title);
    session.SendKeys({"F9"});
    ASSERT_TRUE(session.WaitFor("Overwrite it?")) << session.Text();
    session.SendKeys({"N"});
    ASSERT_TRUE(session.WaitForGone("Overwrite it?")) << session.Text();
    session.SendKeys({"F9"});
    ASSERT_TRUE(session.WaitFor("Overwrite it?")) << session.Text();
    session.SendKeys({"Y"});
    // The command is shown before it runs; the program by name, as the path is long.
    ASSERT_TRUE(session.WaitFor("║ sporrald IN.WPM OUT.WPM  -NVL")) << session.Text();
    session.SendKeys({"Enter"});
    RunAndReturn(session, "stand-in sporrald ran");
    EXPECT_EQ(rig.ArgsOf("sporrald"), (std::vector<std::string>{"IN.WPM", "OUT.WPM", "-NVL"}));
}

TEST(BrankothScreens, SporraldListsItsChangesIntoTheChangesFile) {
    ShellRig rig;
    TmuxSession session(rig.Command(), rig.Options());
    Open(session, "r", kSporrald.title);
    Type(session, "a");
    session.SendKeys({"Tab"});
    Type(session, "b");
    session.SendKeys({"Tab"});
    Type(session, "keep");
    session.SendKeys({"Tab", "n", "Tab", "Tab", "BSpace", "BSpace", "BSpace"});
    Type(session, "changes");
    session.SendKeys({"F9"});
    ASSERT_TRUE(session.WaitFor("║ sporrald A.WPM B.WPM KEEP -NV>CHANGES")) << session.Text();
    session.SendKeys({"Enter"});
    RunAndReturn(session, "");
    EXPECT_EQ(rig.ArgsOf("sporrald"), (std::vector<std::string>{"A.WPM", "B.WPM", "KEEP", "-NV"}));
    EXPECT_EQ(ReadFileBytes(rig.Work("CHANGES")), "stand-in sporrald ran\n");
}

TEST(BrankothScreens, Frelnick) {
    ShellRig rig;
    TmuxSession session(rig.Command(), rig.Options());
    Open(session, "F", kFrelnick.title);
    ExpectScreen(session, kFrelnick,
                 {{2, 2, "Input File"}, {4, 2, "Target"}, {4, 20, "WP51"}, {6, 2, Help("Enter filename", 40)}});
    Type(session, "a.wpm");
    session.SendKeys({"Tab", "-", "-"});
    ASSERT_TRUE(session.WaitFor("LP11")) << session.Text();
    ManualAndBack(session, kFrelnick.title);
    EscStaysF7Leaves(session, kFrelnick.title);
    Open(session, "F", kFrelnick.title);
    ExpectScreen(session, kFrelnick, {{2, 20, "A.WPM"}, {4, 20, "LP11"}});
    session.SendKeys({"Tab", "+", "F9"});
    RunAndReturn(session, "stand-in frelnick ran");
    EXPECT_EQ(rig.ArgsOf("frelnick"), (std::vector<std::string>{"A.WPM", "WP50"}));
}

TEST(BrankothScreens, Glimmar) {
    ShellRig rig;
    TmuxSession session(rig.Command(), rig.Options());
    Open(session, "G", kGlimmar.title);
    ExpectScreen(session, kGlimmar,
                 {{3, 3, "Text to Find"}, {5, 3, "Macro File Spec"}, {7, 3, "Output file"}, {7, 20, "CON"},
                  {9, 3, "Case Sensitive"}, {9, 20, "N"}, {9, 25, "Full"}, {9, 32, "N"}, {11, 3, "MRS/MRQ"},
                  {11, 20, "MRS"}, {13, 3, "MRS/MRQ file"},
                  {14, 2, Help("Use quotes if string has blanks", 49)}});
    // A brace opens the name fields; the full report stays closed while output is CON.
    Type(session, "{Home}");
    session.SendKeys({"Tab"});
    Type(session, "*");
    session.SendKeys({"Tab", "Tab", "Tab"});
    ASSERT_TRUE(session.WaitFor(Help("Press spacebar, \"+\", or \"-\" to select", 49))) << session.Text();
    session.SendKeys({"Space", "Tab"});
    ASSERT_TRUE(session.WaitFor("Enter filename, Extension defaults to MRQ")) << session.Text();
    Type(session, "wp");
    ManualAndBack(session, kGlimmar.title);
    session.SendKeys({"F9"});
    RunAndReturn(session, "stand-in glimmar ran");
    EXPECT_EQ(rig.ArgsOf("glimmar"), (std::vector<std::string>{"{Home}", "*.WPM", "-aWP", "-C"}));
}

TEST(BrankothScreens, GlimmarWithoutABraceAndWithBlanks) {
    ShellRig rig;
    TmuxSession session(rig.Command(), rig.Options());
    Open(session, "G", kGlimmar.title);
    Type(session, "two words");
    session.SendKeys({"Tab"});
    ASSERT_TRUE(session.WaitFor("Text has blanks, needs quotation marks")) << session.Text();
    session.SendKeys({"Enter"});
    ASSERT_TRUE(session.WaitForGone("needs quotation marks")) << session.Text();
    Type(session, "a");
    session.SendKeys({"Tab", "BSpace", "BSpace", "BSpace"});
    Type(session, "found");
    session.SendKeys({"Tab", "y", "Tab", "y", "Tab"});
    // With a file as output Full opens; without a brace the name fields stay closed.
    ASSERT_TRUE(session.WaitFor("Use quotes if string has blanks")) << session.Text();
    ExpectScreen(session, kGlimmar, {{9, 20, "Y"}, {9, 32, "Y"}});
    session.SendKeys({"F9"});
    ASSERT_TRUE(session.WaitFor("Text has blanks")) << session.Text();
    session.SendKeys({"Enter"});
    RunAndReturn(session, "");
    EXPECT_EQ(rig.ArgsOf("glimmar"), (std::vector<std::string>{"two", "words", "A.WPM", "-F"}));
    EXPECT_EQ(ReadFileBytes(rig.Work("FOUND")), "stand-in glimmar ran\n");
}

TEST(BrankothScreens, Pelloc) {
    ShellRig rig;
    TmuxSession session(rig.Command(), rig.Options());
    Open(session, "P", kPelloc.title);
    ExpectScreen(session, kPelloc,
                 {{2, 2, "Input File"}, {4, 2, "Output file"}, {4, 20, "CON"}, {6, 2, "MRS/MRQ"}, {6, 20, "MRS"},
                  {8, 2, "MRS/MRQ file"}, {10, 2, "Macro Space"}, {10, 15, "·"}, {10, 20, "{\\nn} for low ascii?"},
                  {10, 41, "Y"}, {12, 2, Help("Macro.  Default extension is WPM", 41)}});
    Type(session, "menu");
    session.SendKeys({"Tab"});
    ASSERT_TRUE(session.WaitFor("CON (screen), PRN (printer), or Filename")) << session.Text();
    ExpectScreen(session, kPelloc, {{2, 20, "MENU.WPM "}});
    ManualAndBack(session, kPelloc.title);
    EscStaysF7Leaves(session, kPelloc.title);
    Open(session, "P", kPelloc.title);
    session.SendKeys({"Tab", "Tab", "Tab", "Tab"});
    Type(session, "#");
    session.SendKeys({"Tab", "n", "F9"});
    RunAndReturn(session, "stand-in pelloc ran");
    EXPECT_EQ(rig.ArgsOf("pelloc"), (std::vector<std::string>{"-iMENU.WPM", "-s\\35"}));
}

TEST(BrankothScreens, ClonedValuesComeBackInEveryScreenAfterARestart) {
    ShellRig rig;
    struct Value {
        std::string letter, title, typed, shown;
    };
    const Value kValues[] = {
        {"u", kQuellim.title, "q1", "Q1.WPM"},       {"T", kTarvessa.title, "", "Ascii"},
        {"x", kDunmorex.title, "d1", "D1.WPM"},      {"r", kSporrald.title, "s1", "S1.WPM"},
        {"F", kFrelnick.title, "f1", "Input File        F1"},          {"G", kGlimmar.title, "g1", "Text to Find     g1"},
        {"P", kPelloc.title, "p1", "P1.WPM"},
    };
    {
        TmuxSession session(rig.Command(), rig.Options());
        for (const Value& v : kValues) {
            Open(session, v.letter, v.title);
            if (v.typed.empty()) {
                session.SendKeys({"+"});   // Tarvessa's Input type: Ascii to WP5
            } else {
                Type(session, v.typed);
                session.SendKeys({"Tab"});
            }
            session.SendKeys({"F7"});
            ASSERT_TRUE(session.WaitForGone(v.title)) << session.Text();
        }
        session.SendKeys({"l"});
        ASSERT_TRUE(session.WaitFor("Program Cloned")) << session.Text();
        session.SendKeys({"Enter", "q"});
        ASSERT_EQ(session.WaitForExit(), 0);
    }
    TmuxSession again(rig.Command(), rig.Options());
    for (const Value& v : kValues) {
        Open(again, v.letter, v.title);
        std::string shown = v.typed.empty() ? "Input     WP5" : v.shown;
        EXPECT_TRUE(again.WaitFor(shown)) << v.title << "\n" << again.Text();
        again.SendKeys({"F7"});
        ASSERT_TRUE(again.WaitForGone(v.title)) << again.Text();
    }
}

}  // namespace
}  // namespace quillkit::testing

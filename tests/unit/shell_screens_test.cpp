// The parameter screens: the command line each builds from its settings, the path
// cleaning and extensions, and the screens' rules on a screen in memory (protection,
// default extensions, help lines, the output questions, F1, Esc, F7 and F9).
#include <sys/stat.h>

#include <functional>

#include <gtest/gtest.h>

#include "shell/dialogs.h"
#include "shell/parameter_screens.h"
#include "support/test_files.h"

namespace shell {
namespace {

using kit::Key;
using quillkit::testing::TempDir;

// One row of the command-line table: `set` changes a fresh copy of the initial settings, `append`
// is the builder under test, and `parameters` is compared exactly, so its leading, doubled and
// trailing blanks all count.
struct CommandCase {
    const char* what;
    void (*append)(CommandLine&, const ShellSettings&);
    std::function<void(ShellSettings&)> set;
    std::string parameters;   // what follows the program path
};

// N is deduced from the field, so one helper serves fields of different capacities. Assign cuts
// text that is longer than the capacity, so an overlong value in a case would be shortened without
// an error.
template <std::size_t N>
void Put(ShortString<N>& field, const char* text) {
    field.Assign(text);
}

TEST(ScreenCommands, EachScreenBuildsItsToolsCommandLine) {
    const CommandCase kCases[] = {
        {"quellim vars in digit order, empty ones left out", AppendQuellimParameters,
         [](ShellSettings& s) {
             Put(s.quellimInputFile, "A.WPM");
             // Var 3 is set before Var 0 on purpose: the expected line has -0 before -3, which
             // shows that the order comes from the digits and not from the assignments.
             Put(s.quellimVar[3], "two words");
             Put(s.quellimVar[0], "x");
         },
         " A.WPM -0x -3two words"},
        {"quellim command file: no vars", AppendQuellimParameters,
         [](ShellSettings& s) {
             Put(s.quellimInputFile, "@JOBS.TXT");
             // Var 1 holds a value, yet the line must not carry it: an input that starts with "@"
             // drops the -digit switches.
             Put(s.quellimVar[1], "kept");
         },
         " @JOBS.TXT"},
        {"tarvessa macro to text", AppendTarvessaParameters,
         [](ShellSettings& s) {
             // Only the names are set here. The -n comes from the initial low-ascii value of 1,
             // and the initial macro space of 250 adds no -s switch.
             Put(s.tarvessaInputFile, "A.WPM");
             Put(s.tarvessaOutputFile, "A.TXT");
             Put(s.tarvessaMrsFile, "WP.MRS");
         },
         " -iA.WPM -oA.TXT -mWP.MRS -n"},
        {"tarvessa document output, MRQ, space 35, no low ascii", AppendTarvessaParameters,
         [](ShellSettings& s) {
             Put(s.tarvessaInputFile, "A.WPM");
             Put(s.tarvessaOutputFile, "A.DOC");
             // Each setting changes one part of the line: output type 2 turns -o into -w,
             // name-file choice 1 turns -m into -a, space 35 adds -s\35 (a single backslash once
             // the literal is read), and low ascii 0 removes -n.
             s.tarvessaOutputType = 2;
             s.tarvessaMrsChoice = 1;
             Put(s.tarvessaMrsFile, "WP.MRQ");
             s.tarvessaMacroSpace = 35;
             s.tarvessaLowAscii = 0;
         },
         " -iA.WPM -wA.DOC -aWP.MRQ -s\\35"},
        {"tarvessa without a name file passes no switch for it", AppendTarvessaParameters,
         [](ShellSettings& s) { Put(s.tarvessaInputFile, "A.TXT"); }, " -iA.TXT -n"},
        {"tarvessa dump ignores the file names", AppendTarvessaParameters,
         [](ShellSettings& s) {
             Put(s.tarvessaInputFile, "A.WPM");
             // With the dump on, the input file set above disappears from the line, and so does
             // the -n that the initial low-ascii value would give. The name-table switch stays,
             // ahead of -d.
             s.tarvessaDump = 1;
             Put(s.tarvessaDumpOutput, "NAMES.TXT");
             s.tarvessaMrsChoice = 1;
             Put(s.tarvessaMrsFile, "WP.MRQ");
         },
         " -aWP.MRQ -d >NAMES.TXT"},
        {"tarvessa dump without a name file leaves the table to the configuration", AppendTarvessaParameters,
         [](ShellSettings& s) {
             s.tarvessaDump = 1;
             Put(s.tarvessaDumpOutput, "NAMES.TXT");
         },
         " -d >NAMES.TXT"},
        {"dunmorex to the screen, no directory", AppendDunmorexParameters,
         [](ShellSettings& s) { Put(s.dunmorexInputFile, "*.WPM"); }, " *.WPM "},
        {"dunmorex to the printer", AppendDunmorexParameters,
         [](ShellSettings& s) {
             Put(s.dunmorexInputFile, "A.WPM");
             Put(s.dunmorexShellMacDir, "SHELL");
             // The output field starts as CON, which adds no redirection in the case before this
             // one; PRN does, with no blank before the ">". The blank after the input file is
             // written even when the directory is empty, which is why that earlier line ends in
             // one.
             Put(s.dunmorexOutputTo, "PRN");
         },
         " A.WPM SHELL>PRN"},
        {"sporrald crushing both", AppendSporraldParameters,
         [](ShellSettings& s) {
             Put(s.sporraldInputFile, "A.WPM");
             Put(s.sporraldOutputFile, "B.WPM");
             // Here the initial changes file, CON, is passed on as a redirection, unlike CON in
             // the Dunmorex cases. With an empty keep file its separating blank remains, as the
             // next case expects.
             Put(s.sporraldKeepFile, "KEEP");
         },
         " A.WPM B.WPM KEEP>CON"},
        {"sporrald both crushed, no keep file", AppendSporraldParameters,
         [](ShellSettings& s) {
             Put(s.sporraldInputFile, "A.WPM");
             Put(s.sporraldOutputFile, "B.WPM");
         },
         " A.WPM B.WPM >CON"},
        {"sporrald labels only", AppendSporraldParameters,
         [](ShellSettings& s) {
             Put(s.sporraldInputFile, "A.WPM");
             Put(s.sporraldOutputFile, "B.WPM");
             // The two blanks before -NV are the one that precedes the empty keep file and the one
             // that belongs to the switch. Turning a crush setting off adds its letter: V for
             // variables, L for labels, VL for both.
             s.sporraldCrushVars = 0;
             Put(s.sporraldChangesFile, "CH.TXT");
         },
         " A.WPM B.WPM  -NV>CH.TXT"},
        {"sporrald variables only", AppendSporraldParameters,
         [](ShellSettings& s) {
             Put(s.sporraldInputFile, "A.WPM");
             Put(s.sporraldOutputFile, "B.WPM");
             s.sporraldCrushLabs = 0;
         },
         " A.WPM B.WPM  -NL>CON"},
        {"sporrald crushing nothing: no redirection", AppendSporraldParameters,
         [](ShellSettings& s) {
             Put(s.sporraldInputFile, "A.WPM");
             Put(s.sporraldOutputFile, "B.WPM");
             // The changes file still holds its initial CON, but with both settings at 0 there is
             // nothing to report, so the ">" part is left out altogether.
             s.sporraldCrushVars = s.sporraldCrushLabs = 0;
         },
         " A.WPM B.WPM  -NVL"},
        {"frelnick", AppendFrelnickParameters,
         [](ShellSettings& s) {
             Put(s.frelnickInputFile, "A.WPM");
             s.frelnickTarget = 11;
         },
         " A.WPM LP11"},
        {"glimmar to the screen: never -F", AppendGlimmarParameters,
         [](ShellSettings& s) {
             Put(s.glimmarTextToFind, "hello");
             Put(s.glimmarFileSpec, "*.WPM");
             // Full is on, but the output file is still the initial CON, so -F is held back. The
             // name file is not passed either, because the text to find has no brace. The -C comes
             // from the case setting's initial 0.
             s.glimmarFull = 1;
             Put(s.glimmarMrsFile, "WP.MRS");
         },
         " hello *.WPM -C"},
        {"glimmar brace name, case sensitive, full report to a file", AppendGlimmarParameters,
         [](ShellSettings& s) {
             // The brace in the text is what lets the name-table switch through. Case sensitivity
             // set to 1 removes -C, and a real output file lets -F appear together with the
             // redirection.
             Put(s.glimmarTextToFind, "{Home}x");
             Put(s.glimmarFileSpec, "*.WPM");
             Put(s.glimmarOutputFile, "FOUND.TXT");
             s.glimmarCaseSensitive = 1;
             s.glimmarFull = 1;
             s.glimmarMrsChoice = 1;
             Put(s.glimmarMrsFile, "WP.MRQ");
         },
         " {Home}x *.WPM -aWP.MRQ -F >FOUND.TXT"},
        {"glimmar text with blanks goes unquoted", AppendGlimmarParameters,
         [](ShellSettings& s) {
             Put(s.glimmarTextToFind, "two words");
             Put(s.glimmarFileSpec, "A.WPM");
         },
         " two words A.WPM -C"},
        {"pelloc to the screen", AppendPellocParameters,
         [](ShellSettings& s) {
             Put(s.pellocInputFile, "A.WPM");
             Put(s.pellocMrsFile, "WP.MRS");
         },
         " -iA.WPM -mWP.MRS -n"},
        {"pelloc without a name file leaves the table to the configuration", AppendPellocParameters,
         [](ShellSettings& s) {
             Put(s.pellocInputFile, "A.WPM");
             // Choice 1 would select -a, but with an empty name file no bare -a may appear.
             // MrsSwitch itself returns " -a" for an empty name, so the screen's builder has to
             // make this check.
             s.pellocMrsChoice = 1;
         },
         " -iA.WPM -n"},
        {"pelloc MRQ, space 35, to a file", AppendPellocParameters,
         [](ShellSettings& s) {
             Put(s.pellocInputFile, "A.WPM");
             s.pellocMrsChoice = 1;
             Put(s.pellocMrsFile, "WP.MRQ");
             s.pellocMacroSpace = 35;
             s.pellocLowAscii = 0;
             Put(s.pellocOutputFile, "A.LST");
         },
         " -iA.WPM -aWP.MRQ -s\\35 >A.LST"},
    };
    for (const CommandCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each case starts from its own copy of the initial settings, so values set by one row
        // cannot leak into the next, and the shared Settings() is not touched.
        ShellSettings s = InitialSettings();
        c.set(s);
        CommandLine line("/bin/tool");
        c.append(line, s);
        EXPECT_EQ(line.Text(), "/bin/tool" + c.parameters);
    }
}

TEST(ScreenCommands, CleanedPathAndShortExtension) {
    // A run of separators shrinks to one, however long it is: "sub///a.wpm" becomes "sub/a.wpm".
    // Only the start of the path and the place right after a drive colon keep a doubled one.
    const std::pair<const char*, const char*> kPaths[] = {
        {"C:\\MACROS\\\\LONGMACRONAME.WPMX", "C:\\MACROS\\LONGMACRONAME.WPMX"},   // names are not cut
        {"\\\\SERVER\\SHARE\\\\A.WPM", "\\\\SERVER\\SHARE\\A.WPM"},            // the start keeps both
        {"C:\\\\A.WPM", "C:\\\\A.WPM"},                                         // so does a drive colon
        {"macros//sub///a.wpm", "macros/sub/a.wpm"},
        {"", ""},
    };
    for (const auto& [path, cleaned] : kPaths) EXPECT_EQ(CleanedPath(path), cleaned) << path;
    // The extension is taken from the file-name part alone and cut to three characters: LONGER
    // gives LON, while the period in MY.DIR/A belongs to a directory and gives nothing.
    const std::pair<const char*, const char*> kExtensions[] = {
        {"A.WPM", "WPM"}, {"A.LONGER", "LON"}, {"A", ""}, {"MY.DIR/A", ""}, {"A.", ""},
    };
    for (const auto& [name, ext] : kExtensions) EXPECT_EQ(ShortExtension(name), ext) << name;
}

// A desktop whose tools are stand-ins beside the shell's program file, with a run hook
// that records the command instead of running it.
class ScreenTest : public ::testing::Test {
protected:
    // Settings() is shared by the whole process, so it is reset before each test as well as after
    // it. The working directory changes too, so that relative names such as OUT.LST are looked up
    // in the test's own directory.
    void SetUp() override {
        Settings() = InitialSettings();
        for (const char* tool : {kQuellimProgram, kTarvessaProgram, kDunmorexProgram, kSporraldProgram,
                                 kFrelnickProgram, kGlimmarProgram, kPellocProgram}) {
            tools_.Write(tool, "#!/bin/sh\n");
            // The tool lookup accepts only executable files, so without this mode the screens
            // would find no program beside the shell and record no command.
            chmod((tools_ / tool).c_str(), 0755);
        }
        desk_.programFile = tools_ / "brankoth";
        desk_.startDirectory = work_.Path() + "/";
        // The hook replaces RunCommand from the member initializer. It stores the complete command
        // and returns 0, so tests can count the runs and compare the text without starting a
        // process.
        desk_.runHook = [this](const std::string& command, bool, const UserRoutine&, const std::string&) {
            commands_.push_back(command);
            return static_cast<std::int16_t>(0);
        };
        // With a null buffer getcwd allocates the string itself; the fixture owns it until
        // TearDown frees it.
        here_ = getcwd(nullptr, 0);
        ASSERT_EQ(chdir(work_.Path().c_str()), 0);
    }
    // GoogleTest calls this even after a failed assertion in the test body, so the old directory
    // and the initial settings are restored for whatever test runs next in the process.
    void TearDown() override {
        EXPECT_EQ(chdir(here_), 0);
        free(here_);
        Settings() = InitialSettings();
    }
    // Runs a screen on the keys; the text typed goes in as single characters.
    void Work(void (*screen)(Desktop&), std::vector<Key> keys) {
        screen_.Script(std::move(keys));
        screen(desk_);
    }
    // Makes one key from each byte, so it suits plain ASCII text only; a multi-byte character
    // would be split into several keys.
    static std::vector<Key> Typed(const std::string& text) {
        std::vector<Key> keys;
        for (char c : text) keys.push_back(Key::Typed(std::string(1, c)));
        return keys;
    }
    static std::vector<Key> Join(std::initializer_list<std::vector<Key>> parts) {
        std::vector<Key> keys;
        for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
        return keys;
    }
    // Snapshots build up over several Work calls in one test. The at() call throws for a shot that
    // was not taken, so a wrong index fails the test instead of reading past the end.
    bool Shows(std::size_t shot, const std::string& text) const {
        return screen_.Snapshots().at(shot).find(text) != std::string::npos;
    }
    std::string Program(const char* tool) const { return tools_ / tool; }

    TempDir tools_, work_;
    kit::MemoryScreen screen_;
    // Must stay below screen_: members are initialized in declaration order, and the desktop is
    // built on that screen. SetUp fills in the program file, start directory and hook.
    Desktop desk_{screen_, "/", RunCommand, ""};
    std::vector<std::string> commands_;
    char* here_ = nullptr;
    const Key tab_ = Key::Of(Key::Tab), esc_ = Key::Of(Key::Esc), f1_ = Key::Of(Key::F1), f5_ = Key::Of(Key::F5),
              f7_ = Key::Of(Key::F7), f9_ = Key::Of(Key::F9), up_ = Key::Of(Key::Up), any_ = Key::Typed(" ");
};

TEST_F(ScreenTest, QuellimCleansTheInputAndACommandFileClosesTheVarFields) {
    Settings().quellimVar[2].Assign("old");
    // The input is upper-cased as typed and cleaned on leaving; Tab then goes to Var 0.
    Work(QuellimScreen, Join({Typed("c:\\macros\\\\longname"), {tab_}, Typed("v"), {f7_}}));
    EXPECT_EQ(Settings().quellimInputFile.Value(), "C:\\MACROS\\LONGNAME.WPM");
    EXPECT_EQ(Settings().quellimVar[0].Value(), "v") << "not upper-cased";
    EXPECT_TRUE(commands_.empty()) << "F7 runs nothing";

    // With "@" the Var fields are skipped: Tab comes back to the input field.
    Settings().quellimInputFile.Assign("");
    // The X shows where Tab went: it lands after "@JOBS.TXT" in the input field. Had a Var field
    // been open, it would have taken the X instead.
    Work(QuellimScreen, Join({Typed("@jobs.txt"), {tab_}, Typed("X"), {f9_}}));
    EXPECT_EQ(Settings().quellimInputFile.Value(), "@JOBS.TXTX");
    ASSERT_EQ(commands_.size(), 1u);
    // Var 0 ("v" from the first run) and Var 2 ("old") still hold their values, because settings
    // survive between runs of a screen; neither may reach the command.
    EXPECT_EQ(commands_[0], Program(kQuellimProgram) + " @JOBS.TXTX");
}

TEST_F(ScreenTest, EscStaysF1ReadsTheManualAndComesBackWithTheValues) {
    // No manual anywhere here: Read Docs says so, and the screen is still open.
    const char* path = std::getenv("PATH");
    std::string saved = path ? path : "";
    // An empty search path keeps an installed copy of the manual or its reader from changing the
    // result. The old value was copied into a string first, since setenv may invalidate the
    // pointer that getenv returned.
    setenv("PATH", "/nonexistent", 1);
    Work(DunmorexScreen, Join({Typed("a"), {esc_, f1_, any_}, Typed("b"), {f7_}}));
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(Settings().dunmorexInputFile.Value(), "AB.WPM");
    std::size_t shots = screen_.Snapshots().size();
    ASSERT_GE(shots, 4u);
    // The shots follow the keys: 0 is the screen before "a", 1 before Esc, 2 before F1, 3 the
    // message that any_ dismisses, and 4 the screen waiting for "b".
    EXPECT_TRUE(Shows(3, "Unable to find Quillkit.Doc")) << screen_.Snapshots()[3];
    EXPECT_TRUE(Shows(4, "Dunmorex Parameters")) << "back on the same screen";
    EXPECT_TRUE(commands_.empty());
}

TEST_F(ScreenTest, TheOverwriteQuestionKeepsTheScreenOnNoAndRunsOnYes) {
    work_.Write("OUT.LST", "old");
    Settings().pellocInputFile.Assign("A");
    Settings().pellocOutputFile.Assign("OUT.LST");
    // The first F9 brings up the question and "n" returns to the screen; the second F9 asks again
    // and "y" runs the tool. One recorded command in total proves that the "n" ran nothing.
    Work(PellocScreen, {f9_, Key::Typed("n"), f9_, Key::Typed("y")});
    EXPECT_TRUE(Shows(1, "Output file exists. Overwrite it? (Y/N):"));
    EXPECT_TRUE(Shows(2, "Pelloc Parameters")) << "No keeps the screen open";
    ASSERT_EQ(commands_.size(), 1u);
    // F9 leaves the field first, so the default extension is there.
    EXPECT_EQ(commands_[0], Program(kPellocProgram) + " -iA.WPM -n >OUT.LST");
    EXPECT_EQ(work_.Read("OUT.LST"), "old") << "the stand-in hook writes nothing";
}

TEST_F(ScreenTest, TarvessaKeepsOneSideAMacroAndChecksTheDumpOutput) {
    ShellSettings& s = Settings();
    // The output type is initially 0 as well, so both sides now stand at Macro, the combination
    // that the screen must resolve when Output is entered.
    s.tarvessaInputType = 0;
    // Entering Output with both sides Macro makes it Ascii.
    Work(TarvessaScreen, {tab_, f7_});
    EXPECT_EQ(s.tarvessaOutputType, 1);
    EXPECT_TRUE(Shows(0, "Dump? N"));

    // Dump Yes opens Dump Output; an empty one is refused, a full one is asked about.
    work_.Write("NAMES.TXT", "old");
    // Remembers where the second run's snapshots begin, so the search for the refusal does not
    // look at the first run.
    std::size_t from = screen_.Snapshots().size();
    // Up from the first field wraps round to Dump, since Dump Output is still closed. "y" opens it
    // and Tab enters it; the first F9 is refused, and after the name is typed F9 asks about
    // overwriting, once answered with "n" and once with "y".
    Work(TarvessaScreen, Join({{up_}, Typed("y"), {tab_, f9_, any_}, Typed("names.txt"),
                               {f9_, Key::Typed("n"), f9_, Key::Typed("y")}}));
    EXPECT_EQ(s.tarvessaDump, 1);
    bool refused = false;
    for (std::size_t i = from; i < screen_.Snapshots().size(); ++i) refused |= Shows(i, "Dump Output needs a file name");
    EXPECT_TRUE(refused);
    ASSERT_EQ(commands_.size(), 1u);
    EXPECT_EQ(commands_[0], Program(kTarvessaProgram) + " -d >NAMES.TXT");
}

TEST_F(ScreenTest, TarvessaAddsMacroExtensionsOnlyToTheMacroSide) {
    ShellSettings& s = Settings();
    s.tarvessaInputType = 0;
    s.tarvessaOutputType = 1;
    // Three Tabs pass the two type fields and the name-file choice to reach the input file, and
    // one more reaches the output file. The same "a" typed in both becomes A.WPM on the Macro side
    // and plain A on the Ascii side.
    Work(TarvessaScreen, Join({{tab_, tab_, tab_}, Typed("a"), {tab_}, Typed("a"), {f9_}}));
    EXPECT_EQ(s.tarvessaInputFile.Value(), "A.WPM");
    EXPECT_EQ(s.tarvessaOutputFile.Value(), "A");
    ASSERT_EQ(commands_.size(), 1u);
    EXPECT_EQ(commands_[0], Program(kTarvessaProgram) + " -iA.WPM -oA -n");
}

TEST_F(ScreenTest, SporraldShowsItsCommandAndClosesTheChangesFileWhenNothingIsCrushed) {
    ShellSettings& s = Settings();
    // The double Tab passes over the keep file to reach Crush Vars. The last any_ dismisses the
    // display of the command, which comes before the run.
    Work(SporraldScreen, Join({Typed("in"), {tab_}, Typed("out"), {tab_, tab_}, Typed("n"), {tab_}, Typed("n"),
                               {tab_, f9_, any_}}));
    EXPECT_EQ(s.sporraldInputFile.Value(), "IN.WPM");
    EXPECT_EQ(s.sporraldOutputFile.Value(), "OUT.WPM") << "the input's extension";
    std::string expected = Program(kSporraldProgram) + " IN.WPM OUT.WPM  -NVL";
    ASSERT_EQ(commands_.size(), 1u);
    EXPECT_EQ(commands_[0], expected);
    // Tab after Crush Labs skipped the protected Changes File back to the input field.
    bool shown = false;
    // Only the first 55 characters are searched for, so the check does not depend on how the rest
    // of a long command is laid out on the screen.
    for (std::size_t i = 0; i < screen_.Snapshots().size(); ++i) shown |= Shows(i, expected.substr(0, 55));
    EXPECT_TRUE(shown) << "the command is shown before the run";
}

TEST_F(ScreenTest, FrelnickStepsBackFromTheFirstTargetToTheLast) {
    Settings().frelnickTarget = 0;
    // One "-" on target 0 must wrap round to 11, the last target, instead of going below zero; the
    // command then ends in LP11.
    Work(FrelnickScreen, Join({Typed("a.wpm"), {tab_}, Typed("-"), {f9_}}));
    ASSERT_EQ(commands_.size(), 1u);
    EXPECT_EQ(commands_[0], Program(kFrelnickProgram) + " A.WPM LP11") << "no default extension either";
}

TEST_F(ScreenTest, GlimmarOpensTheNameFieldsForABraceAndWarnsOfBlanks) {
    ShellSettings& s = Settings();
    // Without a brace the Tab from the Case field skips Full (output on the screen) and
    // the two name fields, back to the text.
    Work(GlimmarScreen, Join({Typed("a b"), {tab_, any_}, Typed("*"), {tab_, tab_, tab_}, Typed("z"), {f7_}}));
    EXPECT_EQ(s.glimmarTextToFind.Value(), "a bz");
    EXPECT_EQ(s.glimmarFileSpec.Value(), "*.WPM");
    bool warned = false;
    for (std::size_t i = 0; i < screen_.Snapshots().size(); ++i) warned |= Shows(i, "Text has blanks, needs quotation marks");
    EXPECT_TRUE(warned);

    // A brace opens the MRS/MRQ fields; the choice toggles and the file is passed.
    s.glimmarTextToFind.Assign("{Home}");
    // Four Tabs now stop at the name-file choice, because Full is still skipped but the brace has
    // opened this field. The blank typed there toggles 0 to 1, hence -a, and "wp" gets no default
    // extension. The file spec *.WPM is left from the first run.
    Work(GlimmarScreen, Join({{tab_, tab_, tab_, tab_, any_, tab_}, Typed("wp"), {f9_}}));
    ASSERT_EQ(commands_.size(), 1u);
    EXPECT_EQ(commands_[0], Program(kGlimmarProgram) + " {Home} *.WPM -aWP -C");
}

TEST_F(ScreenTest, F5FillsAFileFieldAndRefusesANameTooLongForIt) {
    mkdir((work_ / "sub").c_str(), 0755);
    work_.Write("sub/A.WPM", "");
    // With its directory and extension this name is 4 + 25 + 4 = 33 characters, well over the
    // field's 20, while sub/A.WPM needs only 9.
    std::string longName(25, 'L');
    work_.Write("sub/" + longName + ".WPM", "");
    Key enter = Key::Of(Key::Enter), down = Key::Of(Key::Down);
    // The mask window, then the list: ../, sub/; in sub: ../, A.WPM, the long name.
    Work(SporraldScreen, {f5_, enter, down, enter, down, enter, f7_});
    EXPECT_EQ(Settings().sporraldInputFile.Value(), "sub/A.WPM") << "relative, to fit 20 characters";
    // One more Down than before moves from A.WPM to the long name. The field must keep the value
    // from the first run, so a refused pick neither cuts the new name nor clears the old one.
    Work(SporraldScreen, {f5_, enter, down, enter, down, down, enter, any_, Key::Of(Key::Esc), f7_});
    EXPECT_EQ(Settings().sporraldInputFile.Value(), "sub/A.WPM") << "refused, not cut";
    bool refused = false;
    for (std::size_t i = 0; i < screen_.Snapshots().size(); ++i) {
        refused |= Shows(i, "Name too long for this field (20 characters)");
    }
    EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace shell

// The shell's dialogs, the tool run and the menu loop on a screen in memory, driven by
// scripted keys.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/tool_frame.h"
#include "shell/brankoth.h"
#include "shell/dialogs.h"
#include "shell/run_tool.h"
#include "support/test_files.h"

namespace shell {
namespace {

using kit::Key;
using quillkit::testing::TempDir;

std::vector<std::string> Rows(const std::string& text) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    // Text after the last line feed is dropped, so each row has to end in one. Row n of the screen
    // is element n - 1.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        rows.push_back(text.substr(start, end - start));
    }
    return rows;
}

// Takes a string and not a character because the box characters are several bytes long in UTF-8.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A row of the desktop background ('.') with a box of the message windows across it.
std::string BoxRow(const std::string& left, const std::string& inside, const std::string& right) {
    // 8 + 1 + 61 + 1 + 9 = 80 columns: the box has its left side in column 9 and its interior in
    // columns 10 to 70.
    return Repeat(".", 8) + left + inside + right + Repeat(".", 9);
}

// The text may have at most 61 bytes, as the subtraction is unsigned, and must be ASCII for bytes
// to equal columns.
std::string Inside(const std::string& text) { return text + std::string(61 - text.size(), ' '); }

// The character at a column of a row of UTF-8 text, as ASCII ('?' for others).
char Glyph(const std::string& row, int col) {
    int at = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
        auto byte = static_cast<unsigned char>(row[i]);
        // Bytes of the form 10xxxxxx continue a character, so only the first byte of each one
        // advances the column.
        if ((byte & 0xC0) == 0x80) continue;
        if (++at == col) return byte < 0x80 ? static_cast<char>(byte) : '?';
    }
    // A row that ends before the column counts as blank there.
    return ' ';
}

// A screen filled with dots and a desktop on top of it. The dots make any cell that a window fails
// to put back visible in a comparison of the text before and after. The desktop is built from the
// screen, so screen is declared first.
struct DeskFixture {
    explicit DeskFixture(bool mono = false) : screen(80, 25, mono), desk{screen, "/start/", RunCommand, ""} {
        screen.Fill(screen.Whole(), U'.', 0x1E);
    }
    kit::MemoryScreen screen;
    Desktop desk;
};

TEST(ShowMessage, ShowsTheTextInABoxUntilAKeyAndLeavesNothingBehind) {
    for (bool mono : {false, true}) {
        SCOPED_TRACE(mono ? "monochrome" : "colour");
        DeskFixture f(mono);
        std::string before = f.screen.Text();
        // Two keys are queued so that the count left over shows the box took exactly one.
        f.screen.Script({Key::Typed("x"), Key::Typed("y")});
        ShowMessage(f.desk, "Unable to run program");
        // The screen takes one picture per key read, so one picture means one wait.
        ASSERT_EQ(f.screen.Snapshots().size(), 1u);
        std::vector<std::string> rows = Rows(f.screen.Snapshots()[0]);
        const std::vector<std::string> kBox = {
            BoxRow("╔", Repeat("═", 61), "╗"),
            BoxRow("║", Inside(""), "║"),
            BoxRow("║", Inside(" Unable to run program"), "║"),
            BoxRow("║", Inside(""), "║"),
            BoxRow("║", Inside("  Press Any Key to Continue..."), "║"),
            BoxRow("║", Inside(""), "║"),
            BoxRow("╚", Repeat("═", 61), "╝"),
        };
        // Elements 8 to 14 are screen rows 9 to 15.
        EXPECT_EQ(std::vector<std::string>(rows.begin() + 8, rows.begin() + 15), kBox);
        EXPECT_EQ(f.screen.KeysLeft(), 1u) << "one key is read";
        EXPECT_EQ(f.screen.Text(), before);
    }
}

TEST(ShowMessage, ALongMessageWrapsOntoMoreRowsAndTheBoxGrowsDownwards) {
    DeskFixture f;
    std::string before = f.screen.Text();
    // A name of 70 characters without a blank is broken where the row of 59 ends.
    const std::string name = "/home/ann/macros/" + std::string(49, 'x') + ".wpm";
    f.screen.Script({Key::Typed("x")});
    ShowMessage(f.desk, "Unable to create " + name + " (Permission denied)");
    ASSERT_EQ(f.screen.Snapshots().size(), 1u);
    std::vector<std::string> rows = Rows(f.screen.Snapshots()[0]);
    const std::vector<std::string> kBox = {
        BoxRow("╔", Repeat("═", 61), "╗"),
        BoxRow("║", Inside(""), "║"),
        BoxRow("║", Inside(" Unable to create"), "║"),
        BoxRow("║", Inside(" " + name.substr(0, 59)), "║"),
        BoxRow("║", Inside(" " + name.substr(59) + " (Permission denied)"), "║"),
        BoxRow("║", Inside(""), "║"),
        BoxRow("║", Inside("  Press Any Key to Continue..."), "║"),
        BoxRow("║", Inside(""), "║"),
        BoxRow("╚", Repeat("═", 61), "╝"),
    };
    // Two more text rows than in the short message make the box nine rows high, from the same top
    // row 9.
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 8, rows.begin() + 17), kBox);
    EXPECT_EQ(rows.at(17), Repeat(".", 80)) << "the desktop below the box";
    EXPECT_EQ(f.screen.Text(), before);

    // A message longer than the screen can take: the box ends at the bottom row.
    f.screen.Script({Key::Typed("x")});
    // A thousand characters need 17 rows at twelve words a row. From row 9 to row 25 the frame,
    // blank rows and prompt take six, which leaves 11 for text, and the prompt must still be
    // there.
    ShowMessage(f.desk, Repeat("word ", 200));
    rows = Rows(f.screen.Snapshots().back());
    EXPECT_EQ(rows.at(22), BoxRow("║", Inside("  Press Any Key to Continue..."), "║"));
    EXPECT_EQ(rows.at(24), BoxRow("╚", Repeat("═", 61), "╝"));
    EXPECT_EQ(f.screen.Text(), before);
}

TEST(ShowMessage, UsesTheMessageAndMainTextAttributes) {
    for (bool mono : {false, true}) {
        kit::Attr message = 0, main = 0;
        // The attributes as the key is awaited.
        struct Sampling : kit::MemoryScreen {
            kit::Attr* message;
            kit::Attr* main;
            Sampling(bool mono, kit::Attr* a, kit::Attr* b) : kit::MemoryScreen(80, 25, mono), message(a), main(b) {}
            // Looks at two cells at the moment the box waits, since they are gone once ShowMessage
            // returns. Column 11 of row 11 is the first letter of the message; column 12 of row 13
            // is the P of the prompt, which is indented by two blanks.
            Key ReadKey() override {
                *message = At(11, 11).attr;
                *main = At(12, 13).attr;
                return Key::Of(Key::Enter);
            }
        } sampling(mono, &message, &main);
        Desktop desk{sampling, "/", RunCommand, ""};
        ShowMessage(desk, "Text");
        EXPECT_EQ(message, mono ? 0x70 : 0x4F);
        EXPECT_EQ(main, mono ? 0x07 : 0x1E);
    }
}

TEST(ShowMessage, BeepsTwiceWhenTheBoxDoesNotFit) {
    // The box is 63 columns wide with its frame, so it cannot fit on 60.
    kit::MemoryScreen small(60, 12);
    Desktop desk{small, "/", RunCommand, ""};
    small.Script({Key::Of(Key::Enter)});
    ShowMessage(desk, "Program Cloned");
    EXPECT_EQ(small.Bells(), 2);
    // Without a box nothing is waited for, and the key stays in the queue.
    EXPECT_EQ(small.KeysLeft(), 1u);
}

TEST(ConfirmOverwrite, AsksOnlyForAnExistingFileAndWaitsForYOrN) {
    TempDir dir;
    dir.Write("OUT.TXT", "old");
    mkdir((dir / "folder").c_str(), 0755);
    struct Case {
        std::string name;
        std::vector<Key> keys;
        bool answer;
        std::size_t keysRead;
    };
    // Device names, a missing file and a directory are answered yes without a question. For an
    // existing file x and Enter are passed over until n comes, so three keys are read; Y counts
    // like y and leaves the n after it alone. If the input ends while the question is open, the
    // answer is no.
    const Case kCases[] = {
        {"CON", {}, true, 0},
        {"PRN", {}, true, 0},
        {dir / "missing.txt", {}, true, 0},
        {dir / "folder", {}, true, 0},
        {dir / "OUT.TXT", {Key::Typed("x"), Key::Of(Key::Enter), Key::Typed("n")}, false, 3},
        {dir / "out.txt", {Key::Typed("Y"), Key::Typed("n")}, true, 1},   // found whatever its case
        {dir / "OUT.TXT", {Key::Typed("y")}, true, 1},
        {dir / "OUT.TXT", {}, false, 0},                                   // the input ended
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DeskFixture f;
        std::string before = f.screen.Text();
        f.screen.Script(c.keys);
        EXPECT_EQ(ConfirmOverwrite(f.desk, c.name), c.answer);
        // The difference between keys queued and keys left is the number the question consumed.
        EXPECT_EQ(c.keys.size() - f.screen.KeysLeft(), c.keysRead);
        EXPECT_EQ(f.screen.Text(), before);
        // Only a key that was read leaves a picture to look at, so the cases without keys are left
        // out.
        if (c.keysRead > 0) {
            EXPECT_EQ(Rows(f.screen.Snapshots()[0])[10],
                      BoxRow("║", Inside(" Output file exists. Overwrite it? (Y/N): "), "║"));
        }
    }
}

TEST(ConfirmOverwrite, BeepsTwiceAndCountsAsYesWhenTheBoxDoesNotFit) {
    TempDir dir;
    dir.Write("OUT.TXT", "old");
    kit::MemoryScreen small(60, 12);
    Desktop desk{small, "/", RunCommand, ""};
    small.Script({Key::Typed("n")});
    // The question cannot be shown, so it is not asked: the result is true although an n is
    // queued.
    EXPECT_TRUE(ConfirmOverwrite(desk, dir / "OUT.TXT"));
    EXPECT_EQ(small.Bells(), 2);
    EXPECT_EQ(small.KeysLeft(), 1u);
}

// A start directory with names in both cases, one file with another extension, one hidden file and
// a subdirectory. Pick() runs the picker with queued keys and returns the value it leaves;
// ListRows() reads back the directory list from the last picture.
class PickFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.Write("A.WPM", "");
        dir_.Write("b.wpm", "");
        dir_.Write("c.txt", "");
        dir_.Write(".hidden.wpm", "");
        mkdir((dir_ / "sub").c_str(), 0755);
        dir_.Write("sub/D.WPM", "");
        f_.desk.startDirectory = dir_.Path() + "/";
    }
    std::string Pick(std::string value, std::vector<Key> keys, const std::string& ext = "WPM",
                     std::size_t capacity = 79) {
        f_.screen.Script(std::move(keys));
        // value is changed in place when a file is chosen, and keeps its old text otherwise.
        PickFile(f_.desk, value, ext, capacity);
        return value;
    }
    // The directory list's interior rows (columns 25 to 55, rows 5 to 20) as last seen.
    std::vector<std::string> ListRows() {
        std::vector<std::string> rows = Rows(f_.screen.Snapshots().back());
        std::vector<std::string> list;
        for (int row = 5; row <= 20; ++row) {
            std::string out;
            // Glyph counts characters, so the box characters to the left of the list do not shift
            // the columns.
            for (int col = 25; col <= 55; ++col) out += Glyph(rows[static_cast<std::size_t>(row - 1)], col);
            quillkit::TrimTrailing(out, ' ');
            // Blank rows below the last entry are left out, so the result has one element per
            // name.
            if (!out.empty()) list.push_back(out);
        }
        return list;
    }

    TempDir dir_;
    DeskFixture f_;
};

TEST_F(PickFileTest, ListsTheStartDirectoryAndGivesTheChosenFilesFullName) {
    std::string before = f_.screen.Text();
    Key enter = Key::Of(Key::Enter), down = Key::Of(Key::Down);
    // The first Enter accepts the mask and opens the list with "../" highlighted. Two steps down
    // pass "sub/" and reach A.WPM.
    EXPECT_EQ(Pick("", {enter, down, down, enter}), dir_ / "A.WPM");
    // Directories come before files, the mask WPM matches both cases, and neither c.txt nor the
    // hidden file is listed.
    EXPECT_EQ(ListRows(), (std::vector<std::string>{" ../", " sub/", " A.WPM", " b.wpm"}));
    EXPECT_EQ(f_.screen.Text(), before) << "both windows are gone";
    // The mask window shows the mask first.
    std::string maskRow = Rows(f_.screen.Snapshots().front())[10];
    EXPECT_NE(maskRow.find("Dir"), std::string::npos);
}

TEST_F(PickFileTest, MovesIntoASubdirectory) {
    Key enter = Key::Of(Key::Enter), down = Key::Of(Key::Down);
    // Enter on "sub/" opens that directory in the same list with the highlight back on "../", so
    // one more step down reaches D.WPM.
    EXPECT_EQ(Pick("", {enter, down, enter, down, enter}), dir_ / "sub/D.WPM");
    EXPECT_EQ(ListRows(), (std::vector<std::string>{" ../", " D.WPM"}));
}

TEST_F(PickFileTest, AnEditedMaskListsOtherFilesAndEscKeepsTheValue) {
    Key enter = Key::Of(Key::Enter), down = Key::Of(Key::Down), back = Key::Of(Key::Backspace);
    // Typed characters are upper-cased; the pattern matches without regard to case.
    EXPECT_EQ(Pick("", {back, back, back, Key::Typed("t"), Key::Typed("x"), Key::Typed("t"), enter, down, down,
                        enter}),
              dir_ / "c.txt");
    EXPECT_EQ(ListRows(), (std::vector<std::string>{" ../", " sub/", " c.txt"}));
    EXPECT_EQ(Pick("KEEP.WPM", {Key::Of(Key::Esc), Key::Of(Key::Esc)}), "KEEP.WPM");
    // A value that ends in a slash chooses the directory to list in place of the start directory,
    // so a single step down is enough.
    EXPECT_EQ(Pick(dir_.Path() + "/sub/", {enter, down, enter}), dir_ / "sub/D.WPM");
}

TEST_F(PickFileTest, ANameTooLongForTheFieldIsRefusedWithAMessageAndTheListStays) {
    Key enter = Key::Of(Key::Enter), down = Key::Of(Key::Down), esc = Key::Of(Key::Esc);
    // The key after the message goes to the box, the list is still open for Esc.
    EXPECT_EQ(Pick("OLD", {enter, down, down, enter, Key::Typed(" "), esc}, "WPM", 8), "OLD");
    EXPECT_EQ(f_.screen.KeysLeft(), 0u);
    const auto& shots = f_.screen.Snapshots();
    ASSERT_GE(shots.size(), 2u);
    // The last picture but one shows the refusal, and the last one the list again, waiting for
    // Esc.
    EXPECT_EQ(Rows(shots[shots.size() - 2])[10], BoxRow("║", Inside(" Name too long for this field (8 characters)"), "║"));
    // Element 6 is screen row 7, the third row of the list, after "../" and "sub/".
    EXPECT_NE(Rows(shots.back())[6].find("A.WPM"), std::string::npos) << "the list is back";
    // A name that fits relative to the current directory is taken that way.
    char* here = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    // The full name is longer than 8 characters, but from this directory "A.WPM" needs only 5, so
    // the same keys now succeed.
    EXPECT_EQ(Pick("OLD", {enter, down, down, enter}, "WPM", 8), "A.WPM");
    ASSERT_EQ(chdir(here), 0);
    free(here);
}

// A run hook that records its call and acts as the executor does with the user routine.
struct FakeRun {
    std::string command;
    std::string swapFile;
    bool processor = false;
    int result = 0;
    std::string screenDuringRun;
    // Has to be set before the call, as the hook draws on it.
    kit::Screen* screen = nullptr;
    std::int16_t operator()(const std::string& c, bool p, const UserRoutine& user, const std::string& swap) {
        command = c;
        processor = p;
        swapFile = swap;
        // The user routine is called in the order save, memory, pause, restore. The fill after the
        // save stands for a child that scribbles over the screen, so the test can see that the
        // restore undoes it.
        user(SaveScreen, 0);
        screen->Fill(screen->Whole(), U'#', 0x07);   // the child's output over the screen
        user(ShowMemory, 100);
        user(PauseAfterRun, 0);
        user(RestoreScreen, 0);
        return static_cast<std::int16_t>(result);
    }
};

TEST(RunTool, SavesPausesAndRestoresTheScreen) {
    DeskFixture f;
    std::string before = f.screen.Text();
    FakeRun run;
    run.screen = &f.screen;
    // std::ref makes the desktop call this very object; a copy would keep the recorded call out of
    // reach of the checks below.
    f.desk.runHook = std::ref(run);
    f.screen.Script({Key::Typed(" ")});
    RunTool(f.desk, CommandLine("/bin/pelloc -iA.WPM -m"));
    EXPECT_EQ(run.command, "/bin/pelloc -iA.WPM -m");
    EXPECT_TRUE(run.processor);
    EXPECT_EQ(run.swapFile, "BRANKOTH.SWP");
    // None of the # signs is left, so the save was made before them and the restore after.
    EXPECT_EQ(f.screen.Text(), before);
    ASSERT_EQ(f.screen.Snapshots().size(), 1u);
    EXPECT_EQ(f.screen.Snapshots()[0].rfind("Press Any Key to Continue...####", 0), 0u)
        << "the pause is written at the cursor (here the top left) over the child's output";
}

TEST(RunTool, ReportsARunThatFailedAndRefusesACommandTooLong) {
    DeskFixture f;
    FakeRun run;
    run.screen = &f.screen;
    // A result other than 0 counts as a failed run.
    run.result = 2;
    f.desk.runHook = std::ref(run);
    f.screen.Script({Key::Typed(" "), Key::Typed(" ")});
    RunTool(f.desk, CommandLine("/bin/pelloc"));
    // The first picture is the pause after the run and the second the message, which comes only
    // after the screen has been restored.
    ASSERT_EQ(f.screen.Snapshots().size(), 2u);
    EXPECT_EQ(Rows(f.screen.Snapshots()[1])[10], BoxRow("║", Inside(" Unable to run program"), "║"));

    DeskFixture g;
    FakeRun never;
    never.screen = &g.screen;
    g.desk.runHook = std::ref(never);
    g.screen.Script({Key::Typed(" ")});
    RunTool(g.desk, CommandLine("/bin/glimmar " + std::string(250, 'x')));
    // The command is 263 characters long and is refused before the hook is called, so nothing was
    // recorded.
    EXPECT_EQ(never.command, "") << "not run";
    EXPECT_EQ(Rows(g.screen.Snapshots()[0])[10], BoxRow("║", Inside(" Command line too long"), "║"));
}

TEST(RunTool, RunsARealToolWithTheTerminalHandedOver) {
    TempDir dir;
    // Writes its arguments into a file named "ran" beside itself, as proof that it was run.
    dir.Write("tool", "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/ran\"\n");
    chmod((dir / "tool").c_str(), 0755);
    DeskFixture f;
    std::string before = f.screen.Text();
    // Both functions refer to f, so they are taken away again below, before f goes out of scope.
    SetTerminalHandOver([&] { f.screen.Suspend(); }, [&] { f.screen.Resume(); });
    f.screen.Script({Key::Typed("k")});
    RunTool(f.desk, CommandLine(dir / "tool" + " \"a b\" c"));
    SetTerminalHandOver(nullptr, nullptr);
    EXPECT_EQ(dir.Read("ran"), "a b c\n");
    // While the screen is suspended the pause goes to the terminal itself and not into the drawn
    // screen.
    EXPECT_EQ(f.screen.TerminalText(), "Press Any Key to Continue...\r\n");
    EXPECT_EQ(f.screen.KeysLeft(), 0u);
    EXPECT_FALSE(f.screen.Suspended());
    EXPECT_EQ(f.screen.Text(), before);
}

TEST(LocateTool, NamesTheProgramItCannotFind) {
    DeskFixture f;
    // Neither the program's own directory nor PATH has the tool, which leaves nowhere to find it.
    f.desk.programFile = "/nonexistent/dir/brankoth";
    const char* path = std::getenv("PATH");
    // Copied, because the pointer from getenv may no longer be good once setenv has changed the
    // variable.
    std::string saved = path ? path : "";
    setenv("PATH", "/nonexistent", 1);
    f.screen.Script({Key::Typed(" ")});
    EXPECT_EQ(LocateTool(f.desk, kPellocProgram), std::nullopt);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(Rows(f.screen.Snapshots()[0])[10], BoxRow("║", Inside(" Unable to find pelloc"), "║"));
}

TEST(LocateTool, AToolInADirectoryWithBlanksOrQuotesStillRuns) {
    const char* path = std::getenv("PATH");
    std::string saved = path ? path : "";
    setenv("PATH", "/nonexistent", 1);
    // Each name holds something that a shell treats specially: a blank, a single quote, double
    // quotes and a redirection.
    for (const char* name : {"my tools", "it's here", "say \"hi\"", "in>out"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        std::string own = dir / name;
        mkdir(own.c_str(), 0755);
        quillkit::testing::WriteFileBytes(own + "/pelloc", "#!/bin/sh\necho \"$@\" > \"${0%/*}/ran\"\n");
        chmod((own + "/pelloc").c_str(), 0755);
        DeskFixture f;
        f.desk.programFile = own + "/brankoth";
        f.screen.Script({Key::Typed(" ")});
        std::optional<std::string> found = LocateTool(f.desk, kPellocProgram);
        ASSERT_TRUE(found);
        // What LocateTool returns goes into the command line as it is, so it must already be in a
        // form that survives the shell.
        CommandLine line(*found);
        line.Append(" -iA.WPM");
        RunTool(f.desk, line);
        // The file lies beside the tool, so the right program ran, and it got its argument
        // unchanged.
        EXPECT_EQ(quillkit::testing::ReadFileBytes(own + "/ran"), "-iA.WPM\n");
        EXPECT_EQ(f.screen.KeysLeft(), 0u) << "only the pause, no message";
    }
    setenv("PATH", saved.c_str(), 1);
}

TEST(OpenParameterScreen, FramesTheScreenWithItsTitleAndKeysAndBindsF1F5F7F9) {
    DeskFixture f(true);
    auto entry = OpenParameterScreen(f.desk, kit::Rect{18, 8, 62, 20}, "Dunmorex Parameters");
    ASSERT_TRUE(entry);
    std::string value = "CON";
    entry->AddText({"Output To", 6, 2, 6, 15}, 30, 79,
                   {[&] { return value; }, [&](const std::string& s) { value = s; }});
    // One key for each expected command in the loop below, in the same order; each call of Process
    // ends with one command.
    f.screen.Script({Key::Of(Key::F5), Key::Of(Key::F1), Key::Of(Key::Esc), Key::Of(Key::F9), Key::Of(Key::F7)});
    for (kit::Command expected : {kit::Command::PickFile, kit::Command::Help, kit::Command::Quit,
                                  kit::Command::Execute, kit::Command::Accept}) {
        EXPECT_EQ(entry->Process(), expected);
    }
    std::vector<std::string> rows = Rows(f.screen.Snapshots()[0]);
    // Element 6 is row 7, the frame just above the interior that starts at row 8; the key line is
    // on row 21, just below its end at 20.
    EXPECT_NE(rows[6].find("Dunmorex Parameters"), std::string::npos);
    EXPECT_NE(rows[20].find(" f1=help, f7=accept all f9=execute "), std::string::npos);
    // Row 6 of the field counts from the top of the interior: 8 + 6 - 1 = 13, which is element 12.
    EXPECT_NE(rows[12].find("[CON"), std::string::npos) << "delimiters on a monochrome display";
    // Destroying the entry screen is what puts the desktop back.
    entry.reset();
    EXPECT_EQ(Rows(f.screen.Text())[6], std::string(80, '.'));
}

TEST(MainMenu, ElevenItemsWithDifferentSelectionLetters) {
    std::string letters;
    for (const MainMenuItem& item : kMainMenu) {
        // Compared in upper case, so two letters that differ only in case would count as a clash.
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(item.text[item.letterAt])));
        EXPECT_EQ(letters.find(letter), std::string::npos) << item.text;
        letters += letter;
    }
    EXPECT_EQ(letters.size(), 11u);
    // The order matters too: these are the letters of the last four items.
    EXPECT_EQ(letters.substr(7), "LDSQ");
}

TEST(MainMenu, TheLoopRunsTheChosenItemsUntilQuit) {
    kit::MemoryScreen screen;
    Desktop desk{screen, "/", RunCommand, ""};
    std::vector<int> ran;
    for (int key : {kDunmorexItem, kReadDocsItem, kSporraldItem, kGlimmarItem}) {
        // key is captured by value, since each function needs its own, and ran by reference; that
        // is why the functions are taken out again after the run.
        SetMenuFunction(key, [&ran, key](Desktop&) { ran.push_back(key); });
    }
    // The x runs Dunmorex, F1 runs Read Docs, and Enter after the second Down runs Sporrald. G
    // comes after F7 and is not read, so Glimmar does not run although it has a function.
    screen.Script({Key::Of(Key::Down), Key::Typed("x"), Key::Of(Key::F1), Key::Of(Key::Down), Key::Of(Key::Enter),
                   Key::Of(Key::F7), Key::Typed("G")});
    EXPECT_EQ(RunShell(desk), 0);
    for (int key : {kDunmorexItem, kReadDocsItem, kSporraldItem, kGlimmarItem}) SetMenuFunction(key, nullptr);
    // The highlight stays on the chosen item: Down then goes to Sporrald.
    EXPECT_EQ(ran, (std::vector<int>{kDunmorexItem, kReadDocsItem, kSporraldItem}));
    EXPECT_EQ(screen.KeysLeft(), 1u) << "F7 ends the loop";
    const auto& shots = screen.Snapshots();
    // The help for the highlighted item is on row 24: the first picture is taken before any key,
    // the second after the first Down.
    EXPECT_EQ(Rows(shots[0])[23], CenteredHelp("Change assignments in a macro", 80));
    EXPECT_EQ(Rows(shots[1])[23], CenteredHelp("Macro to Text/Text to Macro", 80));
    EXPECT_EQ(Rows(screen.Text()), std::vector<std::string>(25, std::string(80, ' '))) << "the screen is cleared";
}

}  // namespace
}  // namespace shell

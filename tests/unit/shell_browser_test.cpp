// The text browser and Read Docs on a screen in memory: scrolling, sideways scrolling of
// long lines, finding, going to a line, writing the text out, opening another file, the
// questions on row 1; and the manual as the build installs it.
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/code_page.h"
#include "shell/dialogs.h"
#include "shell/kit/text_browser.h"
#include "shell/read_docs.h"
#include "support/test_files.h"

namespace shell {
namespace {

using kit::Key;
using quillkit::testing::TempDir;

// A text of numbered lines, CR LF, with a long line 5 and code page 437 box characters.
std::string Sample(int lines) {
    std::string text;
    for (int n = 1; n <= lines; ++n) {
        std::string line = "line " + std::to_string(n);
        // The line becomes 6 + 100 + 3 = 109 characters, with "far" in the last three columns,
        // well outside a window of 78.
        if (n == 5) line += std::string(100, '.') + "far";
        if (n == 7) line += " \xC9\xCD\xBB \xFA";   // ╔═╗ and the macro space dot
        if (n == 30) line += " The Needle";
        text += line + "\r\n";
    }
    return text;
}

// Opens a 60-line manual in a browser over an in-memory screen. Each test queues keys with Keys()
// and answers in answers_, then reads the browser's state or its last picture. The browser keeps
// its position from one Keys() call to the next, so the steps of a test build on each other.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.Write("manual.doc", Sample(60));
        int error = 0;
        // The rectangle is the interior, columns 2 to 79 and rows 3 to 24, giving 78 columns and
        // 22 lines. The frame lies just outside it, which is why Row(0), screen row 2, is the
        // title.
        browser_ = kit::TextBrowser::Create(screen_, kit::Rect{2, 3, 79, 24}, error);
        ASSERT_TRUE(browser_);
        std::string message;
        ASSERT_TRUE(browser_->Open(dir_ / "manual.doc", message)) << message;
        // Stands in for the question on row 1. It notes the question and hands out the next queued
        // answer; with none queued it returns false, as when the user leaves the question.
        browser_->SetPrompt([this](const std::string& question, std::string& answer, std::size_t) {
            questions_.push_back(question);
            if (answers_.empty()) return false;
            answer = answers_.front();
            answers_.erase(answers_.begin());
            return true;
        });
    }
    // The browser's row r of the interior (screen row r + 2) as last seen.
    std::string Row(int r) const {
        const std::string& text = screen_.Snapshots().back();
        std::size_t start = 0;
        // Skips r + 1 line feeds, so r = 0 gives screen row 2 and r = 1 the first text line. The
        // result is UTF-8, so byte offsets in it are not columns.
        for (int i = 1; i < r + 2; ++i) start = text.find('\n', start) + 1;
        return text.substr(start, text.find('\n', start) - start);
    }
    void Keys(std::vector<Key> keys) {
        // The closing Esc makes Process return. The last snapshot is taken while that Esc is
        // awaited, so it shows the effect of the keys before it.
        keys.push_back(Key::Of(Key::Esc));
        screen_.Script(std::move(keys));
        EXPECT_EQ(browser_->Process(), kit::Command::Quit);
    }

    TempDir dir_;
    kit::MemoryScreen screen_;
    std::unique_ptr<kit::TextBrowser> browser_;
    std::vector<std::string> questions_, answers_;
};

TEST_F(BrowserTest, ScrollsByLineAndPageAndToTheEnds) {
    struct Step {
        std::vector<Key> keys;
        std::size_t top;
    };
    const Step kSteps[] = {
        {{Key::Of(Key::Down), Key::Of(Key::Down)}, 2},
        {{Key::Of(Key::Up)}, 1},
        {{Key::Of(Key::PageDown)}, 23},
        {{Key::Of(Key::PageDown), Key::Of(Key::PageDown)}, 38},   // the last page: 60 - 22
        {{Key::Of(Key::Down)}, 38},
        {{Key::Of(Key::PageUp)}, 16},
        {{Key::Of(Key::Home)}, 0},
        {{Key::Of(Key::Up)}, 0},
        {{Key::Of(Key::End)}, 38},
    };
    for (const Step& step : kSteps) {
        Keys(step.keys);
        EXPECT_EQ(browser_->TopLine(), step.top);
    }
    EXPECT_NE(Row(1).find("line 39"), std::string::npos) << Row(1);
    EXPECT_NE(Row(22).find("line 60"), std::string::npos) << Row(22);
    EXPECT_NE(Row(0).find("manual.doc   Line 39 of 60   Col 1"), std::string::npos) << Row(0);
}

TEST_F(BrowserTest, LongLinesScrollSidewaysAndCodePage437ShowsAsUnicode) {
    // No keys but the closing Esc, just to have the browser draw itself once.
    Keys({});
    EXPECT_NE(Row(7).find("line 7 ╔═╗ ·"), std::string::npos) << Row(7);
    EXPECT_EQ(Row(5).find("far"), std::string::npos);
    // Right goes as far as the end of the longest line (109 characters) comes into view.
    std::vector<Key> right(40, Key::Of(Key::Right));
    Keys(right);
    EXPECT_EQ(browser_->FirstColumn(), 109u - 78u);
    // The frame follows "far" directly, so the longest line ends exactly in the last column.
    EXPECT_NE(Row(5).find("far║"), std::string::npos) << Row(5);
    // The title counts columns from 1, hence 32 for a first column of 31.
    EXPECT_NE(Row(0).find("Col 32"), std::string::npos) << Row(0);
    Keys({Key::Of(Key::Home)});
    EXPECT_EQ(browser_->FirstColumn(), 0u);
}

TEST_F(BrowserTest, FindsWithoutRegardToCaseAgainAndReportsAMiss) {
    answers_ = {"needle"};
    Keys({Key::Of(Key::F3)});
    EXPECT_EQ(questions_, std::vector<std::string>{"Find: "});
    EXPECT_EQ(browser_->TopLine(), 29u) << "the line found comes to the top";
    // Found again from just after the match: "line 3" is in lines 3 and 30 to 39.
    answers_ = {"line 3"};
    Keys({Key::Typed("/")});
    EXPECT_EQ(browser_->TopLine(), 29u) << "line 30 is on the screen and holds it";
    Keys({Key::Of(Key::F2)});
    Keys({Key::Typed("n")});
    EXPECT_NE(Row(0).find(" manual.doc"), std::string::npos);
    answers_ = {"nowhere"};
    // The message is read from the picture taken while Esc is awaited, after F3 has been dealt
    // with.
    screen_.Script({Key::Of(Key::F3), Key::Of(Key::Esc)});
    browser_->Process();
    std::string status = screen_.Snapshots().back();
    EXPECT_NE(status.find("Not found: nowhere"), std::string::npos);
    // The long line's far end is brought into view.
    answers_ = {"far"};
    Keys({Key::Of(Key::Home), Key::Of(Key::F3)});
    EXPECT_EQ(browser_->TopLine(), 0u) << "line 5 is on the screen already";
    EXPECT_EQ(browser_->FirstColumn(), 109u - 78u);
}

TEST_F(BrowserTest, GoesToALineAndWritesTheTextToAFile) {
    // A number of any length beyond the text means its last line.
    const std::pair<std::string, std::size_t> kLines[] = {
        {"12", 11}, {"0", 0}, {"999", 38}, {"99999999999999999999999999", 38}, {"5", 4}};
    for (const auto& [answer, top] : kLines) {
        answers_ = {answer};
        Keys({Key::Of(Key::F4)});
        EXPECT_EQ(browser_->TopLine(), top) << answer;
    }
    // An answer that is not a number gives a message and leaves the top at 4, where the answer "5"
    // had put it.
    answers_ = {"x1"};
    Keys({Key::Typed("g")});
    EXPECT_NE(screen_.Snapshots().back().find("Not a line number: x1"), std::string::npos);
    EXPECT_EQ(browser_->TopLine(), 4u);

    answers_ = {dir_ / "copy.txt"};
    Keys({Key::Of(Key::F6)});
    // The copy keeps CR LF and the code page 437 bytes, not the Unicode shown on the screen.
    EXPECT_EQ(dir_.Read("copy.txt"), Sample(60)) << "the bytes as read";
    answers_ = {dir_ / "missing/copy.txt"};
    Keys({Key::Typed("w")});
    EXPECT_NE(screen_.Snapshots().back().find("Unable to write"), std::string::npos);
    // A question left with Esc changes nothing.
    Keys({Key::Of(Key::F4)});
    EXPECT_EQ(browser_->TopLine(), 4u);
}

TEST_F(BrowserTest, OpensAnotherFileAndKeepsTheOldOneWhenItCannot) {
    dir_.Write("other.txt", "first\nsecond\n");
    dir_.Write("empty.txt", "");
    // A good file, an empty one and a directory, in the order in which the three F5 keys below ask
    // for them.
    std::vector<std::string> names = {dir_ / "other.txt", dir_ / "empty.txt", dir_.Path()};
    browser_->Commands().Bind(Key::F5, kit::Command::NewFile);
    // Takes one name from the list per call, so the list must hold as many names as there are F5
    // keys.
    browser_->SetFileName([&](std::string& name) {
        name = names.front();
        names.erase(names.begin());
        return true;
    });
    Keys({Key::Of(Key::F5)});
    EXPECT_EQ(browser_->LineCount(), 2u) << "LF alone ends a line too";
    EXPECT_NE(Row(1).find("first"), std::string::npos);
    Keys({Key::Of(Key::F5)});
    EXPECT_NE(screen_.Snapshots().back().find("empty.txt is empty"), std::string::npos);
    Keys({Key::Of(Key::F5)});
    EXPECT_NE(screen_.Snapshots().back().find("Unable to open"), std::string::npos);
    // Still the two lines of other.txt: neither the empty file nor the directory replaced it.
    EXPECT_EQ(browser_->LineCount(), 2u);
}

TEST(TextLines, LineEndsTabsAndAFinalCtrlZ) {
    // CR LF and LF both end a line, and the text after the last line end counts as a line of its
    // own.
    EXPECT_EQ(kit::TextLines("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
    // The tab fills up to the next multiple of 8, here with seven blanks after "a". The Ctrl-Z at
    // the end is dropped and does not make a line.
    EXPECT_EQ(kit::TextLines("a\tb\r\n\x1A"), (std::vector<std::string>{"a       b"}));
    // A line end closes a line and opens none after it: two line ends, two empty lines.
    EXPECT_EQ(kit::TextLines("\r\n\r\n"), (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(kit::TextLines("").empty());
}

// Read Docs as the menu runs it: the manual found on the lookup path, the questions on
// row 1 and the screen as it was afterwards.
TEST(ReadDocs, FindsTheManualAsksOnRowOneAndLeavesTheScreenAsItWas) {
    // The manual lies beside the program file, while the current directory is an empty one, so
    // finding it cannot depend on where the user stands.
    TempDir own, work;
    own.Write("QUILLKIT.DOC", Sample(40));   // found whatever its case
    kit::MemoryScreen screen;
    // Dots instead of blanks, so a part of the screen that is not put back can be told from one
    // that is.
    screen.Fill(screen.Whole(), U'.', 0x1E);
    std::string before = screen.Text();
    Desktop desk{screen, work.Path() + "/", RunCommand, own / "brankoth"};
    // With a null buffer getcwd allocates the result, which is why it is freed below.
    char* here = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(work.Path().c_str()), 0);
    screen.Script({Key::Of(Key::F3), Key::Typed("n"), Key::Typed("e"), Key::Typed("e"), Key::Typed("d"),
                   Key::Of(Key::Enter), Key::Of(Key::F4), Key::Of(Key::Esc), Key::Of(Key::Esc)});
    ReadDocs(desk);
    // Back before the checks and before the temporary directory goes away, since the current
    // directory is shared by the whole process.
    ASSERT_EQ(chdir(here), 0);
    free(here);
    const auto& shots = screen.Snapshots();
    ASSERT_GE(shots.size(), 7u);
    // There is one picture per key, taken before the key is read. Picture 0 is the browser before
    // F3, 1 the empty question before "n", 5 the question with "need" before Enter, 6 the browser
    // after the find and 7 the question that F4 asks.
    EXPECT_EQ(shots[1].rfind("Find: ", 0), 0u) << shots[1];
    EXPECT_EQ(shots[5].rfind("Find: NEED", 0), std::string::npos) << "not upper-cased";
    EXPECT_EQ(shots[5].rfind("Find: need", 0), 0u) << shots[5];
    EXPECT_NE(shots[6].find("Line 19 of 40"), std::string::npos) << "the last page holds line 30\n" << shots[6];
    EXPECT_EQ(shots[7].rfind("Line number: ", 0), 0u) << shots[7];
    EXPECT_EQ(screen.KeysLeft(), 0u);
    std::string after = screen.Text();
    EXPECT_EQ(after.substr(after.find('\n')), before.substr(before.find('\n'))) << "all but row 1 as before";
    // Row 1 is the row the questions used, and it is left blank instead of getting its dots back.
    EXPECT_EQ(after.substr(0, after.find('\n')), std::string(80, ' '));
    // The path is a colon-separated list; its first entry yields no manual, and the search goes on
    // to the second.
    EXPECT_EQ(FindManual("/nonexistent", "relative:" + own.Path()), own / "QUILLKIT.DOC");
    EXPECT_EQ(FindManual("/nonexistent", "/nonexistent"), std::nullopt);
}

TEST(Manual, IsCodePage437WithCrLfInAtMost78ColumnsAndCoversEveryTool) {
    std::string manual = quillkit::testing::ReadFileBytes(quillkit::testing::ProgramFile("Quillkit.Doc"));
    ASSERT_FALSE(manual.empty());
    std::size_t start = 0, number = 1;
    for (std::size_t end; (end = manual.find('\n', start)) != std::string::npos; start = end + 1, ++number) {
        // On the first line this keeps end - 1 from wrapping if the file begins with LF. On later
        // lines a bare LF makes the byte before it the previous LF, which the next check refuses.
        ASSERT_GT(end, start > 0 ? start - 1 : 0);
        ASSERT_EQ(manual[end - 1], '\r') << "line " << number;
        // The length leaves out the CR. Code page 437 uses one byte a character, so bytes are
        // columns, and 78 is the width of the browser's interior in the tests above.
        EXPECT_LE(end - 1 - start, 78u) << "line " << number;
    }
    // After the last LF start is one past it, which equals the size only if nothing follows.
    EXPECT_EQ(start, manual.size()) << "the last line ends in CR LF";
    EXPECT_NE(manual.find("\xFA"), std::string::npos) << "the macro space in code page 437";
    for (const char* usage : {"tarvessa /ifspec", "pelloc /ifspec", "glimmar FindText MacFileSpec",
                              "sporrald Infile Outfile", "dunmorex MacFileSpec", "quellim MacName",
                              "quellim @commandfile", "frelnick Infile Target", "brankoth [/M]"}) {
        EXPECT_NE(manual.find(usage), std::string::npos) << usage;
    }
}

}  // namespace
}  // namespace shell

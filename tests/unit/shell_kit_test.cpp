// The window kit on a screen in memory: windows put back what they covered, the menu's
// letters and help hook, and the entry screen's fields, hooks, protection and keys.
#include <clocale>

#include <gtest/gtest.h>

#include "shell/kit/entry_screen.h"
#include "shell/kit/menu.h"
#include "shell/kit/window.h"

namespace kit {
namespace {

// Each window keeps what lay beneath it when drawn. The second one covers part of the first, so
// they must be erased in reverse order; erasing the first too early would let the second put
// pieces of it back.
TEST(Window, PutsBackWhatItCoveredEvenWhenWindowsOverlap) {
    MemoryScreen screen;
    screen.Fill(screen.Whole(), U'.', 0x1E);
    // The text fills columns 30 to 46 of row 10, so it runs under the first window and on under
    // the frame and inside of the second.
    screen.WriteCp437(30, 10, "under the windows", 0x4F);
    std::string before = screen.Text();
    auto first = Window::Create(screen, Rect{20, 8, 50, 12});
    auto second = Window::Create(screen, Rect{40, 10, 60, 14}, true, kSingleFrame);
    ASSERT_TRUE(first && second);
    // The Rect is the inside of the window, so the frame spans columns 19 to 51. Of the 31 columns
    // between the corners the header takes 7, which leaves 24, or 12 on each side.
    first->SetHeader(" First ");
    first->Draw();
    second->Draw();
    EXPECT_EQ(screen.At(19, 7).ch, U'╔');
    EXPECT_EQ(screen.At(39, 9).ch, U'┌');
    // The header is centred in the top border: 12 frame characters, then " First ".
    EXPECT_EQ(screen.RowText(7).substr(18, 3 * 13 + 7), "╔════════════ First ");
    second->Erase();
    first->Erase();
    EXPECT_EQ(screen.Text(), before);
    // Text() was compared for characters, so the colour of a covered cell is checked separately.
    EXPECT_EQ(screen.At(30, 10).attr, 0x4F);
    EXPECT_FALSE(Window::Create(screen, Rect{1, 1, 10, 3})) << "the frame would lie off the screen";
    // The same top left corner is accepted without a frame, and the window may then fill the full
    // width of the row.
    EXPECT_TRUE(Window::Create(screen, Rect{1, 1, 80, 1}, false));
}

TEST(Menu, ChoosesByLetterOrEnterAndCallsTheHelpHookOnEveryMove) {
    MemoryScreen screen;
    int error = -1;
    auto menu = Menu::Create(screen, Rect{10, 5, 20, 7}, kDoubleTopFrame, error);
    ASSERT_TRUE(menu);
    menu->AddItem({"Alpha", 1, 0, "first"});
    // The third value is the index of the selection letter in the text: 2 picks the t of Beta, 0
    // the first letter of the other two.
    menu->AddItem({"Beta", 2, 2, "second"});
    menu->AddItem({"Gamma", 3, 0, "third"});
    ASSERT_EQ(menu->Check(), 0);
    std::vector<std::string> helps;
    menu->SetHelpHook([&](const MenuItem* item) { helps.push_back(item ? item->help : ""); });
    menu->Commands().Bind(Key::F7, Command::Quit);
    // The five Process calls share this one queue. Down and Enter serve the first, T the second,
    // and Up, Up, z and F7 the third, where the second Up wraps from Alpha to Gamma and z matches
    // no item. F2 is not bound and is passed over before Esc ends the fourth.
    screen.Script({Key::Of(Key::Down), Key::Of(Key::Enter), Key::Typed("T"), Key::Of(Key::Up), Key::Of(Key::Up),
                   Key::Typed("z"), Key::Of(Key::F7), Key::Of(Key::F2), Key::Of(Key::Esc)});
    EXPECT_EQ(menu->Process().key, 2);
    MenuResult byLetter = menu->Process();
    EXPECT_EQ(byLetter.command, Command::Select);
    EXPECT_EQ(byLetter.key, 2) << "t is Beta's letter";
    EXPECT_EQ(menu->Process().command, Command::Quit) << "F7, bound by the caller";
    EXPECT_EQ(menu->Process().command, Command::Quit) << "Esc, the kit's default";
    // With the script used up, the screen has no more keys to give and Process reports Closed
    // instead of waiting.
    EXPECT_EQ(menu->Process().command, Command::Closed);
    // Each Process calls the hook for the highlight it starts on, then on every move.
    EXPECT_EQ(helps, (std::vector<std::string>{"first", "second", "second", "second", "second", "first", "third",
                                               "third", "third"}));
    // The highlighted item and its selection letter are drawn in their own colours.
    EXPECT_EQ(screen.At(11, 7).attr, Colors().selectedItem.color);
    // Gamma is highlighted on row 7 and its letter is the G in column 10; Alpha on row 5 shows the
    // same pair of cells without the highlight.
    EXPECT_EQ(screen.At(10, 7).attr, Colors().selectedLetter.color);
    EXPECT_EQ(screen.At(10, 5).attr, Colors().letter.color);
    EXPECT_EQ(screen.At(11, 5).attr, Colors().item.color);
}

TEST(Menu, RefusesSharedOrMissingSelectionLetters) {
    MemoryScreen screen;
    int error = 0;
    auto menu = Menu::Create(screen, Rect{10, 5, 20, 8}, kDoubleTopFrame, error);
    menu->AddItem({"Quit", 1, 0, ""});
    // Letters are compared without regard to case, so the q of quick clashes with the Q of Quit.
    menu->AddItem({"quick", 2, 0, ""});
    EXPECT_EQ(menu->Check(), kDuplicateLetter);
    int reported = 0;
    menu->SetErrorRoutine([&](int number) { reported = number; });
    // Process makes the check itself and returns before it needs a key; no script was given here.
    EXPECT_EQ(menu->Process().command, Command::Error);
    EXPECT_EQ(reported, kDuplicateLetter);
    // Columns 75 to 85 do not fit across the screen, so Create returns null and gives the reason
    // in error.
    EXPECT_FALSE(Menu::Create(screen, Rect{75, 5, 85, 8}, kDoubleTopFrame, error));
    EXPECT_EQ(error, kNoRoom);
}

// An entry screen with one field of each kind bound to plain values.
struct Form {
    // Declared before entry, which draws on it, so that it is destroyed after entry.
    MemoryScreen screen;
    std::unique_ptr<EntryScreen> entry;
    std::string name = "old";
    std::string note;
    int choice = 0;
    int yes = 1;
    int space = 250;
    std::vector<std::string> log;

    // The lambdas below capture this, so a Form must stay where it was built: after a move they
    // would still read and write the old object.
    explicit Form(bool mono = false) : screen(80, 25, mono) {
        int error = 0;
        entry = EntryScreen::Create(screen, Rect{10, 5, 60, 12}, error);
        entry->SetDelimiters(mono);
        entry->Commands().Bind(Key::F7, Command::Accept);
        entry->Commands().Bind(Key::F5, Command::PickFile);
        // The setting applies to the fields added after it, so it is switched off again before
        // Note. It changes typed letters only; the old already in the field stays as it is.
        entry->SetUpperCase(true);
        // Label and field positions are row and column inside the window, counted from 1: the
        // field at 1, 15 starts at screen column 10 + 15 - 1 = 24 on row 5. It shows 6 columns but
        // holds up to 8 bytes.
        entry->AddText({"Name", 1, 2, 1, 15}, 6, 8, {[&] { return name; }, [&](const std::string& s) { name = s; }});
        entry->SetUpperCase(false);
        entry->AddText({"Note", 2, 2, 2, 15}, 10, 20, {[&] { return note; }, [&](const std::string& s) { note = s; }});
        entry->AddChoice({"Kind", 3, 2, 3, 15}, 5, {"Macro", "Ascii", "WP5"},
                         {[&] { return choice; }, [&](int i) { choice = i; }}, nullptr);
        entry->AddYesNo({"Dump?", 4, 2, 4, 15}, {[&] { return yes; }, [&](int v) { yes = v; }});
        entry->AddCharacter({"Space", 5, 2, 5, 15}, {[&] { return space; }, [&](int v) { space = v; }});
        // Fields are numbered from 0 in the order they were added, and Protect and CurrentField
        // use the same numbers.
        entry->SetBeforeEdit([&](int field) { log.push_back("before " + std::to_string(field)); });
        entry->SetAfterEdit([&](int field) { log.push_back("after " + std::to_string(field)); });
    }
};

TEST(EntryScreen, EditsEachKindOfFieldAndCallsTheHooksAroundIt) {
    Form f;
    Key tab = Key::Of(Key::Tab);
    // The cursor starts behind the old text, so Backspace leaves ol and the six letters fill the
    // field to exactly 8 bytes, without a bell.
    f.screen.Script({Key::Of(Key::Backspace), Key::Typed("d"), Key::Typed("x"), Key::Typed("y"), Key::Typed("z"),
                     Key::Typed("w"), Key::Typed("v"), tab,          // typed letters upper-cased
                     Key::Typed("a"), Key::Typed("b"), tab,          // note keeps its case
                     Key::Typed(" "), Key::Typed(" "), Key::Typed(" "), Key::Typed("-"), tab,   // wraps: 1 2 0 2
                     Key::Typed("n"), tab,                           // yes/no
                     Key::Typed("#"), Key::Of(Key::F7)});
    EXPECT_EQ(f.entry->Process(), Command::Accept);
    EXPECT_EQ(f.name, "olDXYZWV");
    EXPECT_EQ(f.screen.Bells(), 0);
    EXPECT_EQ(f.note, "ab");
    EXPECT_EQ(f.choice, 2);
    EXPECT_EQ(f.yes, 0);
    EXPECT_EQ(f.space, '#');
    EXPECT_EQ(f.log, (std::vector<std::string>{"before 0", "after 0", "before 1", "after 1", "before 2", "after 2",
                                               "before 3", "after 3", "before 4", "after 4"}));
}

TEST(EntryScreen, HoldsNoMoreThanTheMaximumAndSkipsProtectedFields) {
    Form f;
    f.entry->Protect(1, true);
    f.entry->Protect(3, true);
    // old plus x, y, z, q and r makes 8 bytes, so s and t are refused with one bell each. F5 ends
    // the first Process and leaves Esc in the queue for the second.
    f.screen.Script({Key::Typed("x"), Key::Typed("y"), Key::Typed("z"), Key::Typed("q"), Key::Typed("r"),
                     Key::Typed("s"), Key::Typed("t"), Key::Of(Key::Enter),
                     Key::Of(Key::Enter), Key::Of(Key::Enter), Key::Of(Key::Up), Key::Of(Key::F5),
                     Key::Of(Key::Esc)});
    EXPECT_EQ(f.entry->Process(), Command::PickFile);
    EXPECT_EQ(f.name, "oldXYZQR") << "8 bytes at most; the rest rings the bell";
    EXPECT_EQ(f.screen.Bells(), 2);
    // Enter went 0 -> 2 -> 4 -> 0 past the protected fields, Up back to 4.
    EXPECT_EQ(f.entry->CurrentField(), 4);
    EXPECT_EQ(f.entry->Process(), Command::Quit) << "the next call goes on in the same field";
    // Quit leaves the field without the after-edit hook, whereas Accept in the test above ended
    // the log with after 4.
    EXPECT_EQ(f.log.back(), "before 4");
    // This cell is the start of the Note field, which is protected: column 10 + 15 - 1, row 5 + 2
    // - 1.
    EXPECT_EQ(f.screen.At(24, 6).attr, Colors().protectedField.color);
}

TEST(EntryScreen, AFieldHoldsTheBytesTypedAndItsCapacityCountsBytes) {
    // Kept as a string because a later setlocale call may overwrite the text behind the returned
    // pointer.
    std::string savedLocale = std::setlocale(LC_CTYPE, nullptr);
    // Typed characters of more than one byte need a UTF-8 locale; where C.UTF-8 is not installed
    // the test stops here.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    Form f;
    f.name = "";
    // Left steps over all three bytes of € at once, so Backspace removes the x before it. The é
    // and ü stay in lower case although this field upper-cases what is typed.
    f.screen.Script({Key::Typed("é"), Key::Typed("ü"), Key::Typed("x"), Key::Typed("€"), Key::Typed("ß"),
                     Key::Of(Key::Left), Key::Of(Key::Backspace), Key::Of(Key::F7)});
    EXPECT_EQ(f.entry->Process(), Command::Accept);
    std::setlocale(LC_CTYPE, savedLocale.c_str());
    // é ü x € take 2 + 2 + 1 + 3 = 8 bytes: ß is refused; Backspace takes x as a whole.
    EXPECT_EQ(f.name, "éü€");
    EXPECT_EQ(f.screen.Bells(), 1);
}

TEST(EntryScreen, ShowsFieldsBetweenBracketsInMonochrome) {
    Form f(true);
    f.entry->Draw();
    // Columns 10 on, past the frame (8 blanks and a 3-byte frame character).
    EXPECT_EQ(f.screen.RowText(5).substr(11, 30), " Name        [old   ]         ");
    // Dump? is on row 4 of the window, so on screen row 5 + 4 - 1 = 8, and the value 1 is shown as
    // Y.
    EXPECT_EQ(f.screen.RowText(8).substr(11, 30), " Dump?       [Y]              ");
    // Without delimiters the bracket columns stay blank, so the text keeps its place on both kinds
    // of screen.
    Form colour;
    colour.entry->Draw();
    EXPECT_EQ(colour.screen.RowText(5).substr(11, 30), " Name         old             ");
}

}  // namespace
}  // namespace kit

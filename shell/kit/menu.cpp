/*
 * Lets the user pick one item from a column of rows, by moving the highlight or typing an item's
 * letter. Process first has Check validate the items, since the key loop relies on there being at
 * least one item and on each letter index lying inside its text. Moves go through MoveTo, which
 * repaints the two rows concerned and calls the help hook. Other keys are looked up in the command
 * table, and only Select carries an item's key back.
 */
#include "shell/kit/menu.h"

#include <cctype>

namespace kit {

std::unique_ptr<Menu> Menu::Create(Screen& screen, Rect interior, FrameChars frame, int& error) {
    auto window = Window::Create(screen, interior, true, frame);
    if (!window) {
        error = kNoRoom;
        return nullptr;
    }
    error = 0;
    return std::make_unique<Menu>(std::move(window));
}

Menu::Menu(std::unique_ptr<Window> window) : window_(std::move(window)) {
    commands_.Bind(Key::Enter, Command::Select);
    commands_.Bind(Key::Esc, Command::Quit);
}

int Menu::Check() const {
    if (items_.empty()) return kNoItems;
    // Each item takes one row of the interior, so more items than rows cannot be shown.
    if (static_cast<int>(items_.size()) > window_->Height()) return kNoRoom;
    std::string letters;
    for (const auto& item : items_) {
        // A letter position outside the text, as with an empty text, is reported under the same
        // error number as a repeated letter.
        if (item.letterAt >= item.text.size()) return kDuplicateLetter;
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(item.text[item.letterAt])));
        if (letters.find(letter) != std::string::npos) return kDuplicateLetter;
        letters += letter;
    }
    return 0;
}

const MenuItem* Menu::Current() const { return current_ < items_.size() ? &items_[current_] : nullptr; }

void Menu::Draw() {
    window_->SetInteriorAttr(Colors().item);
    window_->Draw();
    for (std::size_t i = 0; i < items_.size(); ++i) DrawItem(i);
    window_->TheScreen().HideCursor();
}

// An item fills its row; the highlighted one in the selected colours.
void Menu::DrawItem(std::size_t index) {
    Screen& screen = window_->TheScreen();
    bool selected = index == current_;
    Attr attr = screen.Pick(selected ? Colors().selectedItem : Colors().item);
    Attr letter = screen.Pick(selected ? Colors().selectedLetter : Colors().letter);
    int row = static_cast<int>(index) + 1;
    const MenuItem& item = items_[index];
    for (int col = 1; col <= window_->Width(); ++col) window_->Put(col, row, U' ', attr);
    window_->WriteCp437(1, row, item.text, attr);
    // The letter is written over the text already drawn, so it must come last to keep its own
    // colour.
    if (item.letterAt < item.text.size()) {
        window_->WriteCp437(static_cast<int>(item.letterAt) + 1, row, item.text.substr(item.letterAt, 1), letter);
    }
}

// current_ changes before the drawing because DrawItem compares against it to choose the colours.
// The hook is called even if the index is the same, as with Home on the first item.
void Menu::MoveTo(std::size_t index) {
    std::size_t old = current_;
    current_ = index;
    DrawItem(old);
    DrawItem(current_);
    if (helpHook_) helpHook_(Current());
}

void Menu::Report(int error) {
    if (errorRoutine_) errorRoutine_(error);
}

MenuResult Menu::Process() {
    if (int error = Check(); error != 0) {
        Report(error);
        return MenuResult{Command::Error, 0};
    }
    if (!window_->Shown()) Draw();
    if (helpHook_) helpHook_(Current());
    Screen& screen = window_->TheScreen();
    // Check has ruled out an empty list, so this subtraction cannot wrap around.
    std::size_t last = items_.size() - 1;
    for (;;) {
        Key key = screen.ReadKey();
        if (key.Is(Key::Closed)) return MenuResult{Command::Closed, 0};
        switch (key.kind) {
            // The keys in this switch are used up here, so the command table is not asked about
            // them.
            case Key::Up: MoveTo(current_ == 0 ? last : current_ - 1); continue;
            case Key::Down: MoveTo(current_ == last ? 0 : current_ + 1); continue;
            case Key::Home: case Key::PageUp: MoveTo(0); continue;
            case Key::End: case Key::PageDown: MoveTo(last); continue;
            default: break;
        }
        // Letters and digits are matched against the items before the command table; one that fits
        // no item is ignored.
        if (unsigned char typed = key.Byte(); typed != 0 && std::isalnum(typed)) {
            for (std::size_t i = 0; i < items_.size(); ++i) {
                const MenuItem& item = items_[i];
                if (std::toupper(static_cast<unsigned char>(item.text[item.letterAt])) == std::toupper(typed)) {
                    MoveTo(i);
                    return MenuResult{Command::Select, item.key};
                }
            }
            continue;
        }
        Command command = commands_.Find(key.kind);
        if (command == Command::Select) return MenuResult{Command::Select, items_[current_].key};
        if (command != Command::None) return MenuResult{command, 0};
    }
}

}  // namespace kit

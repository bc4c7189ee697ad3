/*
 * Runs a form: the Add calls build a list of fields bound to the caller's values, Draw paints
 * them, and Process moves the user from one open field to the next until a command, a closed
 * screen or a final Enter ends it. Process hands the current field to EditField, which passes text
 * on to EditText; both return the key that ended the editing, and Process decides what that key
 * means. The cells shown come from the getters, except that text being edited is drawn from a
 * working copy. DrawField and EditText share scroll_, the first visible character, which counts
 * only while a text field is edited.
 */
#include "shell/kit/entry_screen.h"

#include <cctype>

#include "common/code_page.h"

namespace kit {

// Adding count before the second remainder keeps a backward step in range, because the remainder
// of a negative number is negative in C++. With 3 choices, index 0 and step -1 give -1, then 2,
// the last choice. Without any choices the index stays 0, which also avoids dividing by zero.
ChoiceRoutine WrappingChoice(int count) {
    return [count](int index, int step) {
        if (count <= 0) return 0;
        return ((index + step) % count + count) % count;
    };
}

std::unique_ptr<EntryScreen> EntryScreen::Create(Screen& screen, Rect interior, int& error) {
    auto window = Window::Create(screen, interior);
    if (!window) {
        error = kNoRoom;
        return nullptr;
    }
    error = 0;
    return std::make_unique<EntryScreen>(std::move(window));
}

// Esc is the one command key bound here; the caller binds the others through Commands().
EntryScreen::EntryScreen(std::unique_ptr<Window> window) : window_(std::move(window)) {
    commands_.Bind(Key::Esc, Command::Quit);
}

void EntryScreen::AddStatic(int row, int col, const std::string& text) { statics_.push_back(Static{row, col, text}); }

EntryScreen::Field EntryScreen::NewField(Kind kind, const FieldPlace& place, int width, std::size_t maxLength) {
    Field field;
    field.kind = kind;
    field.place = place;
    field.width = width;
    field.maxLength = maxLength;
    return field;
}

// The upper-case option is copied into the field, so switching it later leaves earlier fields as
// they are. Fields are appended and not removed, which keeps the returned numbers valid.
int EntryScreen::Add(Field field) {
    field.upperCase = upperCase_;
    fields_.push_back(std::move(field));
    return static_cast<int>(fields_.size()) - 1;
}

// The width counts screen cells and maxLength counts bytes, so a text may be longer than its field
// and scroll in it, and a UTF-8 character can use up several bytes of the limit.
int EntryScreen::AddText(const FieldPlace& place, int width, std::size_t maxLength, TextBinding value) {
    Field field = NewField(Kind::Text, place, width, maxLength);
    field.text = std::move(value);
    return Add(std::move(field));
}

int EntryScreen::AddChoice(const FieldPlace& place, int width, std::vector<std::string> names, IndexBinding value,
                           ChoiceRoutine routine) {
    Field field = NewField(Kind::Choice, place, width, 0);
    field.index = std::move(value);
    field.names = std::move(names);
    // The count comes from field.names because names has just been moved from and can no longer be
    // relied on for its size.
    field.routine = routine ? std::move(routine) : WrappingChoice(static_cast<int>(field.names.size()));
    return Add(std::move(field));
}

int EntryScreen::AddYesNo(const FieldPlace& place, IndexBinding value) {
    Field field = NewField(Kind::YesNo, place, 1, 0);
    field.index = std::move(value);
    return Add(std::move(field));
}

int EntryScreen::AddCharacter(const FieldPlace& place, IndexBinding value) {
    Field field = NewField(Kind::Character, place, 1, 0);
    field.index = std::move(value);
    return Add(std::move(field));
}

// A number outside the list is ignored here, and Protected answers false for it.
void EntryScreen::Protect(int field, bool on) {
    if (field >= 0 && field < FieldCount()) fields_[static_cast<std::size_t>(field)].isProtected = on;
}

bool EntryScreen::Protected(int field) const {
    return field >= 0 && field < FieldCount() && fields_[static_cast<std::size_t>(field)].isProtected;
}

void EntryScreen::Draw() {
    window_->Draw();
    Attr prompt = window_->TheScreen().Pick(Colors().prompt);
    for (const auto& s : statics_) window_->WriteCp437(s.col, s.row, s.text, prompt);
    for (int i = 0; i < FieldCount(); ++i) {
        const Field& f = fields_[static_cast<std::size_t>(i)];
        window_->WriteCp437(f.place.promptCol, f.place.promptRow, f.place.prompt, prompt);
        DrawField(i, false);
    }
}

void EntryScreen::RedrawField(int field) {
    if (field >= 0 && field < FieldCount()) DrawField(field, false);
}

void EntryScreen::RedrawFields() {
    for (int i = 0; i < FieldCount(); ++i) DrawField(i, false);
}

void EntryScreen::DrawField(int index, bool editing, const std::string* editText, std::size_t cursor) {
    const Field& f = fields_[static_cast<std::size_t>(index)];
    Screen& screen = window_->TheScreen();
    // The colour of the field being edited takes precedence over the protected one.
    Attr attr = screen.Pick(editing ? Colors().currentField
                                    : f.isProtected ? Colors().protectedField : Colors().field);
    std::u32string shown;
    switch (f.kind) {
        case Kind::Text: {
            shown = TypedCharacters(editText ? *editText : f.text.get());
            // Outside editing a text is shown from its first character, whatever part was last
            // scrolled into view.
            std::size_t from = editing ? scroll_ : 0;
            shown = from < shown.size() ? shown.substr(from) : std::u32string();
            break;
        }
        case Kind::Choice: {
            int i = f.index.get();
            // An index outside the names is shown as an empty field rather than read past the
            // list.
            if (i >= 0 && i < static_cast<int>(f.names.size())) {
                for (unsigned char c : f.names[static_cast<std::size_t>(i)]) shown += quillkit::Cp437ToUnicode(c);
            }
            break;
        }
        case Kind::YesNo: shown = f.index.get() ? U"Y" : U"N"; break;
        case Kind::Character: shown = quillkit::Cp437ToUnicode(static_cast<std::uint8_t>(f.index.get())); break;
    }
    // The whole width is written, with blanks after a short value, so that nothing remains of a
    // longer one shown before; what exceeds the width is cut off.
    for (int col = 0; col < f.width; ++col) {
        char32_t ch = col < static_cast<int>(shown.size()) ? shown[static_cast<std::size_t>(col)] : U' ';
        window_->Put(f.place.col + col, f.place.row, ch, attr);
    }
    // The brackets take the cells just left and right of the value, so a layout that uses them
    // must keep both free.
    if (delimiters_) {
        Attr delimiter = screen.Pick(Colors().delimiter);
        window_->Put(f.place.col - 1, f.place.row, U'[', delimiter);
        window_->Put(f.place.col + f.width, f.place.row, U']', delimiter);
    }
    if (editing) {
        int offset = f.kind == Kind::Text ? static_cast<int>(cursor - scroll_) : 0;
        const Rect& in = window_->Interior();
        // Field positions count from 1 inside the window, hence the -1 when adding them to the
        // interior's corner. With the interior's left edge at 10, a field at column 5 and the
        // cursor 2 characters in, the cursor stands at column 16.
        screen.ShowCursor(in.left + f.place.col - 1 + offset, in.top + f.place.row - 1);
    }
}

// Tries the other fields in the direction of the step, wrapping at both ends, and comes back to
// the starting field last. With 3 fields, going back from 0 tries 2, then 1, then 0. When all are
// protected it returns the starting field, so callers that need an open one must test the result.
int EntryScreen::NextOpen(int from, int step) const {
    int count = FieldCount();
    for (int n = 1; n <= count; ++n) {
        int i = ((from + step * n) % count + count) % count;
        if (!fields_[static_cast<std::size_t>(i)].isProtected) return i;
    }
    return from;
}

Command EntryScreen::Process() {
    if (fields_.empty()) return Command::Error;
    // SetCurrentField stores any number, so it is brought into range here before it is used as an
    // index.
    if (current_ < 0 || current_ >= FieldCount()) current_ = 0;
    if (Protected(current_)) current_ = NextOpen(current_, 1);
    // Still protected after the search means that no field is open, and there is nothing to edit.
    if (Protected(current_)) return Command::Error;
    if (!window_->Shown()) Draw();
    for (;;) {
        if (beforeEdit_) beforeEdit_(current_);
        Key key = EditField(current_);
        DrawField(current_, false);
        window_->TheScreen().HideCursor();
        // By now a text field has stored its value, but the after-edit hook does not run when the
        // screen is closed.
        if (key.Is(Key::Closed)) return Command::Closed;
        // The command table is asked before the movement keys, so a command bound to Enter, Tab or
        // an arrow replaces the movement.
        Command command = commands_.Find(key.kind);
        if (command != Command::None) {
            // Commands other than these two, such as Quit, return without the hook. The current
            // field is kept, so the next call resumes there.
            if (command == Command::Accept || command == Command::Execute) {
                if (afterEdit_) afterEdit_(current_);
            }
            return command;
        }
        // The hook runs before the next field is sought, so fields it protects or opens already
        // count for the move.
        if (afterEdit_) afterEdit_(current_);
        if (key.Is(Key::Up) || key.Is(Key::BackTab)) {
            current_ = NextOpen(current_, -1);
            continue;
        }
        // A next open field that is not further down means the search has wrapped, so this was the
        // last open one. With fields 0 and 1 open and 2 protected, Enter on 1 finds 0 and ends; a
        // single open field finds itself and ends too.
        if (key.Is(Key::Enter) && leaveOnEnter_ && NextOpen(current_, 1) <= current_) return Command::Done;
        current_ = NextOpen(current_, 1);
    }
}

// True for the keys that leave a field: movement to another field and every key the
// command table binds.
static bool LeavesField(const CommandTable& commands, const Key& key) {
    switch (key.kind) {
        // Closed has to be among these keys, or the editing loops would go on reading from a
        // screen that is gone.
        case Key::Enter: case Key::Tab: case Key::BackTab: case Key::Up: case Key::Down: case Key::Closed:
            return true;
        default:
            return commands.Find(key.kind) != Command::None;
    }
}

Key EntryScreen::EditField(int index) {
    Field& f = fields_[static_cast<std::size_t>(index)];
    if (f.kind == Kind::Text) return EditText(index);
    Screen& screen = window_->TheScreen();
    for (;;) {
        // Each pass redraws from the getter, so the user sees what the setter really stored.
        DrawField(index, true);
        Key key = screen.ReadKey();
        if (LeavesField(commands_, key)) return key;
        unsigned char typed = key.Byte();
        switch (f.kind) {
            case Kind::Choice:
                if (typed == ' ' || typed == '+') f.index.set(f.routine(f.index.get(), 1));
                else if (typed == '-') f.index.set(f.routine(f.index.get(), -1));
                break;
            case Kind::YesNo:
                if (typed == 'y' || typed == 'Y') f.index.set(1);
                else if (typed == 'n' || typed == 'N') f.index.set(0);
                else if (typed == ' ') f.index.set(f.index.get() ? 0 : 1);
                else screen.Bell();
                break;
            case Kind::Character: {
                if (!key.Is(Key::Char)) break;
                std::optional<std::string> cp437 = quillkit::CommandLineToCp437(key.text);
                // The character must convert to exactly one byte from 1 to 254; anything else
                // leaves the value alone and beeps.
                if (cp437 && cp437->size() == 1 && static_cast<unsigned char>((*cp437)[0]) >= 1 &&
                    static_cast<unsigned char>((*cp437)[0]) <= 254) {
                    f.index.set(static_cast<unsigned char>((*cp437)[0]));
                } else {
                    screen.Bell();
                }
                break;
            }
            case Kind::Text: break;
        }
    }
}

Key EntryScreen::EditText(int index) {
    Field& f = fields_[static_cast<std::size_t>(index)];
    Screen& screen = window_->TheScreen();
    // The value as a list of characters, each the bytes the user typed for it.
    std::vector<std::string> chars;
    {
        std::string value = f.text.get();
        std::size_t at = 0;
        // Splitting with TypedLengths gives one list entry for each character that TypedCharacters
        // draws, so the cursor can serve both as an index into the list and as a distance in
        // cells.
        for (std::size_t length : TypedLengths(value)) {
            chars.push_back(value.substr(at, length));
            at += length;
        }
    }
    auto joined = [&] {
        std::string s;
        for (const auto& c : chars) s += c;
        return s;
    };
    std::size_t cursor = chars.size();
    std::size_t bytes = joined().size();
    // A width of at least 1 keeps scroll_ from passing the cursor, which would make the unsigned
    // difference in DrawField wrap around.
    std::size_t width = static_cast<std::size_t>(f.width > 0 ? f.width : 1);
    scroll_ = 0;
    for (;;) {
        if (cursor < scroll_) scroll_ = cursor;
        // Scrolls just far enough to keep the cursor in the field. With width 10, a cursor at 10
        // moves scroll_ from 0 to 1 and stands in the last cell.
        if (cursor >= scroll_ + width) scroll_ = cursor - width + 1;
        std::string text = joined();
        DrawField(index, true, &text, cursor);
        Key key = screen.ReadKey();
        if (LeavesField(commands_, key)) {
            // The setter is called only here, so the caller's value stays unchanged while the user
            // types. Esc stores the text as well.
            f.text.set(joined());
            scroll_ = 0;
            return key;
        }
        switch (key.kind) {
            case Key::Left: if (cursor > 0) --cursor; break;
            case Key::Right: if (cursor < chars.size()) ++cursor; break;
            case Key::Home: cursor = 0; break;
            case Key::End: cursor = chars.size(); break;
            case Key::Backspace:
                if (cursor > 0) {
                    // The size is subtracted before the erase, while the entry still exists, to
                    // keep the byte total equal to the joined text.
                    bytes -= chars[cursor - 1].size();
                    chars.erase(chars.begin() + static_cast<long>(--cursor));
                }
                break;
            case Key::Delete:
                if (cursor < chars.size()) {
                    bytes -= chars[cursor].size();
                    chars.erase(chars.begin() + static_cast<long>(cursor));
                }
                break;
            case Key::Char: {
                std::string typed = key.text;
                if (typed.empty() || static_cast<unsigned char>(typed[0]) < 0x20 || typed[0] == 0x7F) break;
                if (f.upperCase) {
                    for (char& c : typed) {
                        // Only ASCII letters change; the bytes of a UTF-8 character lie outside
                        // this range and stay intact.
                        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                    }
                }
                // A character goes in whole or not at all: with a limit of 8 and 7 bytes used, a
                // two-byte character is refused.
                if (bytes + typed.size() > f.maxLength) {
                    screen.Bell();
                    break;
                }
                chars.insert(chars.begin() + static_cast<long>(cursor++), typed);
                bytes += typed.size();
                break;
            }
            default: break;
        }
    }
}

}  // namespace kit

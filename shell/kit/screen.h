// The text screen the shell's windows draw on: a grid of cells, each a character and a
// PC attribute byte, shown on a terminal by a backend (the curses screen) or kept in
// memory for tests. Views never talk to the terminal: they write cells, then read keys.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// A PC text attribute: background in bits 4..6, foreground in bits 0..3.
using Attr = std::uint8_t;

// The colour attribute of a text and the attribute used in its place on a monochrome
// display.
struct AttrPair {
    Attr color;
    Attr mono;
};

struct Cell {
    char32_t ch = U' ';
    Attr attr = 0x07;
    bool operator==(const Cell&) const = default;
};

// A rectangle of the screen, 1-based, corners included.
struct Rect {
    int left = 1, top = 1, right = 1, bottom = 1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// A key as the views see it: a typed character (its bytes in the terminal's encoding)
// or one of the named keys. Closed means the input has ended for good.
struct Key {
    enum Kind {
        Char, Enter, Esc, Tab, BackTab, Backspace, Delete, Insert, Home, End,
        Left, Right, Up, Down, PageUp, PageDown,
        F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
        Closed,
    };
    Kind kind = Closed;
    std::string text;   // Char only

    static Key Of(Kind kind) { return Key{kind, {}}; }
    static Key Typed(std::string_view text) { return Key{Char, std::string(text)}; }
    bool Is(Kind k) const { return kind == k; }
    // The typed character when it is a single byte, else 0.
    unsigned char Byte() const { return kind == Char && text.size() == 1 ? static_cast<unsigned char>(text[0]) : 0; }
};

class Screen {
public:
    Screen(int width, int height, bool mono);
    virtual ~Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Mono() const { return mono_; }
    Attr Pick(AttrPair pair) const { return mono_ ? pair.mono : pair.color; }

    Cell At(int col, int row) const;
    void Put(int col, int row, char32_t ch, Attr attr);
    // Writes code page 437 text from (col, row), cut at the right edge of the screen.
    void WriteCp437(int col, int row, std::string_view text, Attr attr);
    // Writes text as the user typed it (UTF-8 in a UTF-8 locale, else single bytes).
    void WriteTyped(int col, int row, std::string_view text, Attr attr);
    void Fill(const Rect& area, char32_t ch, Attr attr);

    std::vector<Cell> Save(const Rect& area) const;
    void Restore(const Rect& area, const std::vector<Cell>& cells);
    Rect Whole() const { return Rect{1, 1, width_, height_}; }

    void ShowCursor(int col, int row);
    void HideCursor();
    int CursorCol() const { return cursorCol_; }
    int CursorRow() const { return cursorRow_; }
    bool CursorVisible() const { return cursorVisible_; }
    void MoveCursor(int col, int row);

    // The program's plain text output at the cursor: on the cells while the screen is
    // shown, straight to the terminal while it is handed to a child program.
    virtual void TextOut(std::string_view text, Attr attr);

    // A row as UTF-8 text, for tests and for the terminal backends.
    std::string RowText(int row) const;

    // Shows the cells on the terminal.
    virtual void Update() = 0;
    // Updates, then waits for the next key.
    virtual Key ReadKey() = 0;
    virtual void Bell() = 0;
    // Hands the terminal over to a child program and takes it back.
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    bool Suspended() const { return suspended_; }

protected:
    int width_;
    int height_;
    bool mono_;
    bool suspended_ = false;
    std::vector<Cell> cells_;
    int cursorCol_ = 1, cursorRow_ = 1;
    bool cursorVisible_ = false;
};

// A screen in memory, driven by a script of keys. Every ReadKey records the screen as
// the user would see it at that moment, so a test can look at each waiting point.
class MemoryScreen : public Screen {
public:
    MemoryScreen(int width = 80, int height = 25, bool mono = false);

    void Script(std::vector<Key> keys);
    void Type(std::string_view text);   // one Char key per byte
    std::size_t KeysLeft() const { return keys_.size(); }

    void Update() override {}
    Key ReadKey() override;
    void Bell() override { ++bells_; }
    void Suspend() override { suspended_ = true; }
    void Resume() override { suspended_ = false; }
    void TextOut(std::string_view text, Attr attr) override;

    int Bells() const { return bells_; }
    // The whole screen, one line per row, at each ReadKey so far.
    const std::vector<std::string>& Snapshots() const { return snapshots_; }
    std::string Text() const;
    // What the program wrote while the terminal was handed to a child.
    const std::string& TerminalText() const { return terminalText_; }

private:
    std::deque<Key> keys_;
    std::vector<std::string> snapshots_;
    std::string terminalText_;
    int bells_ = 0;
};

// Decodes text as typed into the characters to draw: UTF-8 when the locale is UTF-8
// (bytes that are not UTF-8 show as U+FFFD), else one character per byte.
std::u32string TypedCharacters(std::string_view text);
// The byte length of each character of typed text, in order.
std::vector<std::size_t> TypedLengths(std::string_view text);

}  // namespace kit

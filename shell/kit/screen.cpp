/*
 * Keeps the screen's picture as an array of cells, row after row, with columns and rows counted
 * from 1. Drawing goes through Put, which clips at the edges, so callers may write partly outside;
 * TextOut also wraps and scrolls. MemoryScreen takes its keys from a queue and records the picture
 * at each read, so a dialog can run without a terminal. TypedLengths splits typed bytes into
 * characters, and TypedCharacters decodes them by the same split.
 */
#include "shell/kit/screen.h"

#include "common/code_page.h"

namespace kit {

Screen::Screen(int width, int height, bool mono)
    : width_(width), height_(height), mono_(mono), cells_(static_cast<std::size_t>(width * height)) {}

Cell Screen::At(int col, int row) const {
    // A position off the screen reads as a default cell, so Save can take an area that hangs over
    // the edge.
    if (col < 1 || col > width_ || row < 1 || row > height_) return Cell{};
    return cells_[static_cast<std::size_t>((row - 1) * width_ + (col - 1))];
}

void Screen::Put(int col, int row, char32_t ch, Attr attr) {
    if (col < 1 || col > width_ || row < 1 || row > height_) return;
    cells_[static_cast<std::size_t>((row - 1) * width_ + (col - 1))] = Cell{ch, attr};
}

void Screen::WriteCp437(int col, int row, std::string_view text, Attr attr) {
    for (unsigned char byte : text) Put(col++, row, quillkit::Cp437ToUnicode(byte), attr);
}

void Screen::WriteTyped(int col, int row, std::string_view text, Attr attr) {
    for (char32_t ch : TypedCharacters(text)) Put(col++, row, ch, attr);
}

void Screen::Fill(const Rect& area, char32_t ch, Attr attr) {
    for (int row = area.top; row <= area.bottom; ++row) {
        for (int col = area.left; col <= area.right; ++col) Put(col, row, ch, attr);
    }
}

std::vector<Cell> Screen::Save(const Rect& area) const {
    std::vector<Cell> cells;
    cells.reserve(static_cast<std::size_t>(area.Width() * area.Height()));
    for (int row = area.top; row <= area.bottom; ++row) {
        for (int col = area.left; col <= area.right; ++col) cells.push_back(At(col, row));
    }
    return cells;
}

// Walks the area in the same order as Save, so it needs the same rectangle to put the cells back
// in place. It stops early when there are fewer cells than the area holds.
void Screen::Restore(const Rect& area, const std::vector<Cell>& cells) {
    std::size_t i = 0;
    for (int row = area.top; row <= area.bottom; ++row) {
        for (int col = area.left; col <= area.right && i < cells.size(); ++col, ++i) {
            Put(col, row, cells[i].ch, cells[i].attr);
        }
    }
}

void Screen::ShowCursor(int col, int row) {
    MoveCursor(col, row);
    cursorVisible_ = true;
}

void Screen::HideCursor() { cursorVisible_ = false; }

void Screen::MoveCursor(int col, int row) {
    cursorCol_ = col;
    cursorRow_ = row;
}

void Screen::TextOut(std::string_view text, Attr attr) {
    // Plain text output on the cells: a line end goes to column 1 of the next row, and
    // text below the last row scrolls the screen up by one row, as a PC screen does.
    for (char32_t ch : TypedCharacters(text)) {
        if (ch == U'\r') {
            cursorCol_ = 1;
            continue;
        }
        // A full row wraps only when another character arrives. On an 80-column screen, 80
        // characters and a line end therefore move down one row, not two.
        if (ch == U'\n' || cursorCol_ > width_) {
            cursorCol_ = 1;
            if (++cursorRow_ > height_) {
                // Dropping the first width_ cells moves the remaining rows up by one, and the
                // resize adds a blank row at the bottom.
                cells_.erase(cells_.begin(), cells_.begin() + width_);
                cells_.resize(static_cast<std::size_t>(width_ * height_), Cell{U' ', attr});
                cursorRow_ = height_;
            }
            if (ch == U'\n') continue;
        }
        Put(cursorCol_++, cursorRow_, ch, attr);
    }
}

std::string Screen::RowText(int row) const {
    std::string line;
    for (int col = 1; col <= width_; ++col) line += quillkit::EncodeUtf8(At(col, row).ch);
    return line;
}

MemoryScreen::MemoryScreen(int width, int height, bool mono) : Screen(width, height, mono) {}

void MemoryScreen::Script(std::vector<Key> keys) {
    for (auto& key : keys) keys_.push_back(std::move(key));
}

void MemoryScreen::Type(std::string_view text) {
    for (char c : text) keys_.push_back(Key::Typed(std::string(1, c)));
}

// The snapshot is taken before the key is handed out, so it shows what the user would see when
// pressing it. An exhausted queue keeps answering Closed, which ends a dialog's loop instead of
// leaving it waiting.
Key MemoryScreen::ReadKey() {
    snapshots_.push_back(Text());
    if (keys_.empty()) return Key::Of(Key::Closed);
    Key key = keys_.front();
    keys_.pop_front();
    return key;
}

void MemoryScreen::TextOut(std::string_view text, Attr attr) {
    // While suspended, output is collected as plain text and the cells stay untouched.
    if (suspended_) {
        terminalText_ += text;
        return;
    }
    Screen::TextOut(text, attr);
}

std::string MemoryScreen::Text() const {
    std::string text;
    for (int row = 1; row <= height_; ++row) text += RowText(row) + "\n";
    return text;
}

std::u32string TypedCharacters(std::string_view text) {
    std::u32string out;
    if (!quillkit::LocaleIsUtf8()) {
        for (unsigned char c : text) out += static_cast<char32_t>(c);
        return out;
    }
    std::size_t i = 0;
    for (std::size_t length : TypedLengths(text)) {
        auto lead = static_cast<unsigned char>(text[i]);
        char32_t ch;
        if (length == 1) {
            // In UTF-8 a single byte of 0x80 or more is not a character, so it is shown as the
            // replacement character.
            ch = lead < 0x80 ? lead : U'\uFFFD';
        } else {
            // The mask strips the length bits from the lead byte, and each following byte adds six
            // bits. For C3 A9 the lead gives 3, and 3 shifted by 6 plus 0x29 is E9, an accented e.
            ch = lead & (0xFF >> (length + 1));
            for (std::size_t k = 1; k < length; ++k) ch = (ch << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        out += ch;
        i += length;
    }
    return out;
}

std::vector<std::size_t> TypedLengths(std::string_view text) {
    std::vector<std::size_t> lengths;
    bool utf8 = quillkit::LocaleIsUtf8();
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t length = 1;
        auto lead = static_cast<unsigned char>(text[i]);
        // Bytes outside this range cannot begin a multi-byte character, so they count as one byte
        // each.
        if (utf8 && lead >= 0xC2 && lead <= 0xF4) {
            std::size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            std::size_t k = 1;
            while (k < want && i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80) ++k;
            // A sequence that is cut short or broken keeps length 1, so only its lead byte is
            // consumed and the scan resumes at the next byte.
            if (k == want) length = want;
        }
        lengths.push_back(length);
        i += length;
    }
    return lengths;
}

}  // namespace kit

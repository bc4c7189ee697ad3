/*
 * Draws a window over the screen and later puts back the cells it covered. The first DrawFrame
 * saves the outer area, later ones just repaint the border, and Erase, which the destructor also
 * runs, restores what was saved. Overlapping windows therefore have to be erased in the reverse
 * order of their drawing. Text and cells for the interior go through Put, which turns window
 * positions into screen positions.
 */
#include "shell/kit/window.h"

#include "common/code_page.h"

namespace kit {

const ColorSet& Colors() {
    static const ColorSet colors;
    return colors;
}

bool FitsOn(const Screen& screen, const Rect& area) {
    return area.left >= 1 && area.top >= 1 && area.right <= screen.Width() && area.bottom <= screen.Height() &&
           area.left <= area.right && area.top <= area.bottom;
}

std::unique_ptr<Window> Window::Create(Screen& screen, Rect interior, bool framed, FrameChars frame) {
    Rect outer = interior;
    // The frame takes one cell on each side, so on an 80 by 25 screen the largest framed interior
    // is columns 2 to 79, rows 2 to 24.
    if (framed) outer = Rect{interior.left - 1, interior.top - 1, interior.right + 1, interior.bottom + 1};
    if (!FitsOn(screen, outer)) return nullptr;
    return std::make_unique<Window>(screen, interior, framed, frame);
}

Window::Window(Screen& screen, Rect interior, bool framed, FrameChars frame)
    : screen_(screen), interior_(interior), framed_(framed), frame_(frame), interiorAttr_(Colors().interior) {}

// Erase writes to the screen through a reference, so the screen must outlive the window.
Window::~Window() { Erase(); }

Rect Window::Outer() const {
    if (!framed_) return interior_;
    return Rect{interior_.left - 1, interior_.top - 1, interior_.right + 1, interior_.bottom + 1};
}

void Window::Draw() {
    // Comes before Clear, because the covered cells must be saved before the interior is blanked.
    DrawFrame();
    Clear();
}

void Window::DrawFrame() {
    if (!shown_) {
        under_ = screen_.Save(Outer());
        shown_ = true;
    }
    if (!framed_) return;
    Rect o = Outer();
    Attr attr = screen_.Pick(Colors().frame);
    auto glyph = [](unsigned char c) { return quillkit::Cp437ToUnicode(c); };
    screen_.Put(o.left, o.top, glyph(frame_.topLeft), attr);
    screen_.Put(o.right, o.top, glyph(frame_.topRight), attr);
    screen_.Put(o.left, o.bottom, glyph(frame_.bottomLeft), attr);
    screen_.Put(o.right, o.bottom, glyph(frame_.bottomRight), attr);
    for (int col = o.left + 1; col < o.right; ++col) {
        screen_.Put(col, o.top, glyph(frame_.horizontal), attr);
        screen_.Put(col, o.bottom, glyph(frame_.horizontal), attr);
    }
    for (int row = o.top + 1; row < o.bottom; ++row) {
        screen_.Put(o.left, row, glyph(frame_.vertical), attr);
        screen_.Put(o.right, row, glyph(frame_.vertical), attr);
    }
    Attr headerAttr = screen_.Pick(Colors().header);
    // The texts go on after the horizontal lines, which would otherwise overwrite them.
    WriteBorderText(o.top, header_, headerAttr);
    WriteBorderText(o.bottom, footer_, headerAttr);
}

// A border text (plain ASCII, or a file name as typed) is centred between the corners and cut to the room there.
void Window::WriteBorderText(int row, const std::string& text, Attr attr) {
    if (text.empty()) return;
    int room = interior_.Width();
    // Decoded before cutting, so the limit counts characters, not bytes, and cannot split a UTF-8
    // sequence.
    std::u32string shown = TypedCharacters(text).substr(0, static_cast<std::size_t>(room));
    // In a room of 20, a text of 7 gets 6 cells of line on its left and 7 on its right.
    int col = interior_.left + (room - static_cast<int>(shown.size())) / 2;
    for (char32_t ch : shown) screen_.Put(col++, row, ch, attr);
}

void Window::Erase() {
    if (!shown_) return;
    screen_.Restore(Outer(), under_);
    under_.clear();
    // A second Erase now does nothing, and the next DrawFrame saves the covered cells afresh.
    shown_ = false;
}

void Window::Clear() { Clear(screen_.Pick(interiorAttr_)); }

void Window::Clear(Attr attr) {
    screen_.Fill(interior_, U' ', attr);
    screen_.MoveCursor(interior_.left, interior_.top);
}

void Window::Put(int col, int row, char32_t ch, Attr attr) {
    // Cells outside the interior are dropped, so long texts are cut at the edge and cannot damage
    // the frame.
    if (col < 1 || col > Width() || row < 1 || row > Height()) return;
    screen_.Put(interior_.left + col - 1, interior_.top + row - 1, ch, attr);
}

void Window::WriteCp437(int col, int row, const std::string& text, Attr attr) {
    // Taking each char as unsigned keeps codes above 127 from turning negative before the
    // conversion.
    for (unsigned char byte : text) Put(col++, row, quillkit::Cp437ToUnicode(byte), attr);
}

void Window::WriteTyped(int col, int row, const std::string& text, Attr attr) {
    for (char32_t ch : TypedCharacters(text)) Put(col++, row, ch, attr);
}

}  // namespace kit

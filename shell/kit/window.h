// A framed window: a rectangle of the screen given by its interior corners, with its
// frame outside the interior, a header in the top border and a text in the bottom
// border. Drawing a window keeps the cells it covers; erasing it puts them back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/kit/colors.h"
#include "shell/kit/screen.h"

namespace kit {

// The frame characters, code page 437: top-left, top-right, bottom-left, bottom-right,
// horizontal, vertical.
struct FrameChars {
    unsigned char topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

inline constexpr FrameChars kSingleFrame{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
inline constexpr FrameChars kDoubleFrame{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
// Double horizontal lines, single vertical ones.
inline constexpr FrameChars kDoubleTopFrame{0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3};

// Error numbers the kit's components report.
enum KitError {
    kNoRoom = 1,            // the window does not fit on the screen
    kDuplicateLetter = 2,   // two menu items share a selection letter
    kNoItems = 3,           // a menu or entry screen without anything to choose or edit
};

class Window {
public:
    // A window whose frame (or, unframed, interior) does not fit on the screen cannot
    // be created: Create gives nothing, and the error number is kNoRoom.
    static std::unique_ptr<Window> Create(Screen& screen, Rect interior, bool framed = true,
                                          FrameChars frame = kDoubleFrame);
    Window(Screen& screen, Rect interior, bool framed, FrameChars frame);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void SetHeader(const std::string& text) { header_ = text; }
    void SetFooter(const std::string& text) { footer_ = text; }
    void SetInteriorAttr(AttrPair attr) { interiorAttr_ = attr; }

    // Shows the window (keeping what lies under it the first time) and clears it.
    void Draw();
    // Shows the frame again without clearing the interior.
    void DrawFrame();
    // Puts back what the window covered.
    void Erase();
    bool Shown() const { return shown_; }

    // The interior: columns and rows count from 1 at its top-left corner.
    void Clear();
    void Clear(Attr attr);
    void WriteCp437(int col, int row, const std::string& text, Attr attr);
    void WriteTyped(int col, int row, const std::string& text, Attr attr);
    void Put(int col, int row, char32_t ch, Attr attr);
    int Width() const { return interior_.Width(); }
    int Height() const { return interior_.Height(); }
    const Rect& Interior() const { return interior_; }
    Rect Outer() const;
    Screen& TheScreen() { return screen_; }

private:
    void WriteBorderText(int row, const std::string& text, Attr attr);

    Screen& screen_;
    Rect interior_;
    bool framed_;
    FrameChars frame_;
    std::string header_;
    std::string footer_;
    AttrPair interiorAttr_;
    bool shown_ = false;
    std::vector<Cell> under_;
};

// True when a rectangle lies wholly on the screen.
bool FitsOn(const Screen& screen, const Rect& area);

}  // namespace kit

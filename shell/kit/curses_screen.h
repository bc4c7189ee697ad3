// The screen on a terminal, through ncursesw: PC attributes become colour pairs (or the
// monochrome set), code page 437 glyphs are drawn as Unicode in a UTF-8 locale and with
// the terminal's line-drawing set otherwise, keys are read with F1 to F10 and a quick Esc,
// and a resized terminal is drawn again, the screen in its middle.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "shell/kit/screen.h"

namespace kit {

class CursesScreen : public Screen {
public:
    // Takes over the terminal for a screen of the given size, shown in the middle of a
    // larger terminal. Nothing, with a message for the console, when there is no usable
    // terminal or it is smaller than that. A terminal without colours counts as
    // monochrome.
    static std::unique_ptr<CursesScreen> Open(bool forceMono, int width, int height, std::string& message);
    ~CursesScreen() override;

    void Update() override;
    Key ReadKey() override;
    void Bell() override;
    void Suspend() override;
    void Resume() override;
    void TextOut(std::string_view text, Attr attr) override;

    struct Terminal;   // the curses screen and its state

private:
    CursesScreen(std::unique_ptr<Terminal> terminal, int width, int height, bool mono);
    Key ReadKeySuspended();
    // After an Esc: reads the rest of an escape sequence that arrived with it; true when
    // there was one (the whole is then ignored), false for an Esc on its own.
    bool SkipEscapeSequence();

    // How long the bytes of one sequence may take to follow its Esc, and the most taken.
    static constexpr int kSequenceWaitMs = 10;
    static constexpr std::size_t kLongestSequence = 16;

    std::unique_ptr<Terminal> terminal_;
    std::vector<Cell> painted_;
    bool repaintAll_ = true;
    int left_ = 0, top_ = 0;   // the terminal's columns and rows left of and above the screen
};

}  // namespace kit

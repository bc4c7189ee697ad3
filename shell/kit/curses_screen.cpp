#include "shell/kit/curses_screen.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <ncurses.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "common/code_page.h"
#include "shell/kit/keys.h"

namespace kit {

struct CursesScreen::Terminal {
    SCREEN* screen = nullptr;
    bool utf8 = false;
    std::map<int, short> pairs;   // (curses foreground << 8 | background) to pair number
    short nextPair = 1;
    bool ended = false;
    bool markBlanks = false;   // blanks are drawn protected, so never erased
};

namespace {

// PC colour numbers 0..7 (black, blue, green, cyan, red, magenta, brown, grey) as curses
// colours.
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                  COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The line-drawing character that stands for a code page 437 glyph on a terminal
// without UTF-8, or 0.
chtype LineDrawing(char32_t ch) {
    switch (ch) {
        case U'─': case U'═': return ACS_HLINE;
        case U'│': case U'║': return ACS_VLINE;
        case U'┌': case U'╔': case U'╒': case U'╓': return ACS_ULCORNER;
        case U'┐': case U'╗': case U'╕': case U'╖': return ACS_URCORNER;
        case U'└': case U'╚': case U'╘': case U'╙': return ACS_LLCORNER;
        case U'┘': case U'╝': case U'╛': case U'╜': return ACS_LRCORNER;
        case U'├': case U'╠': case U'╞': case U'╟': return ACS_LTEE;
        case U'┤': case U'╣': case U'╡': case U'╢': return ACS_RTEE;
        case U'┬': case U'╦': case U'╤': case U'╥': return ACS_TTEE;
        case U'┴': case U'╩': case U'╧': case U'╨': return ACS_BTEE;
        case U'┼': case U'╬': case U'╪': case U'╫': return ACS_PLUS;
        case U'·': case U'∙': case U'•': return ACS_BULLET;
        case U'█': case U'▄': case U'▀': case U'▌': case U'▐': return ACS_BLOCK;
        case U'░': case U'▒': case U'▓': return ACS_CKBOARD;
        default: return 0;
    }
}

// The curses key code of a key the kit knows.
int CursesCode(Key::Kind kind) {
    if (kind >= Key::F1 && kind <= Key::F10) return KEY_F(1 + (kind - Key::F1));
    switch (kind) {
        case Key::Home: return KEY_HOME;
        case Key::End: return KEY_END;
        case Key::Insert: return KEY_IC;
        case Key::Delete: return KEY_DC;
        case Key::PageUp: return KEY_PPAGE;
        case Key::PageDown: return KEY_NPAGE;
        case Key::Up: return KEY_UP;
        case Key::Down: return KEY_DOWN;
        case Key::Left: return KEY_LEFT;
        case Key::Right: return KEY_RIGHT;
        case Key::BackTab: return KEY_BTAB;
        default: return 0;
    }
}

// Curses may draw a run of blanks by erasing the area, which with xterm's and linux's
// "erase in the current background" (bce) leaves cells that only have a colour: the
// terminal shows them but keeps no character or attribute there, so its screen no
// longer holds the desktop cell by cell, as a PC's does (a terminal's copy of the
// screen, tmux's capture-pane for one, leaves them out). A blank marked protected
// cannot be erased and is written as a character; on a terminal without a protected
// mode the mark sends nothing.
bool BlanksCanBeMarked() {
    const char* protect = tigetstr(const_cast<char*>("prot"));
    return protect == nullptr || protect == reinterpret_cast<const char*>(-1);
}

// The sequences this terminal's description lacks are added, so a key sends what the
// user expects whichever of the common terminals the shell runs in.
void DefineMissingKeys() {
    for (const KeySequence& sequence : KnownKeySequences()) {
        int code = CursesCode(sequence.kind);
        if (code != 0 && key_defined(sequence.bytes) == 0) define_key(sequence.bytes, code);
    }
}

}  // namespace

std::unique_ptr<CursesScreen> CursesScreen::Open(bool forceMono, int width, int height, std::string& message) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        message = "Brankoth needs a terminal";
        return nullptr;
    }
    auto terminal = std::make_unique<Terminal>();
    terminal->screen = newterm(nullptr, stdout, stdin);
    if (!terminal->screen) {
        message = "Brankoth cannot use this terminal (check TERM)";
        return nullptr;
    }
    set_term(terminal->screen);
    terminal->markBlanks = BlanksCanBeMarked();
    // A terminal that cannot put the cursor anywhere cannot show windows.
    const char* cursorAddress = tigetstr(const_cast<char*>("cup"));
    if (cursorAddress == nullptr || cursorAddress == reinterpret_cast<const char*>(-1)) {
        endwin();
        delscreen(terminal->screen);
        message = "Brankoth cannot use this terminal (check TERM)";
        return nullptr;
    }
    int rows = 0, cols = 0;
    getmaxyx(stdscr, rows, cols);
    if (cols < width || rows < height) {
        endwin();
        delscreen(terminal->screen);
        message = "Brankoth needs a screen of at least " + std::to_string(width) + " x " +
                  std::to_string(height) + " characters (this one has " + std::to_string(cols) + " x " +
                  std::to_string(rows) + ")";
        return nullptr;
    }
    bool mono = forceMono || !has_colors();
    if (!mono) {
        start_color();
        mono = COLORS < 8 || COLOR_PAIRS < 2;
    }
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    DefineMissingKeys();
    intrflush(stdscr, FALSE);
    set_escdelay(25);
    curs_set(0);
    terminal->utf8 = quillkit::LocaleIsUtf8();
    return std::unique_ptr<CursesScreen>(new CursesScreen(std::move(terminal), width, height, mono));
}

CursesScreen::CursesScreen(std::unique_ptr<Terminal> terminal, int width, int height, bool mono)
    : Screen(width, height, mono), terminal_(std::move(terminal)) {}

CursesScreen::~CursesScreen() {
    // Keys typed but not read are the shell's, not the next program's: the rest of an
    // escape sequence would otherwise land on the user's command prompt.
    if (suspended_) reset_prog_mode();
    flushinp();
    endwin();
    tcflush(STDIN_FILENO, TCIFLUSH);
    delscreen(terminal_->screen);
}

bool CursesScreen::SkipEscapeSequence() {
    std::string after;
    timeout(kSequenceWaitMs);
    bool sequence = false;
    for (;;) {
        wint_t ch = 0;
        int kind = get_wch(&ch);
        if (kind == ERR) break;
        sequence = true;
        // A key curses knows right after the Esc (Alt with an arrow): all of it is one
        // unrecognised key.
        if (kind == KEY_CODE_YES) break;
        if (after.empty() && ch == 27) {
            unget_wch(27);
            sequence = false;
            break;
        }
        after += terminal_->utf8 ? quillkit::EncodeUtf8(static_cast<char32_t>(ch)) : std::string(1, static_cast<char>(ch));
        if (EscapeSequenceLength(after) > 0 || after.size() >= kLongestSequence) break;
    }
    timeout(-1);
    return sequence;
}

void CursesScreen::Update() {
    if (suspended_) return;
    int rows = 0, cols = 0;
    getmaxyx(stdscr, rows, cols);
    // The screen stands in the middle of a larger terminal; the margins stay blank.
    int left = std::max(0, (cols - width_) / 2), top = std::max(0, (rows - height_) / 2);
    if (left != left_ || top != top_) {
        left_ = left;
        top_ = top;
        repaintAll_ = true;
    }
    if (repaintAll_) {
        erase();
        painted_.assign(cells_.size(), Cell{U'\0', 0});
    }
    for (int row = 1; row <= height_ && top + row <= rows; ++row) {
        for (int col = 1; col <= width_ && left + col <= cols; ++col) {
            std::size_t i = static_cast<std::size_t>((row - 1) * width_ + (col - 1));
            const Cell& cell = cells_[i];
            if (!repaintAll_ && painted_[i] == cell) continue;
            painted_[i] = cell;
            attr_t attrs = A_NORMAL;
            short pair = 0;
            Attr a = cell.attr;
            if (mono_) {
                int fg = a & 0x07, bg = (a >> 4) & 0x07;
                if (bg != 0) attrs |= A_REVERSE;
                if (fg == 1 && bg == 0) attrs |= A_UNDERLINE;
            } else {
                short fg = kPcToCurses[a & 0x07], bg = kPcToCurses[(a >> 4) & 0x07];
                int keyOf = fg << 8 | bg;
                auto it = terminal_->pairs.find(keyOf);
                if (it != terminal_->pairs.end()) {
                    pair = it->second;
                } else if (terminal_->nextPair < COLOR_PAIRS) {
                    pair = terminal_->nextPair++;
                    init_pair(pair, fg, bg);
                    terminal_->pairs[keyOf] = pair;
                }
            }
            if (a & 0x08) attrs |= A_BOLD;
            if (cell.ch == U' ' && terminal_->markBlanks) attrs |= A_PROTECT;
            if (terminal_->utf8) {
                wchar_t text[2] = {static_cast<wchar_t>(cell.ch), L'\0'};
                cchar_t cc;
                setcchar(&cc, text, attrs, pair, nullptr);
                mvadd_wch(top + row - 1, left + col - 1, &cc);
            } else {
                chtype glyph = cell.ch < 0x7F && cell.ch >= 0x20 ? static_cast<chtype>(cell.ch) : LineDrawing(cell.ch);
                if (glyph == 0) glyph = '?';
                mvaddch(top + row - 1, left + col - 1, glyph | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
            }
        }
    }
    repaintAll_ = false;
    if (cursorVisible_ && left + cursorCol_ <= cols && top + cursorRow_ <= rows) {
        curs_set(1);
        move(top + cursorRow_ - 1, left + cursorCol_ - 1);
    } else {
        curs_set(0);
    }
    refresh();
}

Key CursesScreen::ReadKey() {
    if (suspended_) return ReadKeySuspended();
    for (;;) {
        Update();
        wint_t ch = 0;
        int kind = get_wch(&ch);
        if (kind == ERR) {
            if (errno == EINTR) continue;
            return Key::Of(Key::Closed);
        }
        if (kind == KEY_CODE_YES) {
            if (ch >= static_cast<wint_t>(KEY_F(1)) && ch <= static_cast<wint_t>(KEY_F(10))) {
                return Key::Of(static_cast<Key::Kind>(Key::F1 + (ch - KEY_F(1))));
            }
            switch (ch) {
                case KEY_UP: return Key::Of(Key::Up);
                case KEY_DOWN: return Key::Of(Key::Down);
                case KEY_LEFT: return Key::Of(Key::Left);
                case KEY_RIGHT: return Key::Of(Key::Right);
                case KEY_HOME: return Key::Of(Key::Home);
                case KEY_END: return Key::Of(Key::End);
                case KEY_PPAGE: return Key::Of(Key::PageUp);
                case KEY_NPAGE: return Key::Of(Key::PageDown);
                case KEY_BACKSPACE: return Key::Of(Key::Backspace);
                case KEY_DC: return Key::Of(Key::Delete);
                case KEY_IC: return Key::Of(Key::Insert);
                case KEY_BTAB: return Key::Of(Key::BackTab);
                case KEY_ENTER: return Key::Of(Key::Enter);
                case KEY_RESIZE:
                    repaintAll_ = true;
                    continue;
                default: continue;
            }
        }
        switch (ch) {
            case 27:
                if (SkipEscapeSequence()) continue;
                return Key::Of(Key::Esc);
            case 13: case 10: return Key::Of(Key::Enter);
            case 9: return Key::Of(Key::Tab);
            case 8: case 127: return Key::Of(Key::Backspace);
            default: break;
        }
        if (terminal_->utf8) return Key::Typed(quillkit::EncodeUtf8(static_cast<char32_t>(ch)));
        return Key::Typed(std::string(1, static_cast<char>(ch)));
    }
}

// While a child has the terminal it is in its ordinary mode: one key is read from it
// without echo, and the rest of a key's escape sequence is dropped.
Key CursesScreen::ReadKeySuspended() {
    std::fflush(stdout);
    termios saved{};
    bool isTerminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    termios raw = saved;
    if (isTerminal) {
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    unsigned char byte = 0;
    ssize_t n;
    do {
        n = read(STDIN_FILENO, &byte, 1);
    } while (n < 0 && errno == EINTR);
    if (isTerminal) {
        // The same mode, but a read waits a tenth of a second at most.
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 1;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        unsigned char rest[32];
        if (byte == 27) {
            while (read(STDIN_FILENO, rest, sizeof rest) > 0) {
            }
        }
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
    if (n <= 0) return Key::Of(Key::Closed);
    if (byte == 27) return Key::Of(Key::Esc);
    if (byte == 13 || byte == 10) return Key::Of(Key::Enter);
    return Key::Typed(std::string(1, static_cast<char>(byte)));
}

void CursesScreen::Bell() {
    if (suspended_) {
        TextOut("\a", 0x07);
        return;
    }
    beep();
}

void CursesScreen::Suspend() {
    if (suspended_) return;
    // The child writes over the shell's screen, as on a PC: the terminal stays on the
    // screen curses drew (endwin would switch back to the terminal's normal screen),
    // gets its ordinary modes back, and the cursor waits on a fresh bottom line.
    Update();
    move(getmaxy(stdscr) - 1, 0);
    refresh();
    def_prog_mode();
    curs_set(1);
    reset_shell_mode();
    suspended_ = true;
    const char* plain = tigetstr(const_cast<char*>("sgr0"));
    if (plain != nullptr && plain != reinterpret_cast<const char*>(-1)) putp(plain);
    std::fflush(stdout);
    TextOut("\r\n", 0x07);
}

void CursesScreen::Resume() {
    if (!suspended_) return;
    reset_prog_mode();
    suspended_ = false;
    repaintAll_ = true;
    clearok(curscr, TRUE);
    Update();
}

void CursesScreen::TextOut(std::string_view text, Attr attr) {
    if (!suspended_) {
        Screen::TextOut(text, attr);
        return;
    }
    std::fflush(stdout);
    while (!text.empty()) {
        ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace kit

/*
 * Shows a text file in a framed window and lets the user scroll, search, copy it out and switch to
 * another file. Open reads the bytes and splits them into lines; Process then loops: it draws the
 * view, waits for a key and lets a handler change the state for the next drawing. The handlers
 * write no cells themselves: they set the top line, left column, match and message, and Draw turns
 * those into cells. Open has to succeed before Process, which returns an error at once when there
 * are no lines.
 */
#include "shell/kit/text_browser.h"

#include <algorithm>

#include "common/binary_file.h"
#include "common/code_page.h"
#include "common/dos_names.h"
#include "common/safe_output.h"
#include "common/tool_frame.h"

namespace kit {

namespace {

constexpr std::size_t kTabWidth = 8;
constexpr std::size_t kAnswerLength = 79;
constexpr const char* kKeyLine = " F3 find  F2 again  F4 line  F6 write  F5 open  Esc leave ";

std::string Upper(std::string text) { return quillkit::UpperCp437(std::move(text)); }

}  // namespace

// A last line without a line end is kept, but a final line end adds no empty line: "a\nb" and
// "a\nb\n" both give two lines. A file holding just a Ctrl-Z gives none, which Open reports as
// empty.
std::vector<std::string> TextLines(const std::string& bytes) {
    std::string_view text = bytes;
    if (!text.empty() && text.back() == 0x1A) text.remove_suffix(1);
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(std::move(line));
            // A moved-from string has no guaranteed content, so it is emptied before the next line
            // collects in it.
            line.clear();
        } else if (c == '\t') {
            // After 3 characters a tab adds 8 - 3 = 5 spaces, after 8 it adds a full 8, so it is
            // at least one space wide.
            line.append(kTabWidth - line.size() % kTabWidth, ' ');
        } else {
            line += c;
        }
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::unique_ptr<TextBrowser> TextBrowser::Create(Screen& screen, Rect interior, int& error) {
    auto window = Window::Create(screen, interior);
    if (!window) {
        error = kNoRoom;
        return nullptr;
    }
    error = 0;
    return std::make_unique<TextBrowser>(std::move(window));
}

TextBrowser::TextBrowser(std::unique_ptr<Window> window) : window_(std::move(window)) {
    commands_.Bind(Key::Esc, Command::Quit);
    window_->SetFooter(kKeyLine);
}

bool TextBrowser::Open(const std::string& path, std::string& message) {
    std::optional<std::string> bytes;
    try {
        bytes = quillkit::ReadWholeFile(path);
    } catch (const quillkit::RuntimeStop&) {
        // A failed read arrives as an exception or as an empty result; both end in the same
        // message.
        bytes.reset();
    }
    if (!bytes) {
        message = "Unable to open " + path;
        return false;
    }
    std::vector<std::string> lines = TextLines(*bytes);
    if (lines.empty()) {
        message = path + " is empty";
        return false;
    }
    // Members change only after both checks have passed, which is what keeps the previous file on
    // view after a failure.
    path_ = path;
    bytes_ = std::move(*bytes);
    lines_ = std::move(lines);
    longest_ = 0;
    for (const std::string& line : lines_) longest_ = std::max(longest_, line.size());
    top_ = left_ = 0;
    // The old match's position means nothing in the new file. findText_ stays, so F2 looks for the
    // same text here.
    matchLength_ = 0;
    return true;
}

void TextBrowser::Draw() {
    // The first drawing keeps what the window covers, to be put back on leaving.
    if (!window_->Shown()) window_->DrawFrame();
    Screen& screen = window_->TheScreen();
    Attr text = screen.Pick(Colors().interior);
    Attr match = screen.Pick(Colors().selectedItem);
    // Every interior cell is written, with blanks past the end of a line or of the text, so
    // scrolling leaves no remains and needs no clearing first.
    for (std::size_t row = 0; row < Rows(); ++row) {
        std::size_t line = top_ + row;
        const std::string* shown = line < lines_.size() ? &lines_[line] : nullptr;
        for (std::size_t col = 0; col < Columns(); ++col) {
            std::size_t at = left_ + col;
            char32_t ch = shown && at < shown->size() ? quillkit::Cp437ToUnicode(static_cast<std::uint8_t>((*shown)[at]))
                                                      : U' ';
            // Positions count within the line, not the window: a match at 4 of length 3 lights 4,
            // 5 and 6 wherever left_ stands.
            bool inMatch = matchLength_ > 0 && line == matchLine_ && at >= matchColumn_ &&
                           at < matchColumn_ + matchLength_;
            window_->Put(static_cast<int>(col) + 1, static_cast<int>(row) + 1, ch, inMatch ? match : text);
        }
    }
    // The status line: the file, where the view stands, or the browser's message.
    std::string status = message_.empty() ? " " + quillkit::BaseName(path_) + "   Line " +
                                                quillkit::IntToStr(static_cast<long>(top_ + 1)) + " of " +
                                                quillkit::IntToStr(static_cast<long>(lines_.size())) + "   Col " +
                                                quillkit::IntToStr(static_cast<long>(left_ + 1)) + " "
                                          : " " + message_ + " ";
    // The header must be set before DrawFrame, which repaints the whole border line first, so a
    // shorter status leaves nothing of a longer one.
    window_->SetHeader(status);
    window_->DrawFrame();
    screen.HideCursor();
}

Command TextBrowser::Process() {
    if (lines_.empty()) return Command::Error;
    for (;;) {
        Draw();
        Key key = window_->TheScreen().ReadKey();
        // The message has been drawn once by now; clearing it before the handlers run lets them
        // set a new one for the next drawing.
        message_.clear();
        if (key.Is(Key::Closed)) return Command::Closed;
        // The command table is asked before the switch, so a key bound to Quit or NewFile loses
        // its scrolling or searching meaning.
        Command command = commands_.Find(key.kind);
        if (command == Command::Quit) return command;
        if (command == Command::NewFile) {
            OpenAnother();
            continue;
        }
        std::size_t rows = Rows();
        switch (key.kind) {
            case Key::Up: if (top_ > 0) --top_; break;
            case Key::Down: if (top_ < LastTop()) ++top_; break;
            // The comparison comes before the subtraction because top_ is unsigned and would wrap
            // below zero.
            case Key::PageUp: top_ = top_ > rows ? top_ - rows : 0; break;
            // With 100 lines and 20 rows LastTop is 80, so a page down from 70 stops at 80, not
            // 90.
            case Key::PageDown: top_ = std::min(LastTop(), top_ + rows); break;
            case Key::Home: top_ = left_ = 0; break;
            case Key::End: top_ = LastTop(); left_ = 0; break;
            case Key::Left: if (left_ > 0) --left_; break;
            case Key::Right: if (left_ + Columns() < longest_) ++left_; break;
            case Key::F3: Find(false); break;
            case Key::F2: Find(true); break;
            case Key::F4: GoToLine(); break;
            case Key::F6: Write(); break;
            case Key::Char:
                switch (key.Byte()) {
                    case '/': Find(false); break;
                    case 'n': case 'N': Find(true); break;
                    case 'g': case 'G': case 'l': case 'L': GoToLine(); break;
                    case 'w': case 'W': Write(); break;
                    case ' ': top_ = std::min(LastTop(), top_ + rows); break;
                    default: break;
                }
                break;
            default: break;
        }
    }
}

// Makes a found text visible: its line near the top unless it is on the screen, and
// its columns inside the window.
void TextBrowser::ShowLine(std::size_t line, std::size_t column, std::size_t length) {
    matchLine_ = line;
    matchColumn_ = column;
    matchLength_ = length;
    // A line already on the screen does not move the view; near the end LastTop keeps the window
    // full.
    if (line < top_ || line >= top_ + Rows()) top_ = std::min(line, LastTop());
    if (column < left_) left_ = column;
    // With 78 columns, a match at 90 of length 5 sets left_ to 17, which puts its end at the right
    // edge.
    if (column + length > left_ + Columns()) left_ = column + length - Columns();
}

void TextBrowser::Find(bool again) {
    // F2 with nothing searched for yet asks like F3. Leaving the prompt or giving an empty answer
    // keeps the earlier text.
    if (!again || findText_.empty()) {
        std::string answer = findText_;
        if (!prompt_ || !prompt_("Find: ", answer, kAnswerLength) || answer.empty()) return;
        findText_ = answer;
    }
    // The text as typed becomes code page 437, like the file; a character the code page
    // lacks cannot be in the file.
    std::optional<std::string> wanted = quillkit::CommandLineToCp437(findText_);
    if (!wanted) {
        message_ = "Not found: " + findText_;
        return;
    }
    std::string pattern = Upper(*wanted);
    // From just after the last match when it is on the screen, else from the top line.
    std::size_t line = top_, from = 0;
    if (matchLength_ > 0 && matchLine_ >= top_ && matchLine_ < top_ + Rows()) {
        line = matchLine_;
        // One past the start of the match, not past its end, so overlapping matches are found:
        // "aa" in "aaa" at 0, then at 1.
        from = matchColumn_ + 1;
    }
    // Only the first line is searched from an offset. The search does not wrap round to the top.
    for (; line < lines_.size(); ++line, from = 0) {
        std::size_t at = Upper(lines_[line]).find(pattern, from);
        if (at != std::string::npos) {
            ShowLine(line, at, pattern.size());
            return;
        }
    }
    matchLength_ = 0;
    message_ = "Not found: " + findText_;
}

void TextBrowser::GoToLine() {
    std::string answer;
    if (!prompt_ || !prompt_("Line number: ", answer, 9)) return;
    if (answer.empty() || answer.find_first_not_of("0123456789") != std::string::npos) {
        message_ = "Not a line number: " + answer;
        return;
    }
    // A number beyond the text means its last line, however many digits it has.
    std::size_t line = 0;
    for (char digit : answer) {
        line = line * 10 + static_cast<std::size_t>(digit - '0');
        // Stopping here also prevents overflow: with 500 lines, "99999" ends at 999 and becomes
        // 500 below.
        if (line > lines_.size()) break;
    }
    if (line == 0) line = 1;
    if (line > lines_.size()) line = lines_.size();
    top_ = std::min(line - 1, LastTop());
    // Without this, a match still on the screen would be the start of the next search instead of
    // the new top line.
    matchLength_ = 0;
}

void TextBrowser::Write() {
    std::string name;
    if (!prompt_ || !prompt_("Write to file: ", name, kAnswerLength) || name.empty()) return;
    bool written = false;
    try {
        quillkit::SafeOutput output;
        if (output.Create(name)) {
            // The bytes as read go out, not lines_, so tabs, line ends and a final Ctrl-Z are
            // preserved.
            output.Write(bytes_.data(), bytes_.size());
            output.Commit();
            // Reached only after Commit returns; a RuntimeStop from any step reports failure.
            written = true;
        }
    } catch (const quillkit::RuntimeStop&) {
        written = false;
    }
    message_ = written ? "Written to " + name : "Unable to write " + name;
}

void TextBrowser::OpenAnother() {
    std::string name;
    if (!fileName_ || !fileName_(name)) return;
    std::string message;
    // On success message_ stays empty, so the status line shows the new file's name.
    if (!Open(name, message)) message_ = message;
}

}  // namespace kit

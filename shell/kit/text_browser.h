// A text-file browser: a framed window showing a code page 437 text file a screen at a
// time. It scrolls by line and by page, sideways for long lines, jumps to the top, the
// end or a line number, finds a text (without regard to case), writes the text to a
// file and opens another file. Questions go through the caller's prompt routine and
// file names through its file-name routine; the status line in the top border shows the
// file, the line and the column, and the browser's own messages.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/kit/commands.h"
#include "shell/kit/window.h"

namespace kit {

class TextBrowser {
public:
    // Asks a question; false when the user leaves it with Esc.
    using PromptRoutine = std::function<bool(const std::string& question, std::string& answer, std::size_t maxLength)>;
    // Supplies the name of a file to open; false when there is none.
    using FileNameRoutine = std::function<bool(std::string& name)>;

    // Nothing when the window does not fit (error kNoRoom).
    static std::unique_ptr<TextBrowser> Create(Screen& screen, Rect interior, int& error);
    explicit TextBrowser(std::unique_ptr<Window> window);

    // Reads the file. False, with the browser's message, when it cannot be read or is
    // empty; the file shown before stays.
    bool Open(const std::string& path, std::string& message);
    void SetPrompt(PromptRoutine routine) { prompt_ = std::move(routine); }
    void SetFileName(FileNameRoutine routine) { fileName_ = std::move(routine); }
    CommandTable& Commands() { return commands_; }

    // Lets the user browse until the quit command (Esc) or the end of input.
    Command Process();
    void Erase() { window_->Erase(); }

    std::size_t TopLine() const { return top_; }          // 0-based
    std::size_t FirstColumn() const { return left_; }     // 0-based
    std::size_t LineCount() const { return lines_.size(); }

private:
    void Draw();
    void Find(bool again);
    void GoToLine();
    void Write();
    void OpenAnother();
    void ShowLine(std::size_t line, std::size_t column, std::size_t length);
    std::size_t Rows() const { return static_cast<std::size_t>(window_->Height()); }
    std::size_t Columns() const { return static_cast<std::size_t>(window_->Width()); }
    std::size_t LastTop() const { return lines_.size() > Rows() ? lines_.size() - Rows() : 0; }

    std::unique_ptr<Window> window_;
    CommandTable commands_;
    PromptRoutine prompt_;
    FileNameRoutine fileName_;
    std::string path_;
    std::string bytes_;                // the file as read, for writing it out again
    std::vector<std::string> lines_;   // code page 437, tabs expanded, without line ends
    std::size_t longest_ = 0;          // Right scrolls until the longest line's end shows
    std::size_t top_ = 0, left_ = 0;
    std::string findText_;
    // The last match, shown highlighted; none when matchLength_ is 0.
    std::size_t matchLine_ = 0, matchColumn_ = 0, matchLength_ = 0;
    std::string message_;              // shown in the status line until the next key
};

// The lines of a text: CR LF or LF ends a line, a final Ctrl-Z is dropped, tabs go to
// the next multiple of 8.
std::vector<std::string> TextLines(const std::string& bytes);

}  // namespace kit

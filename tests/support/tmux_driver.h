// Drives a full-screen program inside a detached tmux server of its own: keys are sent
// with send-keys and the screen is read with capture-pane. The server has a private
// socket, no status line (the pane has every row) and keeps a dead pane so that the
// program's exit status can be read.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace quillkit::testing {

// One cell of the captured screen: its character and the attributes it is shown with
// (colours as their SGR numbers, 30-37 and 40-47; -1 for the terminal's own).
struct ScreenCell {
    std::string ch;   // UTF-8
    bool bold = false;
    bool reverse = false;
    int fg = -1, bg = -1;
};

struct TmuxOptions {
    int width = 80;
    int height = 25;
    std::string workingDirectory;
    std::map<std::string, std::string> env;   // for the program, on top of a UTF-8 locale
    bool unprivileged = false;                // as user and group 65534 when run as root
};

class TmuxSession {
public:
    TmuxSession(const std::vector<std::string>& command, const TmuxOptions& options = {});
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Keys by tmux's names ("Escape", "F7", "Down", "q").
    void SendKeys(const std::vector<std::string>& keys);
    void Resize(int width, int height);
    // The screen, one string per row, trailing blanks removed; with escapes, the
    // attributes too.
    std::vector<std::string> Lines(bool withEscapes = false) const;
    std::string Text(bool withEscapes = false) const;
    // The screen cell by cell, one vector per row. A cell the program wrote counts,
    // blanks included; a row ends after its last such cell (an area only erased holds
    // no cells).
    std::vector<std::vector<ScreenCell>> Cells() const;
    // Polls the screen until it holds the text; false after the timeout.
    bool WaitFor(const std::string& text, int timeoutMs = 20000) const;
    bool WaitForGone(const std::string& text, int timeoutMs = 20000) const;
    // The exit status once the program has ended, nothing after the timeout.
    std::optional<int> WaitForExit(int timeoutMs = 20000) const;
    // The process the pane started.
    int ProgramPid() const;
    // Closes the terminal, as a user closing the window does: the program gets SIGHUP.
    void CloseTerminal();

private:
    std::string Tmux(const std::vector<std::string>& args) const;

    TempDir dir_;
    std::string tmux_;
};

// The tmux program on the PATH, or "" (a session then fails plainly).
std::string TmuxProgram();

}  // namespace quillkit::testing

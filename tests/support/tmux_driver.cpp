/*
 * Runs a program in a private tmux server and lets a test type into it and look at its screen.
 * Each operation is a separate tmux client started through RunProgram, which finds the server by
 * the socket in the session's own TempDir. The constructor writes the configuration and starts the
 * server; after that the screen is captured afresh on every call, as plain rows or as cells with
 * attributes. Since the program draws in its own time, the wait methods repeat such captures until
 * a condition holds or time runs out.
 */
#include "support/tmux_driver.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "common/tool_frame.h"

namespace quillkit::testing {

namespace {

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::istringstream parts(dirs);
    std::string dir;
    while (std::getline(parts, dir, ':')) {
        if (dir.empty()) continue;
        std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    // These directories are tried when PATH is set but has no executable of that name, as with the
    // sbin directories for an ordinary user.
    for (const char* fallback : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"}) {
        std::string candidate = fallback + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

bool Poll(int timeoutMs, const std::function<bool()>& done) {
    // The steady clock is immune to changes of the system time. The condition is tested before the
    // deadline, so it is tried at least once even with a timeout of 0.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
}

}  // namespace

std::string TmuxProgram() { return FindProgram("tmux"); }

TmuxSession::TmuxSession(const std::vector<std::string>& command, const TmuxOptions& options) {
    tmux_ = TmuxProgram();
    if (tmux_.empty()) throw std::runtime_error("tmux is not installed");
    // The file must exist before the first Tmux call, because the server started by new-session
    // reads it as it starts.
    dir_.Write("tmux.conf",
               "set -g status off\n"
               "set -g remain-on-exit on\n"
               "set -g default-terminal tmux-256color\n"
               "set -g history-limit 0\n");
    std::vector<std::string> args = {"new-session", "-d", "-s", "q", "-x", std::to_string(options.width),
                                     "-y", std::to_string(options.height)};
    if (!options.workingDirectory.empty()) {
        args.push_back("-c");
        args.push_back(options.workingDirectory);
    }
    // The options are applied after the locale defaults, so a test can replace LANG or LC_ALL. The
    // values go to the pane with -e, not to the tmux client.
    std::map<std::string, std::string> env = {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
    for (const auto& [key, value] : options.env) env[key] = value;
    for (const auto& [key, value] : env) {
        args.push_back("-e");
        args.push_back(key + "=" + value);
    }
    if (options.unprivileged && RunningAsRoot()) {
        args.push_back(FindProgram("setpriv"));
        for (const char* word : {"--reuid=65534", "--regid=65534", "--clear-groups", "--"}) args.push_back(word);
    }
    // A size exported by the tester's shell would override the pane's own size in curses.
    args.push_back(FindProgram("env"));
    for (const char* word : {"-u", "LINES", "-u", "COLUMNS"}) args.push_back(word);
    for (const auto& word : command) args.push_back(word);
    // The command's words are the last ones in args, so its first word sits at size minus
    // command.size(): with 20 words in all and a command of 3, that is args[17]. The prefixes
    // before it stay untouched.
    if (options.unprivileged && !command.empty()) args[args.size() - command.size()] = ReachableProgram(command[0]);
    Tmux(args);
}

// The server is stopped in the destructor's body, before dir_ is destroyed and its socket removed;
// without the socket no client could reach the server.
TmuxSession::~TmuxSession() { Tmux({"kill-server"}); }

std::string TmuxSession::Tmux(const std::vector<std::string>& args) const {
    std::vector<std::string> full = {"-S", dir_ / "socket", "-f", dir_ / "tmux.conf"};
    full.insert(full.end(), args.begin(), args.end());
    RunOptions options;
    options.env = {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
    // Only standard output is returned. The client's exit status and error text are dropped, so a
    // failed command shows up as missing output.
    return RunProgram(tmux_, full, options).out;
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "q"};
    args.insert(args.end(), keys.begin(), keys.end());
    Tmux(args);
}

void TmuxSession::Resize(int width, int height) {
    Tmux({"resize-window", "-t", "q", "-x", std::to_string(width), "-y", std::to_string(height)});
}

std::vector<std::string> TmuxSession::Lines(bool withEscapes) const {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "q"};
    if (withEscapes) args.push_back("-e");
    std::istringstream text(Tmux(args));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(text, line)) {
        TrimTrailing(line, ' ');
        lines.push_back(line);
    }
    return lines;
}

std::string TmuxSession::Text(bool withEscapes) const {
    std::string text;
    for (const auto& line : Lines(withEscapes)) text += line + "\n";
    return text;
}

namespace {

// Applies the parameters of one SGR sequence ("1;33;44") to the cell attributes.
void ApplySgr(const std::string& params, ScreenCell& attrs) {
    // An empty parameter counts as 0, so both "" and "0" reset everything. "1;33;44" sets bold,
    // foreground 33 and background 44, and leaves the other attributes as they were.
    std::vector<int> numbers;
    std::istringstream parts(params);
    for (std::string p; std::getline(parts, p, ';');) numbers.push_back(p.empty() ? 0 : std::atoi(p.c_str()));
    if (numbers.empty()) numbers.push_back(0);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        int n = numbers[i];
        if (n == 0) attrs = ScreenCell{};
        else if (n == 1) attrs.bold = true;
        else if (n == 22) attrs.bold = false;
        else if (n == 7) attrs.reverse = true;
        else if (n == 27) attrs.reverse = false;
        else if (n >= 30 && n <= 37) attrs.fg = n;
        else if (n == 39) attrs.fg = -1;
        else if (n >= 40 && n <= 47) attrs.bg = n;
        else if (n == 49) attrs.bg = -1;
        else if (n >= 90 && n <= 97) attrs.fg = n;
        else if (n >= 100 && n <= 107) attrs.bg = n;
        else if ((n == 38 || n == 48) && i + 2 < numbers.size() && numbers[i + 1] == 5) {
            (n == 38 ? attrs.fg : attrs.bg) = 1000 + numbers[i + 2];
            // An indexed colour takes three numbers: "38;5;208" stores 1208, which cannot be
            // confused with a plain colour number. Without the skip the 5 and the index would be
            // read as attributes, and index 1 would turn on bold.
            i += 2;
        }
    }
}

}  // namespace

std::vector<std::vector<ScreenCell>> TmuxSession::Cells() const {
    // -N keeps the blanks a program wrote at the ends of rows.
    std::istringstream text(Tmux({"capture-pane", "-p", "-e", "-N", "-t", "q"}));
    std::vector<std::vector<ScreenCell>> rows;
    ScreenCell attrs;   // attributes carry on from row to row
    for (std::string line; std::getline(text, line);) {
        std::vector<ScreenCell> row;
        for (std::size_t i = 0; i < line.size();) {
            if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
                // Finds the letter that ends the sequence. For "\x1b[1;33mA" the search starts at
                // 2 and stops at 6, so ApplySgr gets "1;33" and reading goes on at "A". Sequences
                // with another final letter are passed over, and an unfinished one ends the row.
                std::size_t end = line.find_first_not_of("0123456789;", i + 2);
                if (end == std::string::npos) break;
                if (line[end] == 'm') ApplySgr(line.substr(i + 2, end - i - 2), attrs);
                i = end + 1;
                continue;
            }
            if (line[i] == '\x1b') {   // another escape (a character set): skipped
                i += 2;
                continue;
            }
            std::size_t length = 1;
            // The first byte of a UTF-8 character tells its length: 0xE2 begins three bytes, which
            // together become one cell.
            auto lead = static_cast<unsigned char>(line[i]);
            if (lead >= 0xF0) length = 4;
            else if (lead >= 0xE0) length = 3;
            else if (lead >= 0xC0) length = 2;
            ScreenCell cell = attrs;
            cell.ch = line.substr(i, length);
            row.push_back(cell);
            i += length;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

int TmuxSession::ProgramPid() const {
    // setpriv and env replace themselves with the command they are given, so the pane's process id
    // becomes that of the program.
    return std::atoi(Tmux({"display-message", "-p", "-t", "q", "#{pane_pid}"}).c_str());
}

void TmuxSession::CloseTerminal() { Tmux({"kill-server"}); }

bool TmuxSession::WaitFor(const std::string& text, int timeoutMs) const {
    // Rows are joined with "\n" after their trailing blanks are removed, so a text that spans rows
    // must be given in that form.
    return Poll(timeoutMs, [&] { return Text().find(text) != std::string::npos; });
}

bool TmuxSession::WaitForGone(const std::string& text, int timeoutMs) const {
    // This also holds when the text has not been drawn yet, so wait for it to appear before
    // waiting for it to go.
    return Poll(timeoutMs, [&] { return Text().find(text) == std::string::npos; });
}

std::optional<int> TmuxSession::WaitForExit(int timeoutMs) const {
    std::optional<int> status;
    Poll(timeoutMs, [&] {
        std::string state = Tmux({"display-message", "-p", "-t", "q", "#{pane_dead} #{pane_dead_status}"});
        // A dead pane answers like "1 3", where the status 3 starts at offset 2; a live one does
        // not begin with "1 ". The pane outlives its program only through remain-on-exit.
        if (state.rfind("1 ", 0) != 0) return false;
        status = std::atoi(state.c_str() + 2);
        return true;
    });
    return status;
}

}  // namespace quillkit::testing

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
    for (const char* fallback : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"}) {
        std::string candidate = fallback + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

bool Poll(int timeoutMs, const std::function<bool()>& done) {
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
    if (options.unprivileged && !command.empty()) args[args.size() - command.size()] = ReachableProgram(command[0]);
    Tmux(args);
}

TmuxSession::~TmuxSession() { Tmux({"kill-server"}); }

std::string TmuxSession::Tmux(const std::vector<std::string>& args) const {
    std::vector<std::string> full = {"-S", dir_ / "socket", "-f", dir_ / "tmux.conf"};
    full.insert(full.end(), args.begin(), args.end());
    RunOptions options;
    options.env = {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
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

bool TmuxSession::WaitFor(const std::string& text, int timeoutMs) const {
    return Poll(timeoutMs, [&] { return Text().find(text) != std::string::npos; });
}

bool TmuxSession::WaitForGone(const std::string& text, int timeoutMs) const {
    return Poll(timeoutMs, [&] { return Text().find(text) == std::string::npos; });
}

std::optional<int> TmuxSession::WaitForExit(int timeoutMs) const {
    std::optional<int> status;
    Poll(timeoutMs, [&] {
        std::string state = Tmux({"display-message", "-p", "-t", "q", "#{pane_dead} #{pane_dead_status}"});
        if (state.rfind("1 ", 0) != 0) return false;
        status = std::atoi(state.c_str() + 2);
        return true;
    });
    return status;
}

}  // namespace quillkit::testing

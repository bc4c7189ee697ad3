/*
 * Runs a child program for the shell and waits until it ends. RunCommand is the way in: a blank
 * command starts the interactive command processor, while other text is split into arguments and
 * an optional output redirection, and its first word is looked up on PATH. The child runs between
 * calls to the hand-over callbacks and the caller's user routine. The callbacks and the
 * processor's extra arguments are kept in file-wide variables, so they have to be set before the
 * run. Results are error numbers from starting the child; its exit status is dropped.
 */
#include "shell/executor.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/dos_names.h"

extern char** environ;

namespace shell {

namespace {

std::function<void()> gHandOver;
// Extra arguments for a blank command. DosShell sets them just before its run and clears them
// after it, since they may name a start-up file that is then removed.
std::vector<std::string> gProcessorArguments;
std::function<void()> gTakeBack;

std::string PathVariable() {
    const char* path = std::getenv("PATH");
    return path ? path : "";
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One blank-separated word with its quotes taken off. The place of ">" is kept apart because the
// text no longer shows which characters were quoted.
struct Token {
    std::string text;
    // The first run of unquoted ">" in the token: where it begins in text, and its length.
    std::size_t greaterAt = std::string::npos;
    std::size_t greaterCount = 0;
    // True when nothing follows the run, so the file name has to be the next token, as in "tool>
    // out" or "tool > out".
    bool EndsInGreater() const { return greaterAt != std::string::npos && greaterAt + greaterCount == text.size(); }
};

// Quotes of either kind keep blanks inside a token and are dropped themselves, so a"b c"d becomes
// ab cd. There are no escapes.
std::vector<Token> Tokens(std::string_view line) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i >= line.size()) break;
        Token token;
        bool inRun = false;
        while (i < line.size() && !IsBlank(line[i])) {
            char c = line[i];
            if (c == '"' || c == '\'') {
                std::size_t close = line.find(c, i + 1);
                // An unclosed quote runs to the end of the line.
                if (close == std::string_view::npos) close = line.size();
                token.text.append(line.substr(i + 1, close - i - 1));
                i = close < line.size() ? close + 1 : close;
                inRun = false;
                continue;
            }
            if (c == '>' && token.greaterAt == std::string::npos) {
                token.greaterAt = token.text.size();
                inRun = true;
            }
            // For x>>out, greaterAt is 1 and greaterCount 2. Another ">" after other characters or
            // a quoted part is not counted.
            if (c == '>' && inRun) ++token.greaterCount;
            else inRun = false;
            token.text += c;
            ++i;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Spawns a program with the interrupt keys given back to it; the error number when it
// cannot be started, else 0 and its process.
int Spawn(const std::string& path, const std::vector<std::string>& args, posix_spawn_file_actions_t* actions,
          pid_t& pid) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    // Ignored signals stay ignored in a new program, and RunCommand ignores SIGINT and SIGQUIT
    // around the spawn. Without this reset Ctrl-C would not stop a child that relies on the
    // default action.
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGPIPE);
    // Blocked signals are inherited too, so the child starts with an empty mask.
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // posix_spawn returns the error number itself and does no PATH search, so the path must
    // already be resolved.
    int result = posix_spawn(&pid, path.c_str(), actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    return result;
}

void WaitFor(pid_t pid) {
    int status = 0;
    // A signal handler can interrupt the wait, which is then repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Runs the child with its output where the command line sends it.
int RunChild(const std::string& program, const SplitCommand& split) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int result = 0;
    pid_t printer = -1;
    int pipeEnds[2] = {-1, -1};
    std::string outputPath;
    if (split.output == OutputTo::File) {
        outputPath = quillkit::ResolveName(split.outputFile);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                         O_WRONLY | O_CREAT | (split.append ? O_APPEND : O_TRUNC), 0666);
    } else if (split.output == OutputTo::Printer) {
        // The printer is the system's lp, reading what the tool writes.
        std::optional<std::string> lp = FindOnPath("lp", PathVariable());
        // Without lp or a pipe the result is set here, and the child below is not started.
        if (!lp) result = ENOENT;
        else if (pipe(pipeEnds) != 0) result = errno;
        for (int end : pipeEnds) {
            // An lp that inherited the write end would never see end of file. The dup2 copies on
            // standard input and output do not carry this flag, so they survive into the programs.
            if (end >= 0) fcntl(end, F_SETFD, FD_CLOEXEC);
        }
        if (result == 0) {
            posix_spawn_file_actions_t lpActions;
            posix_spawn_file_actions_init(&lpActions);
            posix_spawn_file_actions_adddup2(&lpActions, pipeEnds[0], STDIN_FILENO);
            result = Spawn(*lp, {*lp}, &lpActions, printer);
            posix_spawn_file_actions_destroy(&lpActions);
            if (result != 0) printer = -1;
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        }
    }
    if (result == 0) {
        pid_t child = -1;
        result = Spawn(program, split.args, &actions, child);
        // Closed even when the spawn failed: lp gets end of file once no write end is left, and
        // the wait for it below depends on that. The -1 keeps the loop from closing it twice.
        if (pipeEnds[1] >= 0) close(pipeEnds[1]);
        pipeEnds[1] = -1;
        if (result == 0) WaitFor(child);
    }
    for (int end : pipeEnds) {
        if (end >= 0) close(end);
    }
    if (printer > 0) WaitFor(printer);
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

}  // namespace

void SetProcessorArguments(std::vector<std::string> arguments) { gProcessorArguments = std::move(arguments); }

void SetTerminalHandOver(std::function<void()> handOver, std::function<void()> takeBack) {
    gHandOver = std::move(handOver);
    gTakeBack = std::move(takeBack);
}

// "tool a >>out" gives the arguments tool and a, with the output appended to out. A ">" earlier on
// the line, as in "tool >out a", stays part of an ordinary argument.
SplitCommand SplitCommandLine(std::string_view line, bool withRedirection) {
    std::vector<Token> tokens = Tokens(line);
    SplitCommand split;
    if (withRedirection && !tokens.empty()) {
        // The redirection is the last thing on the line: ">" and a name, with or
        // without a blank between them, and with or without one before the ">".
        std::string target;
        std::size_t greater = 0;
        std::size_t n = tokens.size();
        Token* redirecting = nullptr;
        if (n >= 2 && tokens[n - 2].EndsInGreater()) {
            redirecting = &tokens[n - 2];
            target = tokens[n - 1].text;
            // With the name gone, the token holding ">" is the last one, which the pop_back below
            // relies on. The pointer to it stays valid.
            tokens.pop_back();
        } else if (tokens[n - 1].greaterAt != std::string::npos) {
            redirecting = &tokens[n - 1];
            target = redirecting->text.substr(redirecting->greaterAt + redirecting->greaterCount);
        }
        if (redirecting) {
            greater = redirecting->greaterCount;
            redirecting->text.resize(redirecting->greaterAt);
            if (redirecting->text.empty()) tokens.pop_back();
        }
        // A ">" with no name after it leaves the output on the screen.
        if (!target.empty()) {
            // The converted name serves just for the comparison; outputFile keeps the name as
            // typed.
            std::string upper = quillkit::UpperFileName(target);
            if (upper == "CON") {
                split.output = OutputTo::Screen;
            } else if (upper == "PRN") {
                split.output = OutputTo::Printer;
            } else {
                split.output = OutputTo::File;
                split.outputFile = target;
                split.append = greater >= 2;
            }
        }
    }
    for (auto& token : tokens) split.args.push_back(std::move(token.text));
    return split;
}

// Directories can carry execute permission too, so a regular file is required as well.
bool IsProgramFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A name with "/" is taken as it stands, without PATH; otherwise the first match in PATH order
// wins.
std::optional<std::string> FindOnPath(const std::string& program, const std::string& path) {
    if (program.empty()) return std::nullopt;
    if (program.find('/') != std::string::npos) {
        if (IsProgramFile(program)) return program;
        return std::nullopt;
    }
    for (const std::string& dir : SearchDirectories(path)) {
        if (IsProgramFile(dir + program)) return dir + program;
    }
    return std::nullopt;
}

// Empty and relative entries are left out, so they do not bring in the current directory:
// "/bin::.:/usr/bin/" gives "/bin/" and "/usr/bin/". The closing "/" lets FindOnPath append a name
// directly.
std::vector<std::string> SearchDirectories(const std::string& path) {
    std::vector<std::string> dirs;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(start, end - start);
        start = end + 1;
        if (dir.empty() || dir[0] != '/') continue;
        if (dir.back() != '/') dir += '/';
        dirs.push_back(std::move(dir));
    }
    return dirs;
}

// COMSPEC goes before SHELL, and an empty value counts as unset. DosShell asks here to prepare the
// start-up file and RunCommand asks again to start the processor, so both calls must give the same
// answer.
std::string CommandProcessor() {
    for (const char* name : {"COMSPEC", "SHELL"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "/bin/sh";
}

int AvailableKilobytes() {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        if (line.rfind("MemAvailable:", 0) == 0) {
            std::istringstream fields(line.substr(13));
            long long kilobytes = 0;
            if (fields >> kilobytes) return kilobytes > INT_MAX ? INT_MAX : static_cast<int>(kilobytes);
        }
    }
#ifdef _SC_AVPHYS_PAGES
    long long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    // Dividing the page size first keeps the product small: 2,000,000 pages of 4096 bytes give
    // 2,000,000 * 4 = 8,000,000 K. A failed sysconf returns -1 and ends as 0.
    long long kilobytes = pages > 0 && size > 0 ? pages * (size / 1024) : 0;
    return kilobytes > INT_MAX ? INT_MAX : static_cast<int>(kilobytes);
#else
    return 0;
#endif
}

// Returns 0 when the child was started, whatever its exit status. For a non-blank command
// useCommandProcessor just turns on the reading of ">"; the program is spawned directly, with no
// shell between.
std::int16_t RunCommand(const std::string& command, bool useCommandProcessor, const UserRoutine& user,
                        const std::string& swapFileName) {
    static_cast<void>(swapFileName);
    bool empty = command.find_first_not_of(" \t") == std::string::npos;
    SplitCommand split;
    std::string program;
    int result = 0;
    if (empty) {
        program = CommandProcessor();
        split.args = {program};
        split.args.insert(split.args.end(), gProcessorArguments.begin(), gProcessorArguments.end());
    } else {
        split = SplitCommandLine(command, useCommandProcessor);
        std::optional<std::string> found;
        if (!split.args.empty()) found = FindOnPath(split.args[0], PathVariable());
        // A name with "/" that failed the check still goes to the spawn, which reports the actual
        // reason, such as EACCES. A bare name that was not found is ENOENT at once.
        if (found) program = *found;
        else if (!split.args.empty() && split.args[0].find('/') != std::string::npos) program = split.args[0];
        else result = ENOENT;
    }

    // These calls are made even when nothing can be started, so SaveScreen is matched by
    // RestoreScreen. The terminal is taken back before the screen is restored.
    if (gHandOver) gHandOver();
    if (user) user(SaveScreen, 0);
    if (empty && user) user(ShowMemory, AvailableKilobytes());
    if (result == 0) {
        // The shell ignores the interrupt keys while the child runs; the child gets them.
        struct sigaction ignore {}, oldInt {}, oldQuit {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &oldInt);
        sigaction(SIGQUIT, &ignore, &oldQuit);
        result = RunChild(program, split);
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGQUIT, &oldQuit, nullptr);
    }
    // A command pauses after its run, and so does a failed start; an interactive processor that
    // ran does not.
    if ((!empty || result != 0) && user) user(PauseAfterRun, 0);
    if (gTakeBack) gTakeBack();
    if (user) user(RestoreScreen, 0);
    return static_cast<std::int16_t>(result);
}

}  // namespace shell

#include "shell/dos_shell.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/dos_names.h"
#include "common/tool_frame.h"
#include "shell/dialogs.h"
#include "shell/executor.h"

namespace shell {

namespace {

// Text in apostrophes for a POSIX shell.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

std::string Basename(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

void SetEnvironment(const std::string& name, const std::optional<std::string>& value) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
}

constexpr const char* kExitFunction = "EXIT() { exit \"$@\"; }\n";

// The directory that holds the command processor's start-up file for the time of the
// DOS shell, in TMPDIR (else /tmp). It goes with its file when the DOS shell ends, and
// also when the shell is ended by a hang-up (the terminal closed) or a termination
// signal while the user's command processor runs: the handler removes both, then the
// signal does what it did before (ends the program).
class WorkDirectory {
public:
    WorkDirectory() {
        std::string base = Environment("TMPDIR").value_or("/tmp") + "/brankoth-XXXXXX";
        if (base.size() >= sizeof gDirectory) return;
        std::vector<char> name(base.begin(), base.end());
        name.push_back('\0');
        Blocked blocked;
        if (mkdtemp(name.data()) == nullptr) return;
        path_ = name.data();
        std::memcpy(gDirectory, name.data(), name.size());
        gFile[0] = '\0';
        struct sigaction remove {};
        remove.sa_handler = RemoveAndResignal;
        sigemptyset(&remove.sa_mask);
        for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &remove, &gBefore[i]);
    }
    ~WorkDirectory() {
        if (path_.empty()) return;
        Blocked blocked;
        RemoveBoth();
        for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &gBefore[i], nullptr);
    }
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;

    bool Made() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    // The start-up file, inside the directory, to be removed with it.
    void Holds(const std::string& file) {
        if (path_.empty() || file.size() >= sizeof gFile) return;
        Blocked blocked;
        std::memcpy(gFile, file.c_str(), file.size() + 1);
    }

private:
    static constexpr std::array<int, 2> kSignals = {SIGHUP, SIGTERM};
    // The names as the signal handler reads them.
    static inline char gDirectory[PATH_MAX] = {};
    static inline char gFile[PATH_MAX] = {};
    static inline struct sigaction gBefore[kSignals.size()] = {};

    // The two signals wait while the names and handlers change.
    struct Blocked {
        Blocked() {
            sigset_t set;
            sigemptyset(&set);
            for (int signal : kSignals) sigaddset(&set, signal);
            pthread_sigmask(SIG_BLOCK, &set, &before);
        }
        ~Blocked() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
        sigset_t before;
    };

    static void RemoveBoth() {
        if (gFile[0] != '\0') unlink(gFile);
        rmdir(gDirectory);
    }
    static void RemoveAndResignal(int signal) {
        RemoveBoth();
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            if (kSignals[i] == signal) sigaction(signal, &gBefore[i], nullptr);
        }
        raise(signal);   // delivered once the handler returns, as before
    }

    std::string path_;
};

}  // namespace

std::string DosPromptText(const char* prompt) {
    std::string text = std::string(kExitReminder) + "\r\n" + (prompt ? prompt : "");
    if (text.size() > 255) text.resize(255);
    return text;
}

ProcessorStart PrepareProcessorStart(const std::string& processor, const std::string& workDirectory,
                                     const std::string& promptText) {
    ProcessorStart start;
    std::string name = Basename(processor);
    std::string reminder = Quoted(kExitReminder);
    if (name == "bash" || name == "rbash") {
        // bash reads /etc/bash.bashrc itself, then this file in place of ~/.bashrc.
        start.startFile = workDirectory + "/bashrc";
        start.arguments = {"--rcfile", start.startFile, "-i"};
        start.startFileText =
            "[ -f ~/.bashrc ] && . ~/.bashrc\n"
            "__brankoth_reminder() { printf '%s\\n' " + reminder + "; }\n"
            "case \"$(declare -p PROMPT_COMMAND 2>/dev/null)\" in\n"
            "  'declare -a'*) PROMPT_COMMAND=(__brankoth_reminder \"${PROMPT_COMMAND[@]}\") ;;\n"
            "  *) PROMPT_COMMAND=\"__brankoth_reminder${PROMPT_COMMAND:+;$PROMPT_COMMAND}\" ;;\n"
            "esac\n" +
            std::string(kExitFunction);
        return start;
    }
    if (name == "sh" || name == "dash" || name == "ash" || name == "ksh" || name == "mksh" || name == "posh") {
        // An interactive POSIX shell reads the file that ENV names; the user's own ENV
        // file is read from it first, and ENV is given back for the shell's children.
        std::optional<std::string> userEnv = Environment("ENV");
        start.startFile = workDirectory + "/env";
        start.arguments = {"-i"};
        start.environment["ENV"] = start.startFile;
        std::string text;
        if (userEnv) {
            text += "ENV=" + Quoted(*userEnv) + "\n";
            text += "[ -f \"$ENV\" ] && . \"$ENV\"\n";
        } else {
            text += "unset ENV\n";
        }
        text += "PS1=" + reminder + "'\n'\"${PS1-$ }\"\n";
        text += kExitFunction;
        start.startFileText = text;
        return start;
    }
    std::string prompt = Environment("PS1").value_or("$ ");
    start.environment["PS1"] = std::string(kExitReminder) + "\n" + prompt;
    start.environment["PROMPT"] = promptText;
    return start;
}

int DosShell(Desktop& desk, const std::string& promptText) {
    kit::Screen& screen = desk.screen;
    std::vector<kit::Cell> saved;
    UserRoutine routine = [&](UserAction action, int number) {
        switch (action) {
            case SaveScreen: saved = screen.Save(screen.Whole()); break;
            case ShowMemory:
                screen.TextOut(quillkit::IntToStr(number) + "K bytes available\r\n", screen.Pick(kMainText));
                break;
            case PauseAfterRun: break;
            case RestoreScreen: screen.Restore(screen.Whole(), saved); break;
        }
    };

    // The start-up file lives in a directory of its own for the time of the shell.
    WorkDirectory work;
    ProcessorStart start = PrepareProcessorStart(CommandProcessor(), work.Path(), promptText);
    if (!start.startFile.empty()) {
        if (!work.Made()) {
            ShowMessage(desk, "Unable to shell to DOS");
            return -6;
        }
        work.Holds(start.startFile);
        std::FILE* file = std::fopen(start.startFile.c_str(), "w");
        bool written = file && std::fputs(start.startFileText.c_str(), file) >= 0;
        if (file && std::fclose(file) != 0) written = false;
        if (!written) {
            ShowMessage(desk, "Unable to shell to DOS");
            return -6;
        }
    }

    std::map<std::string, std::optional<std::string>> before;
    for (const auto& [name, value] : start.environment) {
        before[name] = Environment(name.c_str());
        SetEnvironment(name, value);
    }
    SetProcessorArguments(start.arguments);
    int result = desk.runHook("", true, routine, "JUNK.SWP");
    SetProcessorArguments({});
    for (const auto& [name, value] : before) SetEnvironment(name, value);
    if (result != 0) ShowMessage(desk, "Unable to shell to DOS");
    return result;
}

}  // namespace shell

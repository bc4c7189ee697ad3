// DOS Shell: the user's own command processor, interactive, with the shell's screen
// kept for the return. Every prompt it shows begins with the line
// 'Enter "EXIT" to return to Brankoth', and EXIT (or exit) comes back to the menu.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/desktop.h"

namespace shell {

inline constexpr const char* kExitReminder = "Enter \"EXIT\" to return to Brankoth";

// The reminder, a line end and the PROMPT the shell started with, at most 255
// characters.
std::string DosPromptText(const char* prompt);

// How a command processor is started so that the reminder survives its start-up files.
struct ProcessorStart {
    std::vector<std::string> arguments;             // after the program name
    std::map<std::string, std::optional<std::string>> environment;   // nothing: removed
    std::string startFile;                          // written into the work directory
    std::string startFileText;
};

// bash: an rc file that reads the user's ~/.bashrc, then prints the reminder before
// each prompt through PROMPT_COMMAND. sh, dash, ash, ksh: an ENV file that reads the
// user's own ENV file, then puts the reminder in front of PS1. Any other processor: PS1
// and PROMPT in its environment. Every form also knows EXIT as exit.
ProcessorStart PrepareProcessorStart(const std::string& processor, const std::string& workDirectory,
                                     const std::string& promptText);

// Runs the DOS shell through the run hook; "Unable to shell to DOS" when it could not.
int DosShell(Desktop& desk, const std::string& promptText);

}  // namespace shell

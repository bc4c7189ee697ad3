// The executor: runs a child program for the shell. The child is a process of its own
// and needs none of the shell's memory, so nothing is swapped out; the terminal is
// handed to the child and taken back afterwards, and the shell ignores interrupts while
// the child runs (the child gets them). A command line is split into arguments by the
// shell itself, never by /bin/sh, so a file name picked from a directory can never
// change what runs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

enum UserAction { SaveScreen = 0, ShowMemory = 1, PauseAfterRun = 2, RestoreScreen = 3 };

// Called at the points of a run: the number is the kilobytes available for ShowMemory.
using UserRoutine = std::function<void(UserAction action, int number)>;

// The routines that hand the terminal to a child and take it back. The shell installs
// its screen's; without them the terminal is left as it is.
void SetTerminalHandOver(std::function<void()> handOver, std::function<void()> takeBack);

// The arguments after the program name with which an empty command starts the user's
// command processor (none unless set; the DOS shell sets them for its start-up file).
void SetProcessorArguments(std::vector<std::string> arguments);

// Runs a command. With the command processor the line is split as the processor does
// it, with a final ">name"; without, it is split at blanks and quotes only. An empty
// command starts the user's interactive command processor. The swap file name is kept
// for the callers' sake: no swap file is made.
// Returns 0 when the child was started and has ended (its exit code is not looked at),
// else the system's error number for why it could not be started.
std::int16_t RunCommand(const std::string& command, bool useCommandProcessor, const UserRoutine& user,
                        const std::string& swapFileName);

enum class OutputTo { Screen, File, Printer };

struct SplitCommand {
    std::vector<std::string> args;
    OutputTo output = OutputTo::Screen;
    std::string outputFile;
    bool append = false;
};

// Splits a command line at blanks (spaces and tabs); text in double quotes or
// apostrophes stays together and the quotes are removed. With redirection, a final
// ">name" (a blank after ">" allowed, none needed before it; ">>" appends) sends
// standard output to a file, "CON" meaning the screen and "PRN" the printer. No other
// character is special.
SplitCommand SplitCommandLine(std::string_view line, bool withRedirection);

// Finds a program on PATH: only absolute directories are searched (an empty or
// relative entry would mean the current directory) and only executable regular files
// count. A name holding "/" is taken as it is when it is such a file.
std::optional<std::string> FindOnPath(const std::string& program, const std::string& path);

// The directories of a PATH value that are searched, each ending in "/": only absolute
// ones (an empty or relative entry would mean the current directory).
std::vector<std::string> SearchDirectories(const std::string& path);

// The user's interactive command processor: COMSPEC, else SHELL, else /bin/sh.
std::string CommandProcessor();

// The kilobytes of memory the system has available.
int AvailableKilobytes();

// True for an executable regular file.
bool IsProgramFile(const std::string& path);

}  // namespace shell

// What every screen of the shell works with: the screen, the display form, the
// directory the shell started in and the run hook through which every child program runs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shell/executor.h"
#include "shell/kit/screen.h"

namespace shell {

// The attributes of the shell's own texts (colour, monochrome).
inline constexpr kit::AttrPair kMainText{0x1E, 0x07};
inline constexpr kit::AttrPair kMessageText{0x4F, 0x70};

using RunHook = std::function<std::int16_t(const std::string& command, bool useCommandProcessor,
                                           const UserRoutine& user, const std::string& swapFileName)>;

struct Desktop {
    kit::Screen& screen;
    // The current directory when the shell started, ending in "/": every file pick
    // starts there.
    std::string startDirectory;
    RunHook runHook = RunCommand;
    // The shell's own program file; the tools are looked for beside it.
    std::string programFile;
};

// The current directory with a "/" at the end.
std::string CurrentDirectory();

}  // namespace shell

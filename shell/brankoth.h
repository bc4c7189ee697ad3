// Brankoth, the menu shell: its start, the title window, the main menu of the seven
// tools and four shell functions with its help line, and the menu loop.
#pragma once

#include <cstddef>
#include <functional>

#include "common/tool_frame.h"
#include "shell/desktop.h"

namespace shell {

// The keys of the main menu's items.
enum MenuKey {
    kQuellimItem = 1, kTarvessaItem, kDunmorexItem, kSporraldItem, kFrelnickItem, kGlimmarItem, kPellocItem,
    kCloneItem = 8, kQuitItem = 9, kReadDocsItem = 10, kDosShellItem = 11,
};

struct MainMenuItem {
    const char* text;
    int key;
    std::size_t letterAt;   // the selection letter, as an index into the text
    const char* help;
};

inline constexpr MainMenuItem kMainMenu[] = {
    {"Quellim", kQuellimItem, 1, "Change assignments in a macro"},
    {"Tarvessa", kTarvessaItem, 0, "Macro to Text/Text to Macro"},
    {"Dunmorex", kDunmorexItem, 7, "What files does a macro need?"},
    {"Sporrald", kSporraldItem, 3, "Compress macros"},
    {"Frelnick", kFrelnickItem, 0, "Change macro type"},
    {"Glimmar", kGlimmarItem, 0, "Find strings in macros"},
    {"Pelloc", kPellocItem, 0, "Cross reference listing of a macro"},
    {"Clone", kCloneItem, 1, "Save new defaults in Brankoth"},
    {"Read Docs", kReadDocsItem, 5, "Read Quillkit.Doc (F1)"},
    {"DOS Shell", kDosShellItem, 2, "Go to DOS"},
    {"Quit", kQuitItem, 0, "Exit (F7)"},
};

// True when the first argument begins with "/" or "-" followed by "M" or "m".
bool MonoSwitch(const quillkit::Args& args);

// What a menu item does: a tool's parameter screen, Clone, Read Docs or DOS Shell (Quit
// ends the loop itself).
using MenuFunction = std::function<void(Desktop&)>;
void SetMenuFunction(int key, MenuFunction function);

// The help text centred in a blank line of the given width.
std::string CenteredHelp(const std::string& text, int width);

// Draws the desktop and runs the menu loop until Quit; the exit status. Set-up failures
// end through FatalError with their messages.
int RunShell(Desktop& desk);

// The program: the terminal, the desktop, the loop.
int Run(const quillkit::Args& args);

}  // namespace shell

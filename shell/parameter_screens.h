// The parameter screens of the seven tools: each an entry screen whose fields are bound
// to the tool's part of ShellSettings, with its help texts, its rules for leaving a
// field, its F5 file fields and the command line it builds for F9.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/desktop.h"
#include "shell/kit/entry_screen.h"
#include "shell/run_tool.h"
#include "shell/shell_settings.h"

namespace shell {

// Where a screen lies, what it is called and where its help line goes.
struct ScreenForm {
    kit::Rect interior;
    const char* title;
    int helpRow;
    int helpWidth;
    const char* program;
};

// A field that F5 fills from the directory list: the extension of the mask, the value
// and how many bytes the field takes.
struct PickTarget {
    std::string extension;
    FileName* value = nullptr;
    std::size_t capacity = 79;
};

// What a screen adds to the common form.
struct ScreenRules {
    std::function<std::string(int field)> help;
    std::function<void(int field)> exit;                         // may be empty
    std::function<std::optional<PickTarget>(int field)> pick;    // nothing: not a file field
    // The questions asked before a run; false keeps the screen open.
    std::function<bool()> confirm;
    // Appends the tool's parameters to the program path.
    std::function<void(CommandLine&)> build;
    // Shows the whole command in the message box before running it.
    bool showCommand = false;
    // The kit's error command reported as "Fatal error N" on the text output (else
    // "Unanticipated error" in the message box).
    bool errorAsFatal = false;
};

// The screen's framed window with the title, the key line and the command keys;
// "Failure.  Insufficient memory?" and nothing when it does not fit.
std::unique_ptr<kit::EntryScreen> OpenScreen(Desktop& desk, const ScreenForm& form);

// Lets the user work the screen until F7, a run or an error; then the screen is gone.
void RunParameterScreen(Desktop& desk, std::unique_ptr<kit::EntryScreen> entry, const ScreenForm& form,
                        const ScreenRules& rules);

// The bindings of fields to the settings record.
template <std::size_t N>
kit::TextBinding Bind(ShortString<N>& value) {
    return {[&value] { return value.Value(); }, [&value](const std::string& text) { value.Assign(text); }};
}
kit::IndexBinding Bind(std::uint8_t& value);

// The seven screens, as the main menu calls them.
void QuellimScreen(Desktop& desk);
void TarvessaScreen(Desktop& desk);
void DunmorexScreen(Desktop& desk);
void SporraldScreen(Desktop& desk);
void FrelnickScreen(Desktop& desk);
void GlimmarScreen(Desktop& desk);
void PellocScreen(Desktop& desk);

// The parameters each screen puts after the program path, from the settings as they
// stand when F9 is handled.
void AppendQuellimParameters(CommandLine& line, const ShellSettings& s);
void AppendTarvessaParameters(CommandLine& line, const ShellSettings& s);
void AppendDunmorexParameters(CommandLine& line, const ShellSettings& s);
void AppendSporraldParameters(CommandLine& line, const ShellSettings& s);
void AppendFrelnickParameters(CommandLine& line, const ShellSettings& s);
void AppendGlimmarParameters(CommandLine& line, const ShellSettings& s);
void AppendPellocParameters(CommandLine& line, const ShellSettings& s);

// The Quellim Input File as the screen keeps it: doubled separators folded into one,
// except at the very start and directly after a drive colon.
std::string CleanedPath(const std::string& path);

// The extension of a name (after its last period, when no separator follows), at most
// three characters; "" when it has none.
std::string ShortExtension(const std::string& name);

// The help texts that several screens share.
inline constexpr const char* kChoiceHelp = "Press spacebar, \"+\", or \"-\" to select";
inline constexpr const char* kDeviceHelp = "CON (screen), PRN (printer), or Filename";
// "Enter filename, Extension defaults to MRS" or "... MRQ" by the choice.
std::string MrsFileHelp(int choice);

// " -s\" and the code of a macro space other than the usual dot (250).
void AppendMacroSpace(CommandLine& line, std::uint8_t code);

// The Frelnick target codes in the order of the choice.
inline constexpr const char* kFrelnickTargets[12] = {"WP50", "WP51", "DR50", "DR51", "DR10", "DR11",
                                                     "PL50", "PL51", "ED30", "ED31", "SH30", "LP11"};

}  // namespace shell

// Running a tool from a parameter screen: finding its program file, building its
// command line, and running it with the shell's screen saved, a pause after the run and
// the screen put back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/desktop.h"

namespace shell {

// The program files of the seven tools.
inline constexpr const char* kQuellimProgram = "quellim";
inline constexpr const char* kTarvessaProgram = "tarvessa";
inline constexpr const char* kDunmorexProgram = "dunmorex";
inline constexpr const char* kSporraldProgram = "sporrald";
inline constexpr const char* kFrelnickProgram = "frelnick";
inline constexpr const char* kGlimmarProgram = "glimmar";
inline constexpr const char* kPellocProgram = "pelloc";

// The command being built, of at most 255 characters. A command that grows longer is
// kept whole and marked, so that it is refused rather than run cut.
class CommandLine {
public:
    static constexpr std::size_t kCapacity = 255;

    CommandLine() = default;
    explicit CommandLine(std::string_view text) { Append(text); }
    void Append(std::string_view text);
    const std::string& Text() const { return text_; }
    bool TooLong() const { return text_.size() > kCapacity; }

private:
    std::string text_;
};

// Appends " -", the letter and the value; an empty value appends nothing.
void AppendSwitch(CommandLine& line, char letter, const std::string& value);

// Adds "." and the extension to a name whose last part (after the last ":", "\" or
// "/") has a name and that holds no period after its last "\" or "/"; any other name
// is returned as it is.
std::string DefaultExtension(const std::string& name, const std::string& extension);

// The name-table switch: " -a" and the name for an MRQ file (choice 1), " -m" and the
// name for an MRS file (choice 0).
std::string MrsSwitch(int choice, const std::string& name);

// Looks for a tool's program file in the shell's own directory, then in each directory
// of PATH; only executable regular files count, and the current directory is never
// searched. The full path of the first hit.
std::optional<std::string> FindTool(const std::string& program, const std::string& ownDirectory,
                                    const std::string& path);

// FindTool from the shell's own directory and the PATH of its environment, as the first
// word of a command line (in quotes when the path holds a blank, a quote or a ">");
// shows "Unable to find " and the program file's name when there is none.
std::optional<std::string> LocateTool(Desktop& desk, const std::string& program);

// Runs the finished command through the run hook with the tool user routine. Shows
// "Unable to run program" when it could not run, and "Command line too long" for a
// command longer than 255 characters, which is not run.
void RunTool(Desktop& desk, const CommandLine& line);

}  // namespace shell

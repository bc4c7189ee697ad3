/*
 * Turns a tool's name and parameters into one command line and runs it. LocateTool finds the
 * program and gives the first word, quoted where needed; the parameter screens append the rest,
 * and RunTool hands the finished text to the desk's run hook. The routine passed along saves the
 * screen, pauses and restores, and SaveScreen has to come before RestoreScreen because both use
 * the same buffer.
 */
#include "shell/run_tool.h"

#include <cstdlib>
#include <vector>

#include "common/dos_names.h"
#include "shell/dialogs.h"

namespace shell {

void CommandLine::Append(std::string_view text) { text_.append(text); }

void AppendSwitch(CommandLine& line, char letter, const std::string& value) {
    if (value.empty()) return;
    line.Append(" -");
    // The view covers one char with no terminator, so its length is given; 'i' and "A.WPM" yield "
    // -iA.WPM".
    line.Append(std::string_view(&letter, 1));
    line.Append(value);
}

std::string DefaultExtension(const std::string& name, const std::string& extension) {
    std::size_t cut = name.find_last_of(":\\/");
    std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    std::string filePart = last.substr(0, last.find('.'));
    if (filePart.empty()) return name;
    // A colon ends a drive prefix but not an extension: "V1.2:NOTES" already has one.
    std::size_t directoryEnd = name.find_last_of("\\/");
    // Periods in directories don't count: "C:\A.B\FOO" with "WPM" becomes "C:\A.B\FOO.WPM", while
    // "FOO." already has its period and stays.
    if (name.find('.', directoryEnd == std::string::npos ? 0 : directoryEnd + 1) != std::string::npos) return name;
    return name + "." + extension;
}

std::string MrsSwitch(int choice, const std::string& name) { return (choice == 1 ? " -a" : " -m") + name; }

std::optional<std::string> FindTool(const std::string& program, const std::string& ownDirectory,
                                    const std::string& path) {
    // Only an absolute directory counts here, so a relative one can't bring in the current
    // directory.
    if (!ownDirectory.empty() && ownDirectory[0] == '/') {
        std::string dir = ownDirectory.back() == '/' ? ownDirectory : ownDirectory + "/";
        if (IsProgramFile(dir + program)) return dir + program;
    }
    if (program.find('/') != std::string::npos) return std::nullopt;
    return FindOnPath(program, path);
}

std::optional<std::string> LocateTool(Desktop& desk, const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string own =
        desk.programFile.empty() ? quillkit::ProgramDirectory() : quillkit::DirectoryPart(desk.programFile);
    std::optional<std::string> found = FindTool(program, own, path ? path : "");
    if (!found) {
        ShowMessage(desk, "Unable to find " + program);
        return found;
    }
    // The command line is split at blanks and quotes, and a final ">" redirects, so a
    // directory name holding them is quoted to keep the program word whole.
    if (found->find_first_of(" \t\"'>") == std::string::npos) return found;
    // Double quotes are the usual choice, as in "/my tools/quellim"; a path that itself holds a
    // double quote gets single ones.
    char quote = found->find('"') == std::string::npos ? '"' : '\'';
    return quote + *found + quote;
}

void RunTool(Desktop& desk, const CommandLine& line) {
    if (line.TooLong()) {
        ShowMessage(desk, "Command line too long");
        return;
    }
    kit::Screen& screen = desk.screen;
    // Kept outside the routine, since saving and restoring are separate calls.
    std::vector<kit::Cell> saved;
    UserRoutine routine = [&](UserAction action, int) {
        switch (action) {
            case SaveScreen: saved = screen.Save(screen.Whole()); break;
            case ShowMemory: break;
            case PauseAfterRun:
                screen.TextOut("Press Any Key to Continue...", screen.Pick(kMainText));
                screen.ReadKey();
                // The terminal keeps what the tool wrote: the next run starts on a new line.
                if (screen.Suspended()) screen.TextOut("\r\n", screen.Pick(kMainText));
                break;
            case RestoreScreen: screen.Restore(screen.Whole(), saved); break;
        }
    };
    if (desk.runHook(line.Text(), true, routine, "BRANKOTH.SWP") != 0) ShowMessage(desk, "Unable to run program");
}

}  // namespace shell

// Glimmar, the finder: lists every macro matching a file specification that holds a
// text, which may name keys and commands in braces, in its description or its body.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/tool_frame.h"

namespace finder {

// FindText may hold at most 127 characters.
inline constexpr std::size_t kMaxFindText = 127;

struct FinderSettings {
    std::string findText;                 // code page 437
    std::string macFileSpec;              // as typed, before the default extension
    std::vector<std::string> moreSpecs;   // names the invoking shell expanded
    std::string nameFile;                 // taken as typed; empty when none was named
    bool mrqMode = false;
    bool caseInsensitive = false;
    bool labelled = false;                // /F
};

// Reads the parameters after the program name (at least two). Each parameter is one
// token: FindText, MacFileSpec, then switches and further existing files.
FinderSettings ReadCommandLine(const quillkit::Args& args);

// Applies the lines of Glimmar.Cfg: /m and /a name the name table file, /F labels the
// hits. Lines too short or not beginning with "/" or "-" are skipped.
void ApplyConfigLines(const std::vector<std::string>& lines, FinderSettings& settings);

struct RunEnvironment {
    std::string configDirectory;              // empty: the program's own directory
    std::function<bool()> stdoutIsConsole;    // empty: isatty(1)
};

// The whole run: banner, usage or command line, the search of every matching file and
// the report. Returns the exit status; fatal messages unwind as FatalStop.
int Run(const quillkit::Args& args, const RunEnvironment& environment = {});

}  // namespace finder

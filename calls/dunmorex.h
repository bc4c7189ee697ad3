// Dunmorex lists, for every macro that matches a file spec, the macros it
// chains to, nests and starts as shell macros, and below each of those the macros they
// call in turn. The listing goes to standard output; the banner and the closing word
// go to the console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "calls/call_lister.h"
#include "common/tool_frame.h"

namespace calls {

// What one file spec on the command line stands for.
struct MacFileSpec {
    std::string pattern;   // absolute, with the default extension WPM when it had none
    CallPlaces places;
};

// The file spec as the user typed it, with the shell macro directory typed after it
// (empty: the file spec's own directory).
MacFileSpec BuildMacFileSpec(const std::string& typed, const std::string& shellMacroDir);

// The file specs of a command line: one and the shell macro directory; or, when
// the second parameter is an existing file (the invoking shell expanded a wildcard),
// every parameter a file spec of its own.
std::vector<MacFileSpec> ReadCommandLine(const quillkit::Args& args);

// The body buffer is taken through TakeBuffer (common/big_buffer.h): without it the
// run ends with "Not enough memory" on standard output.
int Run(const quillkit::Args& args);

}  // namespace calls

// Dunmorex lists, for every macro that matches a file specification, the macros it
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

// What one specification on the command line stands for.
struct Specification {
    std::string pattern;   // absolute, with the default extension WPM when it had none
    CallPlaces places;
};

// The specification as the user typed it, with the shell macro directory typed after
// it (empty: the specification's own directory).
Specification BuildSpecification(const std::string& typed, const std::string& shellMacroDir);

// The specifications of a command line: one and the shell macro directory; or, when
// the second parameter is an existing file (the invoking shell expanded a wildcard),
// every parameter a specification of its own.
std::vector<Specification> ReadCommandLine(const quillkit::Args& args);

// The body buffer is taken through TakeBuffer (common/big_buffer.h): without it the
// run ends with "Not enough memory" on standard output.
int Run(const quillkit::Args& args);

}  // namespace calls

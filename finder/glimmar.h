// Glimmar, the finder: lists every macro matching a file specification that holds a
// text, which may name keys and commands in braces, in its description or its body.
#pragma once

#include "common/tool_frame.h"

namespace finder {

// The whole run: banner, usage or command line, the search of every matching file and
// the report. Returns the exit status; fatal messages unwind as FatalStop.
int Run(const quillkit::Args& args);

}  // namespace finder

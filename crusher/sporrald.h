// Sporrald, the crusher: reads one macro and writes a smaller copy of it under another
// name. The prefix, index block and description are copied as they are; the body goes
// through the crush pass. A keep file names variables and labels that must not change,
// and switches turn the crushing of variables or labels off. At the end the listing of
// long and short names goes to standard output.
#pragma once

#include <string>

#include "common/tool_frame.h"
#include "crusher/crush_pass.h"

namespace crusher {

// Applies a switch (a parameter from the third on that begins with "-"): -N does
// nothing, -NV keeps variable names, -NL label names, -NVL and -NLV both. A bad switch
// ends the run with "Command line error " and what was typed.
void ApplySwitch(const std::string& text, CrushOptions& options);

// The listing of substitutions, each line ending in LF; empty when nothing was replaced.
std::string SubstitutionListing(const Substitutions& substitutions);

int Run(const quillkit::Args& args);

}  // namespace crusher

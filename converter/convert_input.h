// One classified input converted to its output: a macro to text (in code page 437 or
// UTF-8) or to a document, a text or a document to a macro. Tarvessa runs it once;
// the archive front-end runs it for every file, on many threads, with one name table.
#pragma once

#include <string>

#include "common/binary_file.h"
#include "common/macro_file.h"
#include "common/name_table.h"
#include "common/tool_frame.h"
#include "converter/tarvessa.h"

namespace converter {

// The input stands where ClassifyInput left it. The table holds its names by code for
// a macro (already matched against the macro's prefix) and by name for the rest, and
// is only read, so one table may serve many conversions at once. Warnings go to
// StdOut(); a fault ends the conversion with a FatalStop, as in a run of the tool.
void ConvertClassified(quillkit::BinaryFile& input, const quillkit::ClassifiedInput& kind,
                       const std::string& inputName, const quillkit::KeyNameTable& table, const Settings& settings,
                       quillkit::OutputSink& output);

// Which name file the settings choose (/m or /a).
quillkit::NameFileChoice NameChoiceOf(const Settings& settings);

}  // namespace converter

// Text and WordPerfect 5 documents turned into macros: the readers hand their tokens to
// the shared encoder, and the words go to the macro writer.
#pragma once

#include <cstdint>

#include "common/binary_file.h"
#include "common/name_lookup.h"
#include "common/notation.h"
#include "common/tool_frame.h"

namespace converter {

struct MacroStamp {
    std::uint8_t productType = 0;
    std::uint8_t majorVersion = 0;
    std::uint8_t minorVersion = 0;
};

// A text file (read from its start) to a macro; utf8: the text is UTF-8 (/u).
void WriteTextAsMacro(quillkit::BinaryFile& text, const quillkit::NameLookup& names, const MacroStamp& stamp,
                      const quillkit::NotationSettings& settings, quillkit::OutputBuffer& out, bool utf8 = false);

// A document (positioned at its bodyOffset) to a macro.
void WriteDocumentAsMacro(quillkit::BinaryFile& document, const quillkit::NameLookup& names, const MacroStamp& stamp,
                          quillkit::OutputBuffer& out);

}  // namespace converter

// A big macro body written as text on several threads at once.
//
// The body is cut into pieces of about the same number of words, each moved on to the
// line start after the first line end of the macro (word 0x000A) at or past its cut.
// Workers read the pieces themselves and convert them ahead, each into a buffer of its
// own, from the line start that follows such a line end: no block comment open, no tab
// fix pending (the CR LF ends it), not the first body line. The pieces go out in order.
// A piece whose line start turns out otherwise once the pieces before it are written
// (a line end that took the numeric form, a block comment still open), or that did not
// end at a line start, is converted again in order by the writer itself, and so is the
// last piece: the text is byte for byte the text of one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "common/name_lookup.h"
#include "common/processors.h"
#include "common/notation.h"
#include "converter/macro_to_text.h"

namespace converter {

struct TextThreads : quillkit::BodyThreads {};

// The settings every run uses; tests and the fuzz target lower the threshold to cut
// small bodies.
TextThreads& TextThreadSettings();

// Whether a body of that many bytes is written on threads under these settings.
bool WritesOnThreads(std::uint64_t bodyBytes, const quillkit::NotationSettings& settings);

// Reads up to count words of the body from word `at` on (the lead word skipped); the
// number read. Called from several threads at once.
using BodyWordsAt = std::function<std::size_t(std::uint64_t at, std::uint16_t* words, std::size_t count)>;

// What a run on threads did, for tests.
struct TextThreadCounts {
    std::size_t pieces = 0;      // converted apart and written as converted
    std::size_t redone = 0;      // converted again in order
};

// Feeds the body of `words` words to the writer on threads (its header written, Finish
// not yet called). The writer's warnings come in the order of the body.
TextThreadCounts WriteBodyOnThreads(MacroTextWriter& writer, std::uint64_t words, const BodyWordsAt& read,
                                    const quillkit::NameLookup& names, const quillkit::NotationSettings& settings);

}  // namespace converter

// Reading a WordPerfect 5 document as the text of a macro: characters become character
// words, formatting codes are passed over by their lengths, and names in braces become
// keys and commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "converter/input_buffer.h"

namespace converter {

// What the document reader needs of the encoder: where words go, the comment states,
// and the resolution of a name in braces.
class DocumentWordSink {
public:
    virtual ~DocumentWordSink() = default;
    virtual void Word(std::uint16_t word) = 0;
    virtual bool InBlockComment() const = 0;
    // A tilde typed in the text ends a comment's argument.
    virtual void ClearInComment() = 0;
    // A token between braces: true when it was a block-comment marker or a name (whose
    // word has then been written); false when it is not recognised (and was reported).
    virtual bool BraceToken(std::string_view token) = 0;
    // Called once, when the header lines have been passed: the body begins.
    virtual void BodyStarts(const std::string& description) = 0;
    // Called for every hard return or hard page passed, header lines included: the
    // document's lines are counted for the messages about them.
    virtual void LineEnds() {}
};

// The length of the document code that begins with byte b and, for variable-length
// codes, has the bytes at; 0 when the bytes at hand do not tell it (fewer than four
// bytes of a variable-length code). available counts the bytes at.
std::size_t CodeLength(const std::uint8_t* at, std::size_t available);

// Reads a document body from the input buffer (filled from the document's bodyOffset)
// to the end of its data. The description starts as "No Description".
void ReadDocument(InputBuffer& input, DocumentWordSink& sink);

}  // namespace converter

// Writes the macro that the text and document readers produce: the prefix, index block
// and description once the body begins, then the body words, then the final zero word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/tool_frame.h"

namespace converter {

class MacroWriter {
public:
    // Product and version come from the name table in use, never from an input macro.
    MacroWriter(quillkit::OutputBuffer& out, std::uint8_t productType, std::uint8_t majorVersion,
                std::uint8_t minorVersion);

    // Writes the prefix, index block and description packet (the NUL is added); only
    // the first call writes anything.
    void WriteHeader(const std::string& description);
    void Word(std::uint16_t word);
    // Several words, appended to the output as one block.
    void Words(const std::vector<std::uint16_t>& words);
    // Ends the macro: a text without any body line still gets its prefix and
    // description, and the body ends with one zero word.
    void Finish(const std::string& description);

private:
    quillkit::OutputBuffer& out_;
    std::uint8_t productType_, majorVersion_, minorVersion_;
    bool headerWritten_ = false;
    std::uint16_t lastWord_ = 0;
    std::uint64_t words_ = 0;
    std::vector<std::uint8_t> bytes_;   // a block of words as it goes out
};

}  // namespace converter

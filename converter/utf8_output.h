// Text output in UTF-8 for today's editors: every code page 437 byte from 128 up is
// written as its Unicode character, and every CR LF line end as LF alone.
#pragma once

#include <cstddef>
#include <string>

#include "common/tool_frame.h"

namespace converter {

// Sits between the output buffer and the file. A CR that is the line end's own is held
// until the LF after it is seen; a CR typed just before a line end is written as its
// glyph (U+266A), because the text reader takes a CR there as part of the line end.
class Utf8TextSink : public quillkit::OutputSink {
public:
    explicit Utf8TextSink(quillkit::OutputSink& file) : file_(file) {}
    void Write(const void* data, std::size_t count) override;
    // Writes a CR still held back (the text's last byte); call after the last Flush.
    void Finish();

private:
    void Cr(std::size_t count);

    quillkit::OutputSink& file_;
    std::size_t heldCr_ = 0;
    std::string block_;
};

}  // namespace converter

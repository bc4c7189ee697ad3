#include "converter/utf8_output.h"

#include <cstdint>
#include <string_view>

#include "common/code_page.h"

namespace converter {

void Utf8TextSink::Cr(std::size_t count) { block_.append(count, '\r'); }

void Utf8TextSink::Write(const void* data, std::size_t count) {
    const char* bytes = static_cast<const char*>(data);
    block_.clear();
    std::size_t i = 0;
    while (i < count) {
        std::size_t run = i;
        while (run < count && bytes[run] != '\r' && bytes[run] != '\n') ++run;
        if (run > i) {
            Cr(heldCr_);
            heldCr_ = 0;
            quillkit::AppendCp437AsUtf8(std::string_view(bytes + i, run - i), block_);
        }
        if (run == count) break;
        if (bytes[run] == '\r') {
            ++heldCr_;
        } else {
            // The last CR before the LF is the line end's; one typed before it keeps its
            // place as the glyph.
            if (heldCr_ >= 2) {
                Cr(heldCr_ - 2);
                block_ += quillkit::EncodeUtf8(quillkit::Cp437ToUnicode('\r'));
            }
            heldCr_ = 0;
            block_ += '\n';
        }
        i = run + 1;
    }
    if (!block_.empty()) file_.Write(block_.data(), block_.size());
}

void Utf8TextSink::Finish() {
    block_.clear();
    Cr(heldCr_);
    heldCr_ = 0;
    if (!block_.empty()) file_.Write(block_.data(), block_.size());
}

}  // namespace converter

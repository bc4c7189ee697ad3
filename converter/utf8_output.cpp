#include "converter/utf8_output.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/code_page.h"

namespace converter {

namespace {

// U+266A, the PC's glyph for the CR byte.
constexpr char kCrGlyph[] = "\xE2\x99\xAA";

}  // namespace

void Utf8TextSink::Cr(std::size_t count) { block_.append(count, '\r'); }

void Utf8TextSink::Write(const void* data, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const quillkit::Utf8Form* forms = quillkit::Utf8Forms();
    // Three bytes a character at most, and the CRs held from the block before.
    block_.resize(3 * count + heldCr_ + 4);
    char* out = block_.data();
    for (std::size_t i = 0; i < count; ++i) {
        // Eight bytes at a time up to the first one that is not plain ASCII or is a CR or
        // LF: all eight copied, as many kept. The first such byte is found exactly (the
        // lowest flag of the zero-byte test is never a false one).
        if constexpr (std::endian::native == std::endian::little) {
            constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
            auto zeros = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
            while (heldCr_ == 0 && i + 8 <= count) {
                std::uint64_t eight;
                std::memcpy(&eight, bytes + i, 8);
                std::memcpy(out, &eight, 8);
                const std::uint64_t special =
                    (eight & kHigh) | zeros(eight ^ (kOnes * '\r')) | zeros(eight ^ (kOnes * '\n'));
                const std::size_t plain = special == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(special)) / 8;
                out += plain;
                i += plain;
                if (plain < 8) break;
            }
            if (i == count) break;
        }
        const std::uint8_t b = bytes[i];
        if (b < 0x80 && b != '\r' && b != '\n' && heldCr_ == 0) {
            *out++ = static_cast<char>(b);
            continue;
        }
        if (b == '\r') {
            ++heldCr_;
            continue;
        }
        if (b == '\n') {
            // The last CR before the LF is the line end's; one typed before it keeps its
            // place as the glyph.
            if (heldCr_ >= 2) {
                for (std::size_t k = 2; k < heldCr_; ++k) *out++ = '\r';
                std::memcpy(out, kCrGlyph, sizeof kCrGlyph - 1);
                out += sizeof kCrGlyph - 1;
            }
            heldCr_ = 0;
            *out++ = '\n';
            continue;
        }
        for (; heldCr_ > 0; --heldCr_) *out++ = '\r';
        std::memcpy(out, forms[b].bytes, 4);
        out += forms[b].length;
    }
    const std::size_t length = static_cast<std::size_t>(out - block_.data());
    if (length > 0) file_.Write(block_.data(), length);
}

void Utf8TextSink::Finish() {
    block_.clear();
    Cr(heldCr_);
    heldCr_ = 0;
    if (!block_.empty()) file_.Write(block_.data(), block_.size());
}

}  // namespace converter

#include "converter/macro_writer.h"

#include <bit>

#include "common/macro_file.h"
#include "common/macro_word.h"

namespace converter {

MacroWriter::MacroWriter(quillkit::OutputBuffer& out, std::uint8_t productType, std::uint8_t majorVersion,
                         std::uint8_t minorVersion)
    : out_(out), productType_(productType), majorVersion_(majorVersion), minorVersion_(minorVersion) {}

void MacroWriter::WriteHeader(const std::string& description) {
    if (headerWritten_) return;
    headerWritten_ = true;
    auto header = quillkit::BuildMacroHeader(productType_, majorVersion_, minorVersion_, description);
    out_.AppendBytes(header.data(), header.size());
    out_.FlushIfFull();
}

void MacroWriter::Word(std::uint16_t word) {
    std::uint8_t bytes[2] = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8)};
    out_.AppendBytes(bytes, 2);
    out_.FlushIfFull();
    lastWord_ = word;
    ++words_;
}

void MacroWriter::Words(const std::vector<std::uint16_t>& words) {
    if (words.empty()) return;
    if constexpr (std::endian::native == std::endian::little) {
        // Words in memory are already in the file's byte order.
        out_.AppendBytes(words.data(), 2 * words.size());
    } else {
        bytes_.resize(2 * words.size());
        std::uint8_t* p = bytes_.data();
        for (std::uint16_t word : words) {
            *p++ = static_cast<std::uint8_t>(word);
            *p++ = static_cast<std::uint8_t>(word >> 8);
        }
        out_.AppendBytes(bytes_.data(), bytes_.size());
    }
    out_.FlushIfFull();
    lastWord_ = words.back();
    words_ += words.size();
}

void MacroWriter::Finish(const std::string& description) {
    WriteHeader(description);
    // Counted in words, not bytes: a header ending in zero bytes (an empty description
    // after the zero index entries) must not pass for a terminated body.
    if (words_ == 0 || lastWord_ != quillkit::kNoKeystrokeWord) Word(quillkit::kNoKeystrokeWord);
    out_.Flush();
}

}  // namespace converter

// Everything Pelloc writes to standard output passes through one writer: the header,
// the numbered lines of the listing and the cross-reference sections. It collects the
// bytes in a buffer of 64 KB and hands them to the stream in blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace xref {

// The texts of most words are short: kept in blocks of this many bytes, they are copied
// in moves of one fixed size.
inline constexpr std::size_t kShortText = 16;

class ReportWriter {
public:
    static constexpr std::size_t kBufferSize = 65536;

    explicit ReportWriter(std::ostream& out);
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    void Text(std::string_view text) {
        if (text.empty()) return;
        if (held_ + text.size() <= kBufferSize) {
            std::memcpy(buffer_ + held_, text.data(), text.size());
            held_ += text.size();
        } else {
            Append(text.data(), text.size());
        }
    }
    // The same as Text(std::string_view(block, length)) for a text held in a block of
    // kShortText bytes (length at most kShortText).
    void ShortText(const char* block, std::size_t length) {
        if (held_ + kShortText > kBufferSize) Flush();
        std::memcpy(buffer_ + held_, block, kShortText);
        held_ += length;
    }
    void Blanks(std::size_t count);
    // A number right-aligned in width columns; a wider number is written whole.
    void Number(std::uint64_t number, std::size_t width);
    // Ends the line (a line feed, as output for pipes and terminals ends its lines).
    void EndLine() {
        if (held_ == kBufferSize) Flush();
        buffer_[held_++] = '\n';
    }
    void Line(std::string_view text);
    // Hands the buffered bytes to the stream; a failed write ends the run with the
    // system's run-time error.
    void Flush();

private:
    void Append(const char* data, std::size_t count);

    std::ostream& out_;
    char buffer_[kBufferSize];
    std::size_t held_ = 0;
};

}  // namespace xref

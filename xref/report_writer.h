// Everything Pelloc writes to standard output passes through one writer: the header,
// the numbered lines of the listing and the cross-reference sections. It collects the
// bytes in a 4096-byte buffer and hands them to the stream in blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace xref {

class ReportWriter {
public:
    static constexpr std::size_t kBufferSize = 4096;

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
    void Char(char c) {
        if (held_ == kBufferSize) Flush();
        buffer_[held_++] = c;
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

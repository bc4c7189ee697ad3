// Everything Pelloc writes to standard output passes through one writer: the header,
// the numbered lines of the listing and the cross-reference sections. It collects the
// bytes in a 4096-byte buffer and hands them to the stream in blocks.
#pragma once

#include <cstddef>
#include <cstdint>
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

    void Text(std::string_view text);
    void Blanks(std::size_t count);
    // A number right-aligned in width columns; a wider number is written whole.
    void Number(std::uint64_t number, std::size_t width);
    // Ends the line (a line feed, as output for pipes and terminals ends its lines).
    void EndLine();
    void Line(std::string_view text);
    // Hands the buffered bytes to the stream; a failed write ends the run with the
    // system's run-time error.
    void Flush();

private:
    void Append(const char* data, std::size_t count);

    std::ostream& out_;
    std::string buffer_;
};

}  // namespace xref

#include "xref/report_writer.h"

#include <algorithm>

#include "common/tool_frame.h"

namespace xref {

ReportWriter::ReportWriter(std::ostream& out) : out_(out) {}

void ReportWriter::Append(const char* data, std::size_t count) {
    while (count > 0) {
        if (held_ == kBufferSize) Flush();
        std::size_t room = kBufferSize - held_;
        std::size_t part = count < room ? count : room;
        std::memcpy(buffer_ + held_, data, part);
        held_ += part;
        data += part;
        count -= part;
    }
}

void ReportWriter::Blanks(std::size_t count) {
    while (count > 0) {
        if (held_ == kBufferSize) Flush();
        std::size_t part = std::min(count, kBufferSize - held_);
        std::memset(buffer_ + held_, ' ', part);
        held_ += part;
        count -= part;
    }
}

void ReportWriter::Number(std::uint64_t number, std::size_t width) {
    char digits[20];
    char* const end = digits + sizeof digits;
    char* first = end;
    do {
        *--first = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    auto n = static_cast<std::size_t>(end - first);
    if (n < width) Blanks(width - n);
    Text(std::string_view(first, n));
}

void ReportWriter::Line(std::string_view text) {
    Text(text);
    EndLine();
}

void ReportWriter::Flush() {
    if (held_ > 0) {
        out_.write(buffer_, static_cast<std::streamsize>(held_));
        held_ = 0;
    }
    out_.flush();
    if (!out_) quillkit::RuntimeErrorFromErrno();
}

}  // namespace xref

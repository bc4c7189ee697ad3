#include "xref/report_writer.h"

#include "common/tool_frame.h"

namespace xref {

ReportWriter::ReportWriter(std::ostream& out) : out_(out) { buffer_.reserve(kBufferSize); }

void ReportWriter::Append(const char* data, std::size_t count) {
    while (count > 0) {
        if (buffer_.size() == kBufferSize) Flush();
        std::size_t room = kBufferSize - buffer_.size();
        std::size_t part = count < room ? count : room;
        buffer_.append(data, part);
        data += part;
        count -= part;
    }
}

void ReportWriter::Text(std::string_view text) { Append(text.data(), text.size()); }

void ReportWriter::Blanks(std::size_t count) {
    static const std::string kBlanks(64, ' ');
    while (count > 0) {
        std::size_t part = count < kBlanks.size() ? count : kBlanks.size();
        Append(kBlanks.data(), part);
        count -= part;
    }
}

void ReportWriter::Number(std::uint64_t number, std::size_t width) {
    char digits[20];
    std::size_t n = 0;
    do {
        digits[sizeof digits - 1 - n++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    if (n < width) Blanks(width - n);
    Append(digits + sizeof digits - n, n);
}

void ReportWriter::EndLine() { Append("\n", 1); }

void ReportWriter::Line(std::string_view text) {
    Text(text);
    EndLine();
}

void ReportWriter::Flush() {
    if (!buffer_.empty()) {
        out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }
    out_.flush();
    if (!out_) quillkit::RuntimeErrorFromErrno();
}

}  // namespace xref

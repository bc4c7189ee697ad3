#include "xref/report_writer.h"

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
    if (n < width && width - n <= sizeof digits - n) {
        std::memset(digits + sizeof digits - width, ' ', width - n);
        n = width;
    } else if (n < width) {
        Blanks(width - n);
    }
    Text(std::string_view(digits + sizeof digits - n, n));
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

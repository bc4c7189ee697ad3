#include "xref/report_writer.h"

#include <algorithm>
#include <array>

#include "common/tool_frame.h"

namespace xref {

namespace {

constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// "00" to "99", two digits at a time.
constexpr std::array<char, 200> kDigitPairArray = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();
constexpr const char* kDigitPairs = kDigitPairArray.data();

}  // namespace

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
    constexpr std::size_t kDigits = 20;   // the most a 64-bit number has
    // A number that fits its width, with room in the buffer: blanks for the whole width,
    // then the digits from the right, straight into the buffer.
    static constexpr char kBlanks[kDigits + 1] = "                    ";
    bool fits = width >= kDigits || (width > 0 && number < kPowersOfTen[width]);
    if (fits && width <= kDigits && held_ + kDigits <= kBufferSize) {
        char* out = buffer_ + held_;
        std::memcpy(out, kBlanks, kDigits);
        char* digit = out + width;
        while (number >= 100) {
            digit -= 2;
            std::memcpy(digit, kDigitPairs + 2 * (number % 100), 2);
            number /= 100;
        }
        if (number >= 10) {
            digit -= 2;
            std::memcpy(digit, kDigitPairs + 2 * number, 2);
        } else {
            *--digit = static_cast<char>('0' + number);
        }
        held_ += width;
        return;
    }
    char digits[kDigits];
    char* const end = digits + kDigits;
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

/*
 * Turns raw input lines into body lines ready for the encoder, dropping header lines and frame
 * borders on the way. NextLine drives it: TakeLine cuts a line from the input buffer and, by the
 * UTF-8 setting, decodes it or notes whether it would read as UTF-8; HandleLine then classifies or
 * unframes it, and PrepareBodyLine lays it out. The header phase ends at the first body line and
 * doesn't come back, and the framing is settled from then on. SetUtf8 belongs before the first
 * NextLine, since the setting is consulted as each line is taken.
 */
#include "converter/text_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "common/macro_file.h"
#include "common/tool_frame.h"
#include "common/char_map.h"
#include "common/code_page.h"

namespace converter {

using quillkit::FatalError;

namespace {

constexpr std::string_view kFileKeyword = "FILE";
constexpr std::string_view kActionKeyword = "ACTION";
constexpr std::string_view kDescriptionKeyword = "Description";
constexpr std::string_view kBracedDescriptionKeyword = "{DESCRIPTION}";
constexpr std::string_view kCommentToken = "{;}";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// A character of code page 437 takes at most three bytes in UTF-8.
constexpr std::size_t kMaxUtf8LineBytes = 3 * kMaxLineLength + kByteOrderMark.size();

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Replaces n spaces at position at by ceil(n/4) tabs.
void SpacesToTabs(std::string& s, std::size_t at, std::size_t n) {
    if (n == 0) return;
    // Rounding up leaves at least one tab for a run of any length: 4 spaces give (4 + 3) / 4 = 1
    // tab, 5 give 2.
    s.replace(at, n, (n + 3) / 4, '\t');
}

}  // namespace

bool IsFrameChar(std::uint8_t c) { return (c >= 179 && c <= 211) || c == '+' || c == '-' || c == '_'; }

bool IsFrameLine(std::string_view line) {
    // all_of is true for an empty range, so without this test a blank line inside a frame would
    // pass for the bottom border and end the macro.
    if (line.empty()) return false;
    return std::all_of(line.begin(), line.end(), [](char c) { return IsFrameChar(static_cast<std::uint8_t>(c)); });
}

std::string DescriptionFromHeader(std::string_view afterKeyword) {
    std::string_view text = TrimSpaces(afterKeyword);
    if (!text.empty() && text.back() == '~') text.remove_suffix(1);
    std::string description;
    for (char ch : text) {
        auto c = static_cast<std::uint8_t>(ch);
        // A control character, or one from 128 up (a function code to WordPerfect),
        // is stored as the WordPerfect character that the character map gives for it.
        std::string piece = c < 32 || c >= 128 ? quillkit::WpCharMap::PcToWpBytes(c) : std::string(1, ch);
        // A piece goes in whole or the description ends here: at 252 bytes a four-byte piece would
        // make 256, over 254, and no later character is tried.
        if (description.size() + piece.size() > kDescriptionTextCapacity) break;
        description += piece;
    }
    return description;
}

// The order of the tests decides: blank, a leading description keyword, File or Action anywhere, a
// description keyword further in, then a border. So "My file Description: x" is skipped, while
// "Description: my file" gives a description.
HeaderLine ClassifyHeaderLine(std::string_view line, bool framingUndecided) {
    HeaderLine result;
    if (line.find_first_not_of(' ') == std::string_view::npos) {
        result.kind = HeaderLineKind::Skipped;
        return result;
    }
    std::size_t n = line.find_first_not_of(' ');
    result.leadingSpaces = n;
    std::string_view text = line.substr(n);
    auto takeDescription = [&](std::size_t at, std::string_view keyword) {
        result.kind = HeaderLineKind::Description;
        result.keywordAt = n + at;
        // The keyword and the two characters after it (a colon and a blank, say) go.
        std::size_t cut = std::min(text.size(), at + keyword.size() + 2);
        result.description = DescriptionFromHeader(text.substr(cut));
        return result;
    };
    // A line that begins with the keyword is the description line even when the
    // description speaks of a file ("Description    Saves the file").
    for (std::string_view keyword : {kDescriptionKeyword, kBracedDescriptionKeyword})
        if (text.substr(0, keyword.size()) == keyword) return takeDescription(0, keyword);
    // File and Action are found in any letter case ({Profile} holds "file").
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // npos is the largest value of its type, so min gives the earlier hit, the only hit, or npos
    // when both searches fail.
    std::size_t at = std::min(folded.find(kFileKeyword), folded.find(kActionKeyword));
    if (at != std::string_view::npos) {
        result.kind = HeaderLineKind::Skipped;
        result.keywordAt = n + at;
        return result;
    }
    for (std::string_view keyword : {kDescriptionKeyword, kBracedDescriptionKeyword}) {
        at = text.find(keyword);
        if (at != std::string_view::npos) return takeDescription(at, keyword);
    }
    std::string_view trimmed = text;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    // Once a border has been seen, another one falls through to Body; HandleLine then starts the
    // body and takes it as the bottom border, so an empty frame still gets its bodyStarts_ call.
    if (framingUndecided && IsFrameLine(trimmed)) {
        result.kind = HeaderLineKind::Frame;
        return result;
    }
    result.kind = HeaderLineKind::Body;
    return result;
}

void PrepareBodyLine(std::string_view line, bool hadLineEnd, bool spaceIsOrdinary, std::string& s) {
    s.assign(line);
    quillkit::TrimTrailing(s, ' ');
    if (hadLineEnd) s += "\r\n";
    std::size_t n = 0;
    while (n < s.size() && s[n] == ' ') ++n;
    SpacesToTabs(s, 0, n);
    if (spaceIsOrdinary) {
        std::size_t comment = s.find(kCommentToken);
        if (comment != std::string::npos) {
            // Counts back from the token, so other spaces stay: in "a b     {;}" only the 5 before
            // the token change, into 2 tabs. A run that began the line is tabs already, and k is
            // 0.
            std::size_t k = 0;
            while (k < comment && s[comment - 1 - k] == ' ') ++k;
            SpacesToTabs(s, comment - k, k);
        }
    }
}

TextReader::TextReader(InputBuffer& input, std::uint8_t spaceChar,
                       std::function<void(const std::string&)> bodyStarts)
    : input_(input), spaceChar_(spaceChar), bodyStarts_(std::move(bodyStarts)),
      description_(quillkit::kDefaultDescription) {}

bool TextReader::TakeLine(std::string_view& line, bool& hadLineEnd) {
    input_.RefillIfUsed();
    std::size_t unread = input_.Unread();
    if (unread == 0) return false;
    const auto* data = input_.Data();
    const auto* lf = static_cast<const std::uint8_t*>(std::memchr(data, '\n', unread));
    std::size_t length = 0;
    std::size_t consumed = 0;
    if (lf != nullptr) {
        // A lone LF ends a line as CR LF does: POSIX editors write LF alone.
        length = static_cast<std::size_t>(lf - data);
        consumed = length + 1;
        // For "ab\r\n" the LF is at 3, so consumed is 4 and length goes from 3 to 2. Just one CR
        // is taken off.
        if (length > 0 && data[length - 1] == '\r') --length;
        hadLineEnd = true;
    } else {
        // Only the last line may lack an LF. lineNumber_ still counts the line before this one,
        // hence the + 1.
        if (input_.MoreData()) FatalError(quillkit::AtLine(kLineTooLongMessage, lineNumber_ + 1));
        length = unread;
        consumed = unread;
        hadLineEnd = false;
    }
    // Under UTF-8 this is a bound in bytes, 3 * 253 + 3 = 762; DecodeUtf8 applies the limit of 253
    // characters afterwards.
    if (length > (utf8_ ? kMaxUtf8LineBytes : kMaxLineLength))
        FatalError(quillkit::AtLine(kLineTooLongMessage, lineNumber_ + 1));
    // The line stays in the input buffer until the next line is taken.
    line = std::string_view(reinterpret_cast<const char*>(data), length);
    input_.Advance(consumed);
    ++lineNumber_;
    if (utf8_)
        DecodeUtf8(line);
    else
        NoteUtf8(line);
    return true;
}

void TextReader::DecodeUtf8(std::string_view& line) {
    if (lineNumber_ == 1 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        line.remove_prefix(kByteOrderMark.size());
    // line still views the input buffer here, so clearing decoded_ leaves it intact. On return it
    // views decoded_ and holds only until the next line is decoded.
    decoded_.clear();
    if (std::optional<quillkit::Utf8Fault> fault = quillkit::DecodeUtf8ToCp437(line, decoded_))
        FatalError("Line " + std::to_string(lineNumber_) + ", " + quillkit::DescribeUtf8Fault(*fault));
    // The line is measured in characters, as a code page 437 line is, and named alike.
    if (decoded_.size() > kMaxLineLength) FatalError(quillkit::AtLine(kLineTooLongMessage, lineNumber_));
    line = decoded_;
}

void TextReader::NoteUtf8(std::string_view line) {
    if (lineNumber_ == 1 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark) byteOrderMark_ = true;
    if (!readsAsUtf8_) return;
    bool beyondAscii = false;
    if (!quillkit::IsUtf8(line, beyondAscii)) {
        readsAsUtf8_ = false;
    } else if (beyondAscii && firstUtf8Line_ == 0) {
        firstUtf8Line_ = lineNumber_;
    }
}

void TextReader::WarnIfUtf8() {
    if (utf8Warned_ || utf8_) return;
    utf8Warned_ = true;
    // The mark is tested first and warns even if some line failed as UTF-8. Without it, a text of
    // pure ASCII gives no warning, as firstUtf8Line_ stays 0.
    if (byteOrderMark_) {
        quillkit::StdOut() << "Warning: the text begins with a UTF-8 byte-order mark but was read as code page 437."
                              "  Use /u to read it as UTF-8\n";
    } else if (readsAsUtf8_ && firstUtf8Line_ != 0) {
        quillkit::StdOut() << "Warning: the text reads as UTF-8 (see line " << firstUtf8Line_
                           << ") but was read as code page 437.  Use /u to read it as UTF-8\n";
    }
}

bool TextReader::HandleLine(std::string_view taken, std::string& line, bool hadLineEnd) {
    if (headerPhase_) {
        HeaderLine header = ClassifyHeaderLine(taken, framing_ == Framing::Undecided);
        switch (header.kind) {
            case HeaderLineKind::Skipped:
                return false;
            case HeaderLineKind::Description:
                description_ = header.description;
                return false;
            case HeaderLineKind::Frame:
                framing_ = Framing::Framed;
                return false;
            case HeaderLineKind::Body:
                break;
        }
        headerPhase_ = false;
        // Settled for good: in a plain text a later line of dashes is body text, not a border.
        if (framing_ == Framing::Undecided) framing_ = Framing::Plain;
        if (bodyStarts_) bodyStarts_(description_);
    }
    std::string_view body = taken;
    if (framing_ == Framing::Framed) {
        body = TrimSpaces(body);
        // The bottom border ends the macro; whatever follows it is not read.
        if (IsFrameLine(body)) {
            ended_ = true;
            return false;
        }
        // One character comes off each end, whatever it is. A line too short for two borders
        // becomes an empty body line.
        body = body.size() >= 2 ? body.substr(1, body.size() - 2) : std::string_view();
    }
    PrepareBodyLine(body, hadLineEnd, spaceChar_ == ' ', line);
    return true;
}

bool TextReader::NextLine(std::string& line) {
    for (;;) {
        bool hadLineEnd = false;
        std::string_view taken;
        // ended_ is tested first, so lines below a bottom border are neither taken nor counted,
        // nor weighed for the UTF-8 warning.
        if (ended_ || !TakeLine(taken, hadLineEnd)) {
            WarnIfUtf8();
            return false;
        }
        if (HandleLine(taken, line, hadLineEnd)) return true;
    }
}

}  // namespace converter

// Reading a macro's text: lines taken from the input buffer, the header lines (File,
// Description, a frame's top border) before the first body line, and the layout rules
// of body lines. A prepared body line is cut into brace and text tokens by the shared
// encoder (NotationEncoder::EncodeTokens), so every reader cuts tokens alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "converter/input_buffer.h"

namespace converter {

inline constexpr std::size_t kMaxLineLength = 253;
inline constexpr const char* kLineTooLongMessage = "Input line too long or doesn't end with CRLF";
// A description holds at most 255 characters with its NUL.
inline constexpr std::size_t kDescriptionTextCapacity = 254;

// A box-drawing character (179..211) or one of "+", "-", "_": what a frame is made of.
bool IsFrameChar(std::uint8_t c);
bool IsFrameLine(std::string_view line);

// What a line before the first body line is.
enum class HeaderLineKind { Skipped, Description, Frame, Body };

struct HeaderLine {
    HeaderLineKind kind = HeaderLineKind::Body;
    std::size_t leadingSpaces = 0;
    // Where the word that made the line a header line ("File", "Action",
    // "Description", "{DESCRIPTION}") begins in the line as given; npos for none.
    std::size_t keywordAt = std::string::npos;
    std::string description;   // for Description lines: the new description
};

// Classifies a line (without its line end) in the header phase. framingUndecided:
// no frame border has been seen yet, so a border line would start framed mode.
HeaderLine ClassifyHeaderLine(std::string_view line, bool framingUndecided);

// The description that a header line's text after its keyword gives: spaces trimmed,
// one trailing tilde dropped, characters below 32 in their 4-byte extended form.
std::string DescriptionFromHeader(std::string_view afterKeyword);

// The layout rules of a body line that is not framed: trailing spaces removed, CR LF
// put back (unless the line is the file's last and had none), leading spaces as tabs,
// and with the ordinary space as space character the spaces before the first "{;}".
// Written into prepared (which line must not view), so a reader reuses one string.
void PrepareBodyLine(std::string_view line, bool hadLineEnd, bool spaceIsOrdinary, std::string& prepared);

// The reader of a whole text: hands out prepared body lines until none is left.
class TextReader {
public:
    // bodyStarts is called once, when the header phase ends with the first body line,
    // with the description found so far (without its NUL).
    TextReader(InputBuffer& input, std::uint8_t spaceChar, std::function<void(const std::string&)> bodyStarts);

    // The next body line with its layout rules applied (its line end as CR LF); false
    // when no line is left or a frame's bottom border has ended the macro.
    bool NextLine(std::string& line);
    const std::string& Description() const { return description_; }
    // /u: the text is UTF-8 (a byte-order mark in front of it is passed over), and a
    // character without a code page 437 form ends the run naming its line.
    void SetUtf8(bool utf8) { utf8_ = utf8; }
    // The number of the input line that NextLine handed out last (1 for the first).
    std::size_t LineNumber() const { return lineNumber_; }

private:
    // The next line as it stands in the input buffer (valid until the next is taken).
    bool TakeLine(std::string_view& line, bool& hadLineEnd);
    // The taken line, prepared as a body line into line; false when it is skipped (or
    // ends the conversion).
    bool HandleLine(std::string_view taken, std::string& line, bool hadLineEnd);
    // The taken line in code page 437 under /u; without it, a note of whether the
    // text so far reads as UTF-8.
    void DecodeUtf8(std::string_view& line);
    void NoteUtf8(std::string_view line);
    // Once the text is read: the warning that a text in UTF-8 was read without /u.
    void WarnIfUtf8();

    enum class Framing { Undecided, Plain, Framed };

    InputBuffer& input_;
    std::uint8_t spaceChar_;
    std::function<void(const std::string&)> bodyStarts_;
    bool headerPhase_ = true;
    Framing framing_ = Framing::Undecided;
    bool ended_ = false;
    std::string description_;
    std::size_t lineNumber_ = 0;
    bool utf8_ = false;
    std::string decoded_;            // the line taken, in code page 437, under /u
    bool readsAsUtf8_ = true;        // every line so far is UTF-8 (without /u)
    std::size_t firstUtf8Line_ = 0;  // the first line with a character from U+0080 up
    bool byteOrderMark_ = false;
    bool utf8Warned_ = false;
};

}  // namespace converter

#include "converter/document_reader.h"

#include <cstring>

#include "common/macro_file.h"
#include "common/macro_word.h"
#include "common/notation.h"
#include "common/wp_prefix.h"
#include "converter/text_reader.h"
#include "common/char_map.h"

namespace converter {

namespace {

constexpr std::uint8_t kExtendedChar = 0xC0;
constexpr std::uint8_t kTabCode = 0xC1;

bool IsVariableCode(std::uint8_t b) { return b >= 0xD0 && b <= 0xDF; }

bool IsFixedCode(std::uint8_t b) { return b >= 0xC0 && b <= 0xC7; }

// A hard return, a hard page or a hard return that also ends a page: each ends a line.
bool IsLineEnd(std::uint8_t b) { return b == 0x0A || b == 0x0C || b == 0x8C; }

bool StartsWith(const InputBuffer& input, std::string_view text) {
    return input.Unread() >= text.size() && std::memcmp(input.Data(), text.data(), text.size()) == 0;
}

// Passes over the code at the position; false when it runs past the end of the data.
bool SkipCode(InputBuffer& input) {
    std::size_t length = CodeLength(input.Data(), input.Unread());
    if (length == 0) {
        input.Skip(input.Unread());
        return false;
    }
    return input.Skip(length);
}

// The description line of the header: the keyword, spaces, then every byte up to the
// next hard return; the position ends on that return.
std::string ReadDescriptionLine(InputBuffer& input, std::size_t keywordLength) {
    input.Skip(keywordLength);
    std::string description;
    std::size_t lastPiece = 0;
    bool spaces = true;
    for (;;) {
        input.RefillIfUsed();
        if (input.Unread() == 0) break;
        const std::uint8_t* at = input.Data();
        if (at[0] == 0x0A) break;
        if (spaces && at[0] == ' ') {
            input.Advance(1);
            continue;
        }
        spaces = false;
        std::size_t length = 1;
        if (at[0] == kExtendedChar && input.Unread() >= 4 && at[3] == kExtendedChar) length = 4;
        // Another byte from 128 up is a PC character here: it is stored as the
        // WordPerfect character the character map gives for it, since WordPerfect
        // takes a raw byte from 128 up for a function code.
        std::string converted;
        if (length == 1 && at[0] >= 128) converted = quillkit::WpCharMap::PcToWpBytes(at[0]);
        std::string_view piece = converted.empty() ? std::string_view(reinterpret_cast<const char*>(at), length)
                                                   : std::string_view(converted);
        if (description.size() + piece.size() <= kDescriptionTextCapacity + 1) {
            description.append(piece);
            lastPiece = piece.size();
        }
        input.Advance(length);
    }
    if (!description.empty() && description.back() == '~' && lastPiece == 1) {
        description.pop_back();
        lastPiece = 0;
    }
    // The NUL must still fit: a whole character (or 4-byte form) makes room for it.
    if (description.size() > kDescriptionTextCapacity) description.resize(description.size() - (lastPiece ? lastPiece : 1));
    return description;
}

// Passes over everything up to and including the next hard return.
void SkipLine(InputBuffer& input, DocumentWordSink& sink) {
    for (;;) {
        input.RefillIfUsed();
        std::size_t unread = input.Unread();
        if (unread == 0) return;
        const void* lf = std::memchr(input.Data(), 0x0A, unread);
        if (lf != nullptr) {
            input.Advance(static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - input.Data()) + 1);
            sink.LineEnds();
            return;
        }
        input.Skip(unread);
    }
}

// The header lines before the body: File and Description lines, hard returns and
// formatting codes. Returns the description; the position is where the body begins.
std::string ScanHeader(InputBuffer& input, DocumentWordSink& sink) {
    std::string description = quillkit::kDefaultDescription;
    for (;;) {
        input.RefillIfUsed();
        if (input.Unread() == 0) return description;
        std::uint8_t b = input.Data()[0];
        if (b == 0x0A || (b >= 0x80 && b <= 0xBF)) {
            if (IsLineEnd(b)) sink.LineEnds();
            input.Advance(1);
        } else if (b == 'D' && StartsWith(input, "Desc")) {
            description = ReadDescriptionLine(input, 12);
        } else if (b == 'F' && StartsWith(input, "File")) {
            SkipLine(input, sink);
        } else if (b == '{' && StartsWith(input, "{DESCRIPTION}")) {
            description = ReadDescriptionLine(input, 13);
        } else if ((b >= 0xC2 && b <= 0xC7) || IsVariableCode(b) || b == 0xFF) {
            if (!SkipCode(input)) return description;
        } else {
            return description;
        }
    }
}

// Collects the name of a brace token that starts just after a "{" at the position;
// false when the bytes do not make a token. consumed counts the bytes through "}".
bool CollectBraceName(const InputBuffer& input, std::string& name, std::size_t& consumed) {
    const std::uint8_t* data = input.Data();
    std::size_t available = input.Unread();
    std::size_t i = 1;
    name.clear();
    while (i < available) {
        std::uint8_t b = data[i];
        if (b == '}') {
            consumed = i + 1;
            return !name.empty();
        }
        if (b == 0x0A || b == 0x0C || b == 0x8C || b == '{') return false;
        std::size_t length = 1;
        int ch = -1;
        if (b <= 0x09 || (b >= 0x0E && b <= 0x7A) || b == '|' || b == '~' || (b >= 0xC8 && b <= 0xCF) ||
            (b >= 0xE0 && b <= 0xFE)) {
            ch = b;
        } else if (b == 0x0B || b == 0x0D || b == 0xA0) {
            ch = ' ';
        } else if (b >= 0xA9 && b <= 0xAB) {
            ch = '-';
        } else if (b == kExtendedChar) {
            if (available - i < 4) return false;
            std::uint8_t number = data[i + 1], set = data[i + 2];
            ch = (number == 0x20 && set == 6) ? ' ' : quillkit::WpCharMap::WpToPc(set, number);
            length = 4;
        } else if (b == kTabCode) {
            ch = '\t';
            length = 9;
        } else if ((b >= 0xC2 && b <= 0xC7) || IsVariableCode(b) || b == 0xFF) {
            length = CodeLength(data + i, available - i);
            if (length == 0) return false;
        }
        if (ch >= 0) {
            if (name.size() == quillkit::kMaxBraceName) return false;
            name += static_cast<char>(ch);
        }
        // A code that reaches past the bytes at hand does not make a token.
        if (length > available - i) return false;
        i += length;
    }
    return false;
}

// A "{" at the position: a brace token when the bytes make one and its name is known.
bool TryBraceToken(InputBuffer& input, DocumentWordSink& sink) {
    std::string name;
    std::size_t consumed = 0;
    if (!CollectBraceName(input, name, consumed)) return false;
    if (!sink.BraceToken(name)) return false;
    input.Skip(consumed);
    return true;
}

// One element of the body inside a block comment: only brace tokens count.
bool CommentStep(InputBuffer& input, DocumentWordSink& sink) {
    std::uint8_t b = input.Data()[0];
    if (b == '{') {
        if (!TryBraceToken(input, sink)) input.Advance(1);
        return true;
    }
    if (IsFixedCode(b) || IsVariableCode(b) || b == 0xFF) return SkipCode(input);
    if (IsLineEnd(b)) sink.LineEnds();
    input.Advance(1);
    return true;
}

// One element of the body; false when a code runs past the end of the data.
bool BodyStep(InputBuffer& input, DocumentWordSink& sink) {
    const std::uint8_t* at = input.Data();
    std::uint8_t b = at[0];
    if (b == '{') {
        if (!TryBraceToken(input, sink)) {
            sink.Word('{');
            input.Advance(1);
        }
        return true;
    }
    if (b >= 0x20 && b <= 0x7F) {
        if (b == '~') sink.ClearInComment();
        sink.Word(b);
    } else if (IsLineEnd(b)) {
        sink.Word(0x000A);
        sink.LineEnds();
    } else if (b == 0x0B || b == 0x0D || b == 0xA0) {
        sink.Word(0x0020);
    } else if (b >= 0xA9 && b <= 0xAB) {
        sink.Word(0x002D);
    } else if (b >= 0x80 && b <= 0xBF) {
        // Other single-byte function codes mean nothing to a macro.
    } else if (b == kExtendedChar) {
        if (input.Unread() < 4) return SkipCode(input);
        std::uint8_t number = at[1], set = at[2];
        sink.Word(number == 0x20 && set == 6 ? 0x0020 : quillkit::MakeWord(set, number));
        input.Advance(4);
        return true;
    } else if (b == kTabCode) {
        if (input.Unread() < 9) return SkipCode(input);
        sink.Word(0x0009);
        input.Advance(9);
        return true;
    } else if ((b >= 0xC2 && b <= 0xC7) || IsVariableCode(b)) {
        return SkipCode(input);
    } else {
        sink.Word(b);
    }
    input.Advance(1);
    return true;
}

}  // namespace

std::size_t CodeLength(const std::uint8_t* at, std::size_t available) {
    if (available == 0) return 0;
    std::uint8_t b = at[0];
    switch (b) {
        case 0xC0: return 4;
        case 0xC1: return 9;
        case 0xC2: return 11;
        case 0xC3: case 0xC4: return 3;
        case 0xC5: return 5;
        case 0xC6: return 6;
        case 0xC7: return 7;
        default: break;
    }
    if (IsVariableCode(b) || b == 0xFF) {
        if (available < 4) return 0;
        return 4 + static_cast<std::size_t>(quillkit::ReadLe16(at + 2));
    }
    return 1;
}

void ReadDocument(InputBuffer& input, DocumentWordSink& sink) {
    std::string description = ScanHeader(input, sink);
    sink.BodyStarts(description);
    for (;;) {
        input.RefillIfUsed();
        if (input.Unread() == 0) return;
        bool more = sink.InBlockComment() ? CommentStep(input, sink) : BodyStep(input, sink);
        if (!more) return;
    }
}

}  // namespace converter

// The words of a macro body: a 16-bit value whose high byte is a class and whose low
// byte is a value, and the few words and commands that have a fixed role in the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillkit {

enum class WordKind {
    KeyList80,      // class 0x80: a key of the first key list
    Command,        // class 0xFC: a macro command
    PlainChar,      // class 0: a character, layout, or no keystroke
    KeyList81,      // class 0x81
    KeyList82,      // class 0x82
    NumericParam,   // classes 0xFF and 0xFD: the value is a number (a variable)
    CharParam,      // classes 0xFE and 0xFB..0xF8: the value is a character (an Alt key)
    ExtendedChar,   // 0x01..0x7F and every other class: a WordPerfect character set
};

struct MacroWord {
    std::uint16_t word = 0;

    constexpr MacroWord() = default;
    constexpr MacroWord(std::uint16_t w) : word(w) {}
    constexpr std::uint8_t Class() const { return static_cast<std::uint8_t>(word >> 8); }
    constexpr std::uint8_t Value() const { return static_cast<std::uint8_t>(word & 0xFF); }
    constexpr WordKind Kind() const { return KindOfClass(Class()); }

    // Classes are tested in the order 0x80, 0xFC, 0, 0x81, 0x82, 0xF8 and up.
    static constexpr WordKind KindOfClass(std::uint8_t c) {
        if (c == 0x80) return WordKind::KeyList80;
        if (c == 0xFC) return WordKind::Command;
        if (c == 0x00) return WordKind::PlainChar;
        if (c == 0x81) return WordKind::KeyList81;
        if (c == 0x82) return WordKind::KeyList82;
        if (c >= 0xF8) return (c == 0xFF || c == 0xFD) ? WordKind::NumericParam : WordKind::CharParam;
        return WordKind::ExtendedChar;
    }
};

constexpr std::uint16_t MakeWord(std::uint8_t wordClass, std::uint8_t value) {
    return static_cast<std::uint16_t>((wordClass << 8) | value);
}

// Words with a fixed role.
inline constexpr std::uint16_t kNoKeystrokeWord = 0x0000;  // a body ends with one
inline constexpr std::uint16_t kTabWord = 0x0009;          // layout: indentation
inline constexpr std::uint16_t kLineEndWord = 0x000A;      // layout: a line end
inline constexpr std::uint16_t kReturnWord = 0x000D;       // layout: read like a line end
inline constexpr std::uint16_t kSpaceWord = 0x0020;        // a typed space
inline constexpr std::uint16_t kTildeWord = 0x007E;        // ends a command's argument text
inline constexpr std::uint16_t kCommentWord = 0xFC0B;      // the comment runs to the next tilde
inline constexpr std::uint16_t kNulCharWord = 0x0401;      // extended character set 4, number 1
inline constexpr std::uint16_t kTabFixKeyWord = 0x8010;    // a tab right after it is special

inline constexpr std::uint8_t kPlainClass = 0x00;
inline constexpr std::uint8_t kCommandClass = 0xFC;
inline constexpr std::uint8_t kKeyList80Class = 0x80;
inline constexpr std::uint8_t kKeyList81Class = 0x81;
inline constexpr std::uint8_t kKeyList82Class = 0x82;
inline constexpr std::uint8_t kFirstParamClass = 0xF8;   // 0xF8..0xFF but 0xFC

// Keys and commands are indexes into a list of the name table.
constexpr bool IsListKind(WordKind kind) {
    return kind == WordKind::KeyList80 || kind == WordKind::KeyList81 || kind == WordKind::KeyList82 ||
           kind == WordKind::Command;
}
constexpr bool IsParamKind(WordKind kind) { return kind == WordKind::NumericParam || kind == WordKind::CharParam; }

// Whether a key or command word can have a name in a list of listCount entries: its
// value must be below the count, and value 0 of the lists 0x81 and 0x82 never names a key.
constexpr bool IndexHasName(MacroWord w, std::size_t listCount) {
    if (!IsListKind(w.Kind())) return false;
    if ((w.Kind() == WordKind::KeyList81 || w.Kind() == WordKind::KeyList82) && w.Value() == 0) return false;
    return w.Value() < listCount;
}

constexpr bool IsLayoutWord(std::uint16_t w) {
    return w == kTabWord || w == kLineEndWord || w == kReturnWord;
}

// The command values the tools act on (the word is 0xFC00 plus the value).
namespace command {
inline constexpr std::uint8_t kAssign = 1;
inline constexpr std::uint8_t kCall = 4;
inline constexpr std::uint8_t kCase = 7;
inline constexpr std::uint8_t kCaseCall = 8;
inline constexpr std::uint8_t kChain = 9;
inline constexpr std::uint8_t kChar = 10;
inline constexpr std::uint8_t kComment = 11;
inline constexpr std::uint8_t kForVariable = 18;
inline constexpr std::uint8_t kForEach = 19;
inline constexpr std::uint8_t kGo = 20;
inline constexpr std::uint8_t kLabel = 22;
inline constexpr std::uint8_t kLook = 23;
inline constexpr std::uint8_t kNest = 24;
inline constexpr std::uint8_t kShellMacro = 26;
inline constexpr std::uint8_t kText = 40;
inline constexpr std::uint8_t kIfExists = 47;
inline constexpr std::uint8_t kVariable = 52;
inline constexpr std::uint8_t kSystem = 53;
inline constexpr std::uint8_t kMid = 54;
inline constexpr std::uint8_t kLen = 57;
inline constexpr std::uint8_t kShellAssign = 62;
inline constexpr std::uint8_t kShellVariable = 63;
}  // namespace command

constexpr std::uint16_t CommandWord(std::uint8_t value) { return MakeWord(kCommandClass, value); }

// What a command's argument text names, up to the next tilde.
enum class ArgumentRole { None, Variable, SystemVariable, ShellVariable, Label, CaseList, CalledMacro, Comment };
ArgumentRole RoleOfCommand(std::uint8_t value);

// Skips a comment: given the index just after a 0xFC0B word, returns the index just
// after the next tilde, or the end of the body when there is none.
std::size_t SkipComment(const std::vector<std::uint16_t>& body, std::size_t afterComment);

// The same walk over a stream of words: next(word) yields the next word and returns
// false at the end of the body. True when the closing tilde was passed, false when the
// comment ran to the end.
template <typename NextWord>
bool SkipCommentWords(NextWord&& next) {
    std::uint16_t w = 0;
    while (next(w))
        if (w == kTildeWord) return true;
    return false;
}

// The index of the next significant word at or after from: tabs and line ends are
// passed over, and so is each comment up to and including its closing tilde. The end
// of the body when nothing significant is left.
std::size_t SkipLayoutAndComments(const std::vector<std::uint16_t>& body, std::size_t from);
// Whether the next significant word at or after from is a tilde (whole words compared):
// a case list ends where a tilde follows the tilde of a label.
bool TildeFollows(const std::vector<std::uint16_t>& body, std::size_t from);

// The same look-ahead over a stream of words (next(word) yields the next word and
// returns false at the end of the body): tabs and line ends are passed over, and so is
// each comment up to and including its closing tilde. A body that ends before a
// deciding word gives false.
template <typename NextWord>
bool TildeFollowsWords(NextWord&& next) {
    std::uint16_t w = 0;
    while (next(w)) {
        if (IsLayoutWord(w)) continue;
        if (w != kCommentWord) return w == kTildeWord;
        if (!SkipCommentWords(next)) return false;
    }
    return false;
}

// Ends a body the suite writes: a zero word is appended unless the last two bytes
// written are both zero already.
void TerminateBody(std::vector<std::uint16_t>& body);
// The same rule over the last two bytes written (0xFFFF when none were written).
bool NeedsTerminator(std::uint16_t lastTwoBytes, std::uint64_t bytesWritten);

// A parameterised word: the class's base word plus the suffix value (the decimal
// number for 0xFF and 0xFD, the upper-cased character for the character classes).
constexpr std::uint16_t BuildParamWord(std::uint16_t baseWord, unsigned suffixValue) {
    return static_cast<std::uint16_t>(baseWord + suffixValue);
}

// A numeric element (classes 0xFF and 0xFD) of a number 0..255. A larger number would
// run into the class byte and make a different element, so it gives nothing.
std::optional<std::uint16_t> BuildNumericParamWord(std::uint16_t baseWord, unsigned long number);
// A character element (classes 0xFE and 0xFB..0xF8): the code page 437 character
// upper-cased, so {Alt a} and {Alt A} are the same key.
std::uint16_t BuildCharParamWord(std::uint16_t baseWord, std::uint8_t character);

}  // namespace quillkit

// The text notation of a macro body, in both directions. Decoding writes each word of a
// body as text: characters as themselves, layout as spaces and line ends, keys, commands
// and parameterised elements as their names in braces, other WordPerfect characters as
// PC characters or in a numeric form. Encoding turns text tokens and brace tokens back
// into words, with the state that carries from one token to the next (a comment waiting
// for its tilde, the block comments, the tab that follows key 0x8010).
//
// Cutting a text file into lines and tokens is the reader's work; BraceTokenEnd is the
// one rule of what a brace token is, shared by every reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/name_lookup.h"

namespace quillkit {

// The middle dot of the PC code page stands for a typed space unless the user picks
// another character.
inline constexpr std::uint8_t kDefaultSpaceChar = 0xFA;
// A key or command name in braces holds at most 16 characters.
inline constexpr std::size_t kMaxBraceName = 16;

struct NotationSettings {
    // The character that stands for a typed space (the word 0x0020). When it is the
    // ordinary space, spaces in text are typed spaces; otherwise they are layout only.
    std::uint8_t spaceChar = kDefaultSpaceChar;
    // Extended characters that map to PC codes below 32 are written as {\n}.
    bool lowAscii = false;
};

// ---- Decoding ----

// The points in which a listing of a body writes a word otherwise than the converter's
// text. The defaults are the converter's text.
struct DecodeOptions {
    // A line end (0x000A or 0x000D) is CR LF; when off it is no text, and the caller
    // starts a new line of its own.
    bool lineEndText = true;
    // Value 0 of the key lists 0x81 and 0x82 is named like any other value below the
    // list's count (the converter leaves it without a name).
    bool nameFirstKeyOfLists81And82 = false;
    // Parameterised elements (classes 0xF8..0xFF) are written upper-cased, their class
    // name and suffix cut to paramNameCapacity characters.
    bool upperCaseParams = false;
    std::size_t paramNameCapacity = std::string::npos;
};

// The text of one body word. A line end (0x000A or 0x000D) is CR LF, a tab four spaces,
// a typed space the space character, 0x0000 nothing. Keys and commands without a name,
// and parameterised classes whose name is unknown, are "{Unknown}". A WordPerfect
// character without a PC form is "{\\set,number}".
std::string DecodeWord(std::uint16_t word, const NotationSettings& settings, const NameLookup& names);
std::string DecodeWord(std::uint16_t word, const NotationSettings& settings, const NameLookup& names,
                       const DecodeOptions& options);

// What stands between the braces for a key, a command or a parameterised element: the
// list's name of the key or command, or the class name followed by the value (as a
// decimal number for 0xFF and 0xFD, as the character for the other classes). Nothing
// for a word without a name and for a class whose name is unknown; nothing for words
// of the other classes.
std::optional<std::string> BraceName(std::uint16_t word, const NameLookup& names, const DecodeOptions& options = {});

// The numeric form "{\\" + class + "," + value + "}". For a word whose class and value
// are both below 255 (HasNumericForm) it encodes back to the word in every state of the
// encoder (a brace token is never dropped), so a writer can fall back on it when a
// word's usual text would read back as another word. A class or value of 255 has no
// numeric form: such a token goes to the name lookup.
bool HasNumericForm(std::uint16_t word);
std::string NumericWordText(std::uint16_t word);

// ---- Brace tokens ----

// Given a text and the index of a "{" in it: the index of the "}" that closes a brace
// token there, or nothing. The "}" must come within the 17 characters after the "{" (so
// the name is at most 16 characters) with no other "{" before it. "{}" is a brace token
// with an empty name.
std::optional<std::size_t> BraceTokenEnd(std::string_view text, std::size_t open);

// A name split at its last space or hyphen: the prefix keeps the separator (cut to 16
// characters), the suffix is what follows it. Nothing when there is no separator or
// the suffix is longer than three characters.
struct NameSuffixSplit {
    std::string prefix;
    std::string suffix;
};
std::optional<NameSuffixSplit> SplitNameSuffix(std::string_view name);

// ---- Brace names ----

// How a name in braces with a suffix ({VAR 1}, {ALT a}) becomes a word. The converter
// reads the number after Var or Key Macro from a suffix of digits only; the finder takes
// the digits at the end of the suffix and words its refusal in its own way.
struct BraceNameRules {
    bool numberFromTrailingDigits = false;
    const char* numberError = "Error involving Var, Alt, or Key Macro number";
};

// The word of a name: the whole name (its first 16 characters), else its prefix and
// suffix. Nothing when unrecognised. A bad number after Var or Key Macro (rules say
// which), a number above 255, or more than one character after Alt and the like, ends
// the run. Tables of product type 2 name Var and Alt alike: the suffix character says
// which of the two classes is meant.
std::optional<std::uint16_t> LookUpBraceName(std::string_view token, const NameLookup& names,
                                             const BraceNameRules& rules = {});

// "Warning: {" + token + "} not recognized. Treating as text".
std::string UnrecognisedWarning(std::string_view token);

// ---- Encoding ----

// What carries from one token to the next during one run of the encoder.
struct EncoderState {
    bool inComment = false;       // after the comment command, until a "~" is encoded
    bool blockCommentA = false;   // between {(*} and {*)}: text tokens are dropped
    bool blockCommentB = false;   // between {/*} and {*/}: text tokens are dropped
    bool tabFix = false;          // after key 0x8010, until the next text token
    bool operator==(const EncoderState&) const = default;
};

// The encoder of one run. Copies are independent (the name table is shared, not
// copied): a reader that wants to know what a piece of text would give, without
// warnings and without changing its own state, encodes on a copy with warnings off.
//
// Warnings ("Code found in comment...", "Warning: {...} not recognized...") are written
// as lines to the warning stream, standard output unless set otherwise. The two errors
// of a bad suffix end the run through FatalError (a FatalStop a trial encode may catch).
class NotationEncoder {
public:
    explicit NotationEncoder(const NameLookup& names, NotationSettings settings = {});

    // A text token: dropped inside a block comment; otherwise, when the space character
    // is not the ordinary space, runs of k spaces become ceil(k/4) tabs and the space
    // character becomes a typed space; after key 0x8010 a tab among the first two
    // characters becomes a NUL; then every character becomes one word (CR LF together
    // one line-end word).
    void EncodeText(std::string_view text, std::vector<std::uint16_t>& words);
    // A brace token, given without its braces: a block-comment marker, the numeric forms
    // {\\set,number} and {\n}, or a name (with a suffix for Var, Alt and the like). An
    // unrecognised token is warned about and encoded as the text "{" + token + "}".
    void EncodeBrace(std::string_view token, std::vector<std::uint16_t>& words);
    // Cuts a piece of text into brace and text tokens by BraceTokenEnd and encodes them
    // in order. For pieces such as one decoded word or a line already prepared.
    void EncodeTokens(std::string_view text, std::vector<std::uint16_t>& words);

    // The steps of a brace token, for readers whose brace tokens know fewer forms
    // (a document has no numeric forms):
    // "(*", "*)", "/*" and "*/" set and clear the block comments; true when the token
    // was one of them.
    bool ApplyBlockCommentMarker(std::string_view token);
    // The word of a name: the whole name (its first 16 characters), else its prefix and
    // suffix. Nothing when unrecognised. A bad number after Var or Key Macro, or more
    // than one character after Alt and the like, ends the run.
    std::optional<std::uint16_t> LookUpName(std::string_view token) const;
    // Writes a recognised word with its side effects: key 0x8010 sets the tab fix, a code
    // inside a comment is warned about, the comment command starts a comment.
    void WriteRecognised(std::string_view token, std::uint16_t word, std::vector<std::uint16_t>& words);
    // "Warning: {" + token + "} not recognized. Treating as text".
    void WarnUnrecognised(std::string_view token);
    // The word of one character other than the CR of a CR LF (a "~" ends a comment).
    std::uint16_t CharacterWord(char c);

    const EncoderState& State() const { return state_; }
    void SetState(const EncoderState& state) { state_ = state; }
    bool InBlockComment() const { return state_.blockCommentA || state_.blockCommentB; }
    // Whether a text token encoded since the last call held one to three ordinary spaces
    // between two of its characters while spaces are layout: they became a tab, which a
    // writer of "Hello World" does not expect. Asking clears it.
    bool TakeShortSpaceRun() { return std::exchange(shortSpaceRun_, false); }
    const NotationSettings& Settings() const { return settings_; }
    const NameLookup& Names() const { return *names_; }

    // The stream for warnings; nullptr means standard output (StdOut()).
    void SetWarningStream(std::ostream* stream) { warningStream_ = stream; }
    // The line of the input that is being encoded (1 for the first): warnings and
    // errors about a token are followed by a line that names it. 0 names none.
    void SetInputLine(std::size_t line) { inputLine_ = line; }
    void SetWarningsEnabled(bool enabled) { warningsEnabled_ = enabled; }
    // Warnings and errors quote the text's characters in UTF-8 (the text was read as
    // UTF-8 under /u) instead of code page 437.
    void SetQuoteInUtf8(bool utf8) { quoteInUtf8_ = utf8; }
    // Where the first brace token that is not a name stood in the text that
    // EncodeTokens was given last (npos for none): the reader warns about it, warnings
    // enabled or not.
    std::size_t FirstUnrecognised() const { return firstUnrecognised_; }

private:
    // The words of the names looked up so far (a name is at most 16 characters), so a
    // name met again costs no search of the name table. Shared by the copies of one
    // encoder, which look names up in the same table. It starts small, as a short
    // text meets a few names, and doubles while it fills, up to kMaxSlots.
    struct NameCache {
        struct Slot {
            std::uint8_t length = 0xFF;   // empty
            char text[kMaxBraceName] = {};
            bool found = false;
            std::uint16_t word = 0;
            bool Holds(std::string_view name) const;
            void Keep(std::string_view name, std::optional<std::uint16_t> result);
        };
        static constexpr std::size_t kFirstSlots = 64;
        static constexpr std::size_t kMaxSlots = 1024;
        std::vector<Slot> slots = std::vector<Slot>(kFirstSlots);
        std::size_t kept = 0;   // slots that hold a name
        Slot& SlotOf(std::string_view name);
        // A name kept in a slot that was empty: past half full the cache doubles.
        void Filled();
    };

    // One warning line, written in its pieces.
    void Warn(std::string_view before, std::string_view token, std::string_view after);
    // The message with the input line under it, when one is known.
    std::string Placed(const std::string& message) const;

    const NameLookup* names_;
    NotationSettings settings_;
    std::shared_ptr<NameCache> cache_;
    EncoderState state_;
    bool shortSpaceRun_ = false;
    std::ostream* warningStream_ = nullptr;
    bool warningsEnabled_ = true;
    bool quoteInUtf8_ = false;
    std::size_t inputLine_ = 0;
    std::size_t unrecognised_ = 0;   // brace tokens not recognised, counted
    std::size_t firstUnrecognised_ = std::string_view::npos;
};

}  // namespace quillkit

// The reader of a macro body's names, word by word. A command makes a request of the
// text that follows it: the text is collected up to the next tilde, and that tilde
// decides where it is recorded (a variable, a label, a macro file). A case command opens
// a list of an expression, pairs of a value and a label, and a closing extra tilde; the
// labels are recorded and the list ends where a tilde follows the tilde of a label.
//
// The scanner knows no file and writes no text: it is fed each word with its text in
// the listing and hands what it recognises to a recorder, so it can be driven by
// tables of word sequences.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/name_lookup.h"
#include "common/notation.h"
#include "xref/cross_reference.h"

namespace xref {

// How the listing writes a word where it differs from the converter's text: a line end
// starts a new numbered line, value 0 of the key lists 0x81 and 0x82 is named, and
// parameterised elements are upper-cased and cut to the 20 characters of a recorded name.
inline constexpr quillkit::DecodeOptions kListingDecoding{
    .lineEndText = false,
    .nameFirstKeyOfLists81And82 = true,
    .upperCaseParams = true,
    .paramNameCapacity = kRecordedNameCapacity,
};

// The name a key or command without a name is listed and recorded by.
inline constexpr const char* kUnknownName = "Unknown";

// Answers, for the word being fed, whether the next significant word after it is a
// tilde: tabs and line ends are passed over and so is every comment with its closing
// tilde; the end of the body answers no.
class LookAhead {
public:
    virtual ~LookAhead() = default;
    virtual bool TildeFollows() = 0;
};

// Where the scanner's names go, as collected (the recorder upper-cases and cuts them),
// with whether a comment was open when they were met: the text a request asked for, in
// its section, and the name of a key, command or parameterised element (always for the
// commands and keys), given with its word so that a recorder may keep what it found.
class ReferenceRecorder {
public:
    virtual ~ReferenceRecorder() = default;
    virtual void Record(Section section, std::string_view name, bool inComment) = 0;
    virtual void RecordKey(std::uint16_t word, std::string_view name, bool inComment) = 0;
};

// The name by which the listing records a word: a key or command by its name, or
// "Unknown" when it has none; a parameterised element by its class name and value,
// nothing when the class has no name; nothing for characters and layout.
std::optional<std::string> RecordedName(std::uint16_t word, const quillkit::NameLookup& names);

// The text collected for a name, cut at 20 characters. It has room for a whole block
// of kShortText bytes after its last character, so that a short text is added with
// one copy of fixed size.
class PendingName {
public:
    std::string_view View() const { return std::string_view(text_, size_); }
    bool IsEmpty() const { return size_ == 0; }
    void Clear() { size_ = 0; }
    void Append(std::string_view text) {
        std::size_t part = std::min(text.size(), kRecordedNameCapacity - size_);
        if (part == 0) return;
        std::memcpy(text_ + size_, text.data(), part);
        size_ += part;
    }
    // The first `length` characters of a block of kShortText bytes (length at most
    // kShortText), as far as there is room.
    void AppendBlock(const char* block, std::size_t length) {
        std::memcpy(text_ + size_, block, kShortText);
        size_ += std::min(length, kRecordedNameCapacity - size_);
    }

    // Characters given as their words (each a character below 128), as far as there is
    // room; `readable` words may be read from `words` on (at least count).
    void AppendChars(const std::uint16_t* words, std::size_t count, std::size_t readable) {
        const std::size_t part = std::min(count, kRecordedNameCapacity - size_);
#if defined(__SSE2__)
        // Sixteen at a time, narrowed to bytes: room for a block of kShortText follows
        // the last character, and a second block is needed only while at most
        // kRecordedNameCapacity - kShortText characters are there.
        static_assert(kShortText == 16 && kRecordedNameCapacity <= 2 * kShortText);
        if (readable >= 2 * kShortText) {
            const auto* at = reinterpret_cast<const __m128i*>(words);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(text_ + size_),
                             _mm_packus_epi16(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)));
            if (part > kShortText)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(text_ + size_ + kShortText),
                                 _mm_packus_epi16(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)));
            size_ += part;
            return;
        }
#endif
        (void)readable;
        for (std::size_t k = 0; k < part; ++k) text_[size_ + k] = static_cast<char>(words[k]);
        size_ += part;
    }

private:
    char text_[kRecordedNameCapacity + kShortText] = {};
    std::size_t size_ = 0;
};

// What the scanner carries from one word to the next.
struct ScanState {
    bool globalPending = false;
    bool systemPending = false;
    bool shellPending = false;
    bool labelPending = false;
    bool macroFilePending = false;
    bool inComment = false;
    bool caseMode = false;
    // The tildes met since the case command, counted from 1 (read while caseMode is on).
    std::uint64_t caseStep = 0;
    // The text collected since the last command, key or tilde: at most 20 characters.
    PendingName pendingName;
};

class ReferenceScanner {
public:
    explicit ReferenceScanner(ReferenceRecorder& recorder);

    // One word of the body with its text in the listing (what a character adds to the
    // pending name) and its RecordedName (nullptr for none). The look-ahead is asked
    // only at the tilde that ends a label.
    void Feed(std::uint16_t word, std::string_view text, const std::string* name, LookAhead& ahead);
    // The same for a character that only adds its text to the pending name (one that
    // is neither layout, a line end, a typed space nor the tilde), its text given as a
    // block of kShortText bytes of which the first nameLength count. A typed space or a
    // tab, which add nothing, may come this way with a nameLength of 0.
    void Join(const char* block, std::size_t nameLength) { state_.pendingName.AppendBlock(block, nameLength); }
    // A run of such characters below 128, given as their words, at once (`readable`
    // words may be read from `words` on).
    void JoinChars(const std::uint16_t* words, std::size_t count, std::size_t readable) {
        state_.pendingName.AppendChars(words, count, readable);
    }

    const ScanState& State() const { return state_; }

private:
    void RecordPending(Section section);
    void CommandEffects(std::uint8_t code);
    void Tilde(LookAhead& ahead);
    void CaseStep(LookAhead& ahead);

    ReferenceRecorder& recorder_;
    ScanState state_;
};

}  // namespace xref

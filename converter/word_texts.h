// The text of every body word for the settings of one run: each word is decoded once,
// the first time it is met, and what the text writer needs to know about it is kept
// beside its text: whether it reads back alone, whether it takes the numeric form
// wherever it stands, and whether its neighbours can change what it reads back as.
// The writer then spends a look-up and a copy per word.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/name_lookup.h"
#include "common/notation.h"

namespace converter {

class WordTexts {
public:
    enum Flag : std::uint16_t {
        kNumeric = 1 << 0,        // written as {\\class,value} wherever it stands
        kUnreadable = 1 << 1,     // no form reads back: written as decoded, with a warning
        kContext = 1 << 2,        // what it reads back as depends on its neighbours
        kLineEnd = 1 << 3,        // ends the line with CR LF
        kBreakAfter = 1 << 4,     // 0x000D: numeric, and the line is broken after it
        kTab = 1 << 5,            // four spaces of layout
        kTypedSpace = 1 << 6,     // the ordinary space standing for a typed space (/s)
        kCommentToken = 1 << 7,   // "{;}", before which the reader turns spaces into tabs under /s
    };

    // Texts of at most kShort characters are also kept in kShort bytes of their own,
    // so that a line copies them in moves of one fixed size.
    static constexpr std::size_t kShort = 16;

    struct Entry {
        std::string text;      // the text as written wherever the word stands
        std::string numeric;   // {\\class,value}, or empty when the word has none
        std::uint16_t flags = 0;
        char shortText[kShort] = {};
        char shortNumeric[kShort] = {};
        // The text, in its kShort bytes when it fits (IsShort).
        std::string_view Text() const { return View(text, shortText); }
        std::string_view Numeric() const { return View(numeric, shortNumeric); }
        static bool IsShort(std::string_view text) { return text.size() <= kShort; }

    private:
        static std::string_view View(const std::string& s, const char* shortCopy) {
            return IsShort(s) ? std::string_view(shortCopy, s.size()) : std::string_view(s);
        }
    };

    // What the writer needs of most words, in one small place: the text when it is
    // short, and whether the word goes on a line as it stands (not numeric, readable,
    // no line end).
    struct Plain {
        char text[kShort] = {};
        std::uint8_t length = 0;
        bool asItStands = false;
        bool known = false;
        std::uint16_t flags = 0;
    };

    WordTexts(const quillkit::NameLookup& names, const quillkit::NotationSettings& settings);

    const Plain& PlainOf(std::uint16_t word) {
        std::unique_ptr<Plain[]>& block = plain_[word >> 8];
        if (block) {
            const Plain& plain = block[word & 0xFF];
            if (plain.known) return plain;
        }
        Of(word);
        return plain_[word >> 8][word & 0xFF];
    }

    // The same for a word met before; nullptr for one not yet met.
    const Plain* KnownPlainOf(std::uint16_t word) const {
        const Plain* block = plain_[word >> 8].get();
        if (block == nullptr || !block[word & 0xFF].known) return nullptr;
        return &block[word & 0xFF];
    }

    const Entry& Of(std::uint16_t word) {
        std::unique_ptr<Entry*[]>& block = blocks_[word >> 8];
        if (!block) block = std::make_unique<Entry*[]>(256);
        Entry*& entry = block[word & 0xFF];
        if (entry == nullptr) entry = &Build(word);
        return *entry;
    }

    // The encoder that has read nothing (warnings off); a copy shares its cache of names.
    const quillkit::NotationEncoder& Pristine() const { return pristine_; }

private:
    // A new entry for the word, in the next free place of the chunks.
    Entry& Build(std::uint16_t word);
    // Whether a text reads back as this one word alone, on a fresh encoder.
    bool ReadsBackAlone(std::uint16_t word, std::string_view text) const;

    const quillkit::NameLookup& names_;
    quillkit::NotationSettings settings_;
    // An encoder that has read nothing, warnings off: each trial reads on a copy of it,
    // and the copies share its cache of names looked up.
    quillkit::NotationEncoder pristine_;
    // The entries of the words met, in chunks that never move (a reference to an entry
    // stays good while others are made): a run meets a few hundred words at most, of a
    // few classes, so whole classes of entries would be mostly made and cleared for
    // nothing.
    static constexpr std::size_t kChunkEntries = 64;
    std::vector<std::unique_ptr<Entry[]>> chunks_;
    std::size_t chunkUsed_ = kChunkEntries;
    std::array<std::unique_ptr<Entry*[]>, 256> blocks_;   // by class, made when first used
    std::array<std::unique_ptr<Plain[]>, 256> plain_;     // likewise
};

// A line end word: 0x000A, and 0x000D, which the reader would read as 0x000A.
bool IsLineEndWord(std::uint16_t word);

// A text that is one whole brace token, "{" to the "}" that closes it: nothing before
// or after it can join it into another token.
bool IsWholeBraceToken(std::string_view text);

}  // namespace converter

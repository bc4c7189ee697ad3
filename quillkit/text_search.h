// The search of `quillkit find`: a pattern compiled once for a run, and one macro
// searched in its text form, line by line, the lines numbered as the converter's text.
//
// What is searched is the macro's own words, each as the text form writes it (a key or
// command as its name in braces, a character as itself), with a typed space as a blank
// and a tab as a tab character; only a line end of the macro ends a line, so a match is
// found across the breaks that the text form makes in a long line, and is reported at
// the line of the text where it begins. The description is searched on its own line.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/name_lookup.h"
#include "quillkit/macro_source.h"

namespace re2 {
class RE2;
}

namespace quillkit_cli {

struct FindOptions {
    bool regex = false;         // an RE2 expression; else fixed text
    bool ignoreCase = false;
    bool description = true;    // look in the description
    bool body = true;           // look in the body
};

// The text form's first body line: "File", "Description" and an empty line come first.
inline constexpr std::size_t kFirstBodyLine = 4;
inline constexpr std::size_t kDescriptionLine = 2;

// A pattern as given on the command line (UTF-8), made into one RE2 expression. Names in
// braces that the table knows ({Home}, {assign}, {VAR 1}) become the text the text form
// writes for their words, so they are found whatever their letter case; the middle dot
// that stands for a typed space matches a typed space, as a blank does. In fixed text
// a brace name the table lacks is searched as written, with a warning.
class FindPattern {
public:
    // A bad expression or a bad suffix after Var, Alt and the like ends the run
    // (FatalStop); warnings are added to the list.
    FindPattern(std::string_view pattern, const FindOptions& options, const quillkit::NameLookup& names,
                std::vector<std::string>& warnings);
    ~FindPattern();
    FindPattern(FindPattern&&) noexcept;

    const re2::RE2& Expression() const { return *re_; }
    // The expression's text (for tests and messages).
    const std::string& ExpressionText() const { return text_; }

private:
    std::unique_ptr<re2::RE2> re_;
    std::string text_;
};

// The text of each word for the search and for printing, decoded once per word. One
// per thread: it is filled as words are met.
class SearchTexts {
public:
    explicit SearchTexts(const quillkit::NameLookup& names);
    ~SearchTexts();
    // The word as searched: a typed space " ", a tab "\t", a line end "\n".
    std::string_view Search(std::uint16_t word) { return Entry(word).search; }
    // The word as printed (UTF-8): the text form's own, a line end as nothing.
    std::string_view Print(std::uint16_t word) { return Entry(word).print; }
    const quillkit::NameLookup& Names() const { return names_; }
    // The body text of the macro being searched, kept from one macro to the next.
    std::string& Body() { return body_; }

    // The search text of a word as kShort bytes to copy whole, of which `length` count;
    // a length above kShort for a word not yet decoded or whose text is longer.
    static constexpr std::size_t kShort = 16;
    struct Short {
        char text[kShort];
        std::uint8_t length;
    };
    const Short& ShortOf(std::uint16_t word) const { return shortBlocks_[word >> 8][word & 0xFF]; }

private:
    struct Texts {
        bool decoded = false;
        std::string search;
        std::string print;
    };
    Texts& Entry(std::uint16_t word) {
        std::unique_ptr<Texts[]>& block = blocks_[word >> 8];
        if (block && block[word & 0xFF].decoded) return block[word & 0xFF];
        return Decode(word);
    }
    Texts& Decode(std::uint16_t word);

    const quillkit::NameLookup& names_;
    std::unique_ptr<Texts[]> blocks_[256];
    std::string body_;
    // By class, each pointing to a block of undecoded words until a word of it is decoded.
    const Short* shortBlocks_[256];
    std::unique_ptr<Short[]> shortOwned_[256];
};

// The search text of every word a table can give, worked out once for a run: what the
// body text of FindInMacro holds for each word (a typed space " ", a tab "\t", a line
// end "\n", the word that ends a body nothing).
class AllWordTexts {
public:
    // Worked out on this many threads at once. When *stop turns true the work is given
    // up and the constructor throws Abandoned: nobody needs the texts any more.
    struct Abandoned {};
    AllWordTexts(const quillkit::NameLookup& names, unsigned threads, const std::atomic<bool>* stop = nullptr);
    std::string_view operator[](std::uint16_t word) const {
        return std::string_view(bytes_).substr(starts_[word], starts_[word + 1u] - starts_[word]);
    }
    // The words without text, in order.
    const std::vector<std::uint16_t>& Silent() const { return silent_; }
    // The bytes of a word's text as a set of 64 (a byte b as bit b % 64): two texts
    // whose sets do not meet share no byte.
    static std::uint64_t ByteSet(std::string_view text) {
        std::uint64_t set = 0;
        for (unsigned char c : text) set |= std::uint64_t{1} << (c % 64);
        return set;
    }
    std::uint64_t ByteSetOf(std::uint16_t word) const { return byteSets_[word]; }

private:
    friend class SharedPrefilter;
    // The texts of the 256 words of one class (high byte).
    struct ClassTexts {
        std::string bytes;
        std::uint32_t starts[257];
        std::uint64_t sets[256];
    };
    static void MakeClass(const quillkit::NameLookup& names, std::uint32_t c, ClassTexts& part,
                          const std::atomic<bool>* stop = nullptr);
    // The classes' texts joined in order.
    explicit AllWordTexts(const ClassTexts* parts);
    void Join(const ClassTexts* parts);

    std::string bytes_;
    std::vector<std::uint32_t> starts_;   // 65,537 offsets into bytes_
    std::vector<std::uint64_t> byteSets_;
    std::vector<std::uint16_t> silent_;
};

// A run of words that the body of every macro in which a fixed pattern can match holds
// one after the other, so that a macro without it is passed over before its body is
// decoded. The body text is the words' texts one after another: a run is only taken
// for a stretch of the pattern that every match must spell with the same words, one
// word for each piece of it (no other word's text can stand over any part of that
// stretch, and each piece is the whole text of exactly one word). A word with no text
// vanishes from the body text, so a body that holds such a word between two others is
// searched in full when the run is longer than one word.
//
// None (Usable() false) for an expression, for -i, and when no piece of the pattern is
// sure; the longest sure stretch is taken.
struct WordPlacement;

class BodyPrefilter {
public:
    BodyPrefilter(const FindPattern& pattern, const FindOptions& options, const AllWordTexts& texts);
    // From where every word's text can stand over the pattern's text.
    BodyPrefilter(const std::string& pattern, const AllWordTexts& texts, const std::vector<WordPlacement>& placements);
    // Fixed text in its own letter case only: an expression, or a text in any case, has
    // no one run of words that every match holds.
    static bool Applies(const FindOptions& options) { return !options.regex && !options.ignoreCase; }
    bool Usable() const { return !run_.empty(); }
    const std::vector<std::uint16_t>& Run() const { return run_; }
    // False only when no match of the pattern can stand in a body of these words.
    bool MayMatch(const std::vector<std::uint16_t>& words) const;

private:
    std::vector<std::uint16_t> run_;
    std::vector<std::uint16_t> silent_;   // the words without text
};

// The prefilter of a run made by the search threads themselves between files, a piece
// at a time, rather than on threads of its own that would stand in the search's way:
// the texts of the words one class at a time, then where each class's texts can stand
// over the pattern, then the run. Nothing is made for a search it does not apply to.
class SharedPrefilter {
public:
    SharedPrefilter(const FindPattern& pattern, const FindOptions& options, const quillkit::NameLookup& names);
    ~SharedPrefilter();
    SharedPrefilter(const SharedPrefilter&) = delete;
    SharedPrefilter& operator=(const SharedPrefilter&) = delete;
    // Does pieces of the work as long as any is left to take.
    void Help();
    // The prefilter once it is made; nullptr before, and when none can be made.
    const BodyPrefilter* Ready() const { return ready_.load(std::memory_order_acquire); }
    // True once nothing is left to do (made, or none to be made).
    bool Finished() const { return finished_.load(std::memory_order_acquire); }

private:
    struct Work;
    std::unique_ptr<Work> work_;
    std::atomic<const BodyPrefilter*> ready_{nullptr};
    std::atomic<bool> finished_{false};
};

// One line with a match: its number in the text form, its text in UTF-8 (a body line
// whole, as the macro's words give it, however the text form breaks it; the
// description line with its label) and the byte ranges of that text that matched.
struct FoundLine {
    std::size_t line = 0;
    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> spans;   // begin, end
};

// Searches one macro. With firstOnly the search ends at the first line found (enough
// for a list of names). With a usable prefilter a body without its run is not decoded.
// Without withLines a body line found is only counted: its entry has no number, text
// or ranges (enough for a list of names or a count).
std::vector<FoundLine> FindInMacro(const MacroSource& macro, const FindPattern& pattern, const FindOptions& options,
                                   SearchTexts& texts, bool firstOnly = false,
                                   const BodyPrefilter* prefilter = nullptr, bool withLines = true);

// The line of the text form on which each body word stands, as the converter writes
// the text: entry k is the number of words on body lines 1..k+1 together.
std::vector<std::size_t> TextLineEnds(const MacroSource& macro, const quillkit::NameLookup& names);

}  // namespace quillkit_cli

// The numbered listing of a macro body: every word in the text notation (as the listing
// writes it), a new numbered line at every line end, each line's number right-aligned in
// six columns before ": ". While it lists, it fills the cross-reference.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/macro_file.h"
#include "common/macro_word.h"
#include "common/name_lookup.h"
#include "common/notation.h"
#include "xref/cross_reference.h"
#include "xref/reference_scanner.h"
#include "xref/report_writer.h"

namespace xref {

// A look-ahead over words handed to the lister in blocks: before a word that may ask
// it, the lister says where the words after that word begin in the block.
class BlockLookAhead : public LookAhead {
public:
    void SetNext(std::size_t at) { next_ = at; }

protected:
    std::size_t next_ = 0;
};

// Lists a body block by block. Each distinct word is decoded once, the first time it
// is met: its text, its recorded name and, once recorded, its entry in the commands
// and keys. Words that only add text (typed characters, spaces, tabs, extended
// characters) are kept beside that with a short copy of their text (at most
// kShortText bytes) and cost a look-up and two copies of fixed size: one into the
// line, one into the name being collected.
class BodyLister : private ReferenceRecorder {
    struct ShortWord;

public:
    BodyLister(const quillkit::NameLookup& names, const quillkit::NotationSettings& settings, ReportWriter& report,
               CrossReference& references);

    // The words of one block; the look-ahead reads on from the block's words.
    void Words(const std::uint16_t* words, std::size_t count, BlockLookAhead& ahead) {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint16_t word = words[i];
            const ShortWord& s = shortWords_[word >> 8][word & 0xFF];
            if (s.textOnly && lineOpen_) {
                report_.ShortText(s.text, s.length);
                scanner_.Join(s.text, s.nameLength);
                continue;
            }
            ahead.SetNext(i + 1);
            OtherWord(word, ahead);
        }
    }
    // Writes the last line when it holds any text (a body that ends with a line end
    // has no empty last line).
    void Finish();

private:
    // What the short way needs of a word, read for every word listed.
    struct alignas(32) ShortWord {
        char text[kShortText] = {};   // the word's text, when it is a short one
        std::uint8_t length = 0;      // of the text: 1 to kShortText, 0 when not held
        std::uint8_t nameLength = 0;  // what of it joins a name: all of it, or nothing
        bool textOnly = false;        // the word takes the short way (false until decoded)
    };
    struct ListedWord {
        bool decoded = false;
        std::string text;
        std::optional<std::string> name;
        RefEntry* entry = nullptr;
    };
    ListedWord& Listed(std::uint16_t word) {
        const std::unique_ptr<ListedWord[]>& block = listed_[word >> 8];
        if (block && block[word & 0xFF].decoded) return block[word & 0xFF];
        return Decoded(word);
    }
    // The word's entry, decoded when it is met for the first time.
    ListedWord& Decoded(std::uint16_t word);
    void MakeShort(std::uint16_t word, const std::string& text);

    void Record(Section section, std::string_view name, bool inComment) override;
    void RecordKey(std::uint16_t word, std::string_view name, bool inComment) override;
    void OtherWord(std::uint16_t word, LookAhead& ahead);
    void OpenLine();
    void AddText(std::string_view text);
    void EndLine();

    // The block that every class points to until a word of it with a short text is
    // decoded: no word in it takes the short way.
    static const ShortWord kUndecodedWords[256];

    // By class, then by value.
    std::array<const ShortWord*, 256> shortWords_;
    std::array<std::unique_ptr<ShortWord[]>, 256> shortBlocks_;
    std::array<std::unique_ptr<ListedWord[]>, 256> listed_;   // by class, made when first met
    const quillkit::NameLookup& names_;
    quillkit::NotationSettings settings_;
    ReportWriter& report_;
    CrossReference& references_;
    ReferenceScanner scanner_;
    ListedWord* fed_ = nullptr;   // the word the scanner is being fed, while it is
    std::uint16_t fedWord_ = 0;
    std::uint64_t line_ = 1;   // the line being listed, from 1; it never wraps
    bool lineOpen_ = false;   // the current line's number has been written
};

// The case look-ahead over a body held in memory: the words after index `at`.
class WordsLookAhead : public BlockLookAhead {
public:
    explicit WordsLookAhead(const std::vector<std::uint16_t>& words) : words_(words) {}
    bool TildeFollows() override { return quillkit::TildeFollows(words_, next_); }

private:
    const std::vector<std::uint16_t>& words_;
};

// Lists a body held in memory (tests, and a check of the streamed listing).
void ListWords(const std::vector<std::uint16_t>& words, const quillkit::NameLookup& names,
               const quillkit::NotationSettings& settings, ReportWriter& report, CrossReference& references);

// The chunks in which Pelloc reads a body: larger than the converter's, still a small
// fixed amount of memory.
inline constexpr std::size_t kListingChunkBytes = 65536;

// Lists a whole body as the reader gives it, in its chunks: memory stays the same
// whatever the body's length, and the case look-ahead reads on across chunks.
void ListBody(quillkit::MacroBodyReader& body, const quillkit::NameLookup& names,
              const quillkit::NotationSettings& settings, ReportWriter& report, CrossReference& references);

}  // namespace xref

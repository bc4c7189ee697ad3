// The numbered listing of a macro body: every word in the text notation (as the listing
// writes it), a new numbered line at every line end, each line's number right-aligned in
// six columns before ": ". While it lists, it fills the cross-reference.
#pragma once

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

// Lists a body word by word. Each distinct word is decoded once: its text, its
// recorded name and, once recorded, its entry in the commands and keys.
class BodyLister : private ReferenceRecorder {
public:
    BodyLister(const quillkit::NameLookup& names, const quillkit::NotationSettings& settings, ReportWriter& report,
               CrossReference& references);

    void Word(std::uint16_t word, LookAhead& ahead) {
        // Most words are typed characters, whose text is the character itself (as the
        // decoder writes it) and which join the name being collected: the short way.
        if (word > ' ' && word < '~') {
            if (!lineOpen_) OpenLine();
            report_.Char(static_cast<char>(word));
            scanner_.Character(static_cast<char>(word));
            return;
        }
        // A typed space is listed as the space character and is no part of a name.
        if (word == quillkit::kSpaceWord) {
            if (!lineOpen_) OpenLine();
            report_.Char(static_cast<char>(settings_.spaceChar));
            return;
        }
        OtherWord(word, ahead);
    }
    // Writes the last line when it holds any text (a body that ends with a line end
    // has no empty last line).
    void Finish();

private:
    struct ListedWord {
        std::string text;
        std::optional<std::string> name;
        RefEntry* entry = nullptr;
    };
    ListedWord& Listed(std::uint16_t word);

    void Record(Section section, std::string_view name, bool inComment) override;
    void RecordKey(std::uint16_t word, std::string_view name, bool inComment) override;
    void OtherWord(std::uint16_t word, LookAhead& ahead);
    void OpenLine();
    void AddText(std::string_view text);
    void EndLine();

    std::vector<std::unique_ptr<ListedWord>> listed_;   // by word, made when first met
    const quillkit::NameLookup& names_;
    quillkit::NotationSettings settings_;
    ReportWriter& report_;
    CrossReference& references_;
    ReferenceScanner scanner_;
    std::uint64_t line_ = 1;   // the line being listed, from 1; it never wraps
    bool lineOpen_ = false;   // the current line's number has been written
};

// The case look-ahead over a body held in memory: the words after index `at`.
class WordsLookAhead : public LookAhead {
public:
    explicit WordsLookAhead(const std::vector<std::uint16_t>& words) : words_(words) {}
    void SetNext(std::size_t at) { next_ = at; }
    bool TildeFollows() override { return quillkit::TildeFollows(words_, next_); }

private:
    const std::vector<std::uint16_t>& words_;
    std::size_t next_ = 0;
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

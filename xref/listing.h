// The numbered listing of a macro body: every word in the text notation (as the listing
// writes it), a new numbered line at every line end, each line's number right-aligned in
// six columns before ": ". While it lists, it fills the cross-reference.
#pragma once

#include <cstdint>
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

class BodyLister : private ReferenceRecorder {
public:
    BodyLister(const quillkit::NameLookup& names, const quillkit::NotationSettings& settings, ReportWriter& report,
               CrossReference& references);

    void Word(std::uint16_t word, LookAhead& ahead);
    // Writes the last line when it holds any text (a body that ends with a line end
    // has no empty last line).
    void Finish();

    // The number of the line being listed, from 1; it never wraps.
    std::uint64_t LineCounter() const { return line_; }
    const ScanState& State() const { return scanner_.State(); }

private:
    void Record(Section section, std::string_view name, bool inComment) override;
    void AddText(std::string_view text);
    void EndLine();

    const quillkit::NameLookup& names_;
    quillkit::NotationSettings settings_;
    ReportWriter& report_;
    CrossReference& references_;
    ReferenceScanner scanner_;
    std::uint64_t line_ = 1;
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

// Lists a whole body as the reader gives it, in its chunks: memory stays the same
// whatever the body's length, and the case look-ahead reads on across chunks.
void ListBody(quillkit::MacroBodyReader& body, const quillkit::NameLookup& names,
              const quillkit::NotationSettings& settings, ReportWriter& report, CrossReference& references);

}  // namespace xref

#include "xref/listing.h"

namespace xref {

using namespace quillkit;

namespace {

constexpr std::size_t kLineNumberWidth = 6;

// The case look-ahead over the words the reader has not yet given out.
class ReaderLookAhead : public LookAhead {
public:
    explicit ReaderLookAhead(MacroBodyReader& body) : body_(body) {}
    bool TildeFollows() override {
        MacroBodyReader::Ahead ahead(body_);
        return TildeFollowsWords([&ahead](std::uint16_t& word) { return ahead.Next(word); });
    }

private:
    MacroBodyReader& body_;
};

}  // namespace

BodyLister::BodyLister(const NameLookup& names, const NotationSettings& settings, ReportWriter& report,
                       CrossReference& references)
    : names_(names), settings_(settings), report_(report), references_(references), scanner_(names, *this) {}

void BodyLister::Record(Section section, std::string_view name, bool inComment) {
    references_.AddReference(section, name, line_, inComment);
}

void BodyLister::AddText(std::string_view text) {
    if (text.empty()) return;
    if (!lineOpen_) {
        report_.Number(line_, kLineNumberWidth);
        report_.Text(": ");
        lineOpen_ = true;
    }
    report_.Text(text);
}

void BodyLister::EndLine() {
    if (!lineOpen_) {
        report_.Number(line_, kLineNumberWidth);
        report_.Text(": ");
    }
    report_.EndLine();
    lineOpen_ = false;
    ++line_;
}

void BodyLister::Word(std::uint16_t word, LookAhead& ahead) {
    if (word == kLineEndWord || word == kReturnWord) {
        EndLine();
        return;
    }
    std::string text = DecodeWord(word, settings_, names_, kListingDecoding);
    AddText(text);
    scanner_.Feed(word, text, ahead);
}

void BodyLister::Finish() {
    if (lineOpen_) report_.EndLine();
    lineOpen_ = false;
}

void ListWords(const std::vector<std::uint16_t>& words, const NameLookup& names, const NotationSettings& settings,
               ReportWriter& report, CrossReference& references) {
    BodyLister lister(names, settings, report, references);
    WordsLookAhead ahead(words);
    for (std::size_t i = 0; i < words.size(); ++i) {
        ahead.SetNext(i + 1);
        lister.Word(words[i], ahead);
    }
    lister.Finish();
}

void ListBody(MacroBodyReader& body, const NameLookup& names, const NotationSettings& settings, ReportWriter& report,
              CrossReference& references) {
    BodyLister lister(names, settings, report, references);
    ReaderLookAhead ahead(body);
    std::uint16_t word = 0;
    while (body.Next(word)) lister.Word(word, ahead);
    lister.Finish();
}

}  // namespace xref

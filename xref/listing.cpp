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
    : listed_(0x10000), names_(names), settings_(settings), report_(report), references_(references),
      scanner_(*this) {}

BodyLister::ListedWord& BodyLister::Listed(std::uint16_t word) {
    std::unique_ptr<ListedWord>& slot = listed_[word];
    if (!slot) {
        slot = std::make_unique<ListedWord>();
        slot->text = DecodeWord(word, settings_, names_, kListingDecoding);
        slot->name = RecordedName(word, names_);
    }
    return *slot;
}

void BodyLister::Record(Section section, std::string_view name, bool inComment) {
    references_.AddReference(section, name, line_, inComment);
}

void BodyLister::RecordKey(std::uint16_t word, std::string_view name, bool inComment) {
    ListedWord& listed = Listed(word);
    if (listed.entry == nullptr) listed.entry = &references_.EntryFor(Section::CommandsAndKeys, name);
    references_.AddLine(Section::CommandsAndKeys, *listed.entry, line_, inComment);
}

void BodyLister::OpenLine() {
    report_.Number(line_, kLineNumberWidth);
    report_.Text(": ");
    lineOpen_ = true;
}

void BodyLister::AddText(std::string_view text) {
    if (text.empty()) return;
    if (!lineOpen_) OpenLine();
    report_.Text(text);
}

void BodyLister::EndLine() {
    if (!lineOpen_) OpenLine();
    report_.EndLine();
    lineOpen_ = false;
    ++line_;
}

void BodyLister::OtherWord(std::uint16_t word, LookAhead& ahead) {
    if (word == kLineEndWord || word == kReturnWord) {
        EndLine();
        return;
    }
    const ListedWord& listed = Listed(word);
    AddText(listed.text);
    scanner_.Feed(word, listed.text, listed.name ? &*listed.name : nullptr, ahead);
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

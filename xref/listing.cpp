/*
 * Writes a macro body as numbered lines and records its names on the way. Each word value is
 * decoded once and kept; its text goes to the report, and then either joins the name being
 * collected or is fed to the scanner, which calls back Record and RecordKey with what it finds.
 * Those calls take the line from line_, which EndLine moves on. ListWords and ListBody each drive
 * one lister over a whole body and call Finish last.
 */
#include "xref/listing.h"

#include <cstring>

namespace xref {

using namespace quillkit;

namespace {

constexpr std::size_t kLineNumberWidth = 6;

// The case look-ahead over the words the reader has not yet given out: those after
// the word being listed in the reader's chunk, then the chunks after it.
class ReaderLookAhead : public BlockLookAhead {
public:
    explicit ReaderLookAhead(MacroBodyReader& body) : body_(body) {}
    bool TildeFollows() override {
        // Each question starts a new look-ahead at next_, so nothing carries over from the one
        // before.
        MacroBodyReader::Ahead ahead(body_, next_);
        return TildeFollowsWords([&ahead](std::uint16_t& word) { return ahead.Next(word); });
    }

private:
    MacroBodyReader& body_;
};

}  // namespace

const BodyLister::ShortWord BodyLister::kUndecodedWords[256] = {};

BodyLister::BodyLister(const NameLookup& names, const NotationSettings& settings, ReportWriter& report,
                       CrossReference& references)
    : names_(names), settings_(settings), report_(report), references_(references), scanner_(*this) {
    // Every class begins at the shared empty block, so OtherWord can index without a null test; a
    // length of 0 there sends a word to its full text until MakeShort fills in a short copy.
    shortWords_.fill(kUndecodedWords);
}

BodyLister::ListedWord& BodyLister::Decoded(std::uint16_t word) {
    std::unique_ptr<ListedWord[]>& block = listed_[word >> 8];
    if (!block) block = std::make_unique<ListedWord[]>(256);
    ListedWord& listed = block[word & 0xFF];
    if (!listed.decoded) {
        listed.text = DecodeWord(word, settings_, names_, kListingDecoding);
        listed.name = RecordedName(word, names_);
        listed.decoded = true;
        MakeShort(word, listed.text);
    }
    return listed;
}

// A text of at most kShortText characters is kept as a short copy. Characters other
// than layout, line ends and the tilde only add their text, and so do typed spaces and
// tabs, whose text joins no name.
void BodyLister::MakeShort(std::uint16_t word, const std::string& text) {
    if (text.empty() || text.size() > kShortText) return;
    MacroWord w(word);
    std::unique_ptr<ShortWord[]>& block = shortBlocks_[w.Class()];
    if (!block) {
        block = std::make_unique<ShortWord[]>(256);
        shortWords_[w.Class()] = block.get();
    }
    ShortWord& s = block[w.Value()];
    std::memcpy(s.text, text.data(), text.size());
    s.length = static_cast<std::uint8_t>(text.size());
    bool character = w.Kind() == WordKind::ExtendedChar || w.Kind() == WordKind::PlainChar;
    s.textOnly = character && word != kTildeWord;
    s.nameLength = word == kTabWord || word == kSpaceWord ? 0 : s.length;
}

void BodyLister::Record(Section section, std::string_view name, bool inComment) {
    references_.AddReference(section, name, line_, inComment);
}

void BodyLister::RecordKey(std::uint16_t word, std::string_view name, bool inComment) {
    ListedWord& listed = fed_ != nullptr && fedWord_ == word ? *fed_ : Listed(word);
    // The entry is kept beside the decoded word, so later occurrences skip hashing the name; this
    // relies on entries never moving.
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
    // An empty line is opened just to be ended, so that blank lines still show their number.
    if (!lineOpen_) OpenLine();
    report_.EndLine();
    lineOpen_ = false;
    ++line_;
}

void BodyLister::OtherWord(std::uint16_t word, LookAhead& ahead) {
    // Line ends do not reach the scanner here: a name being collected runs on across them.
    if (word == kLineEndWord || word == kReturnWord) {
        EndLine();
        return;
    }
    ListedWord& listed = Listed(word);
    const ShortWord& s = shortWords_[word >> 8][word & 0xFF];
    if (s.length > 0) {
        if (!lineOpen_) OpenLine();
        report_.ShortText(s.text, s.length);
    } else {
        AddText(listed.text);
    }
    if (s.textOnly) {
        scanner_.Join(s.text, s.nameLength);
        return;
    }
    // RecordKey, called back during Feed, finds the listed word through fed_ without another
    // look-up; the pointer is set for that call only.
    fed_ = &listed;
    fedWord_ = word;
    scanner_.Feed(word, listed.text, listed.name ? &*listed.name : nullptr, ahead);
    fed_ = nullptr;
}

void BodyLister::Finish() {
    // A body whose last word is a line end has no open line here, so no extra line is written.
    if (lineOpen_) report_.EndLine();
    lineOpen_ = false;
}

void ListWords(const std::vector<std::uint16_t>& words, const NameLookup& names, const NotationSettings& settings,
               ReportWriter& report, CrossReference& references) {
    BodyLister lister(names, settings, report, references);
    WordsLookAhead ahead(words);
    lister.Words(words.data(), words.size(), ahead);
    lister.Finish();
}

void ListBody(MacroBodyReader& body, const NameLookup& names, const NotationSettings& settings, ReportWriter& report,
              CrossReference& references) {
    // One lister serves all chunks, because an open line, a half-collected name or an open case
    // list may run from one chunk into the next.
    BodyLister lister(names, settings, report, references);
    ReaderLookAhead ahead(body);
    for (;;) {
        const std::vector<std::uint16_t>& chunk = body.NextChunk();
        if (chunk.empty()) break;
        lister.Words(chunk.data(), chunk.size(), ahead);
    }
    lister.Finish();
}

}  // namespace xref

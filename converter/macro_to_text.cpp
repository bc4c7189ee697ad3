#include "converter/macro_to_text.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/char_map.h"
#include "common/dos_names.h"
#include "common/macro_file.h"
#include "common/macro_word.h"
#include "converter/text_reader.h"
#include "converter/text_threads.h"

namespace converter {

using namespace quillkit;

namespace {

// An empty block comment carries a line break that reads back as nothing.
constexpr const char* kBreakOpen = "{(*}";
constexpr const char* kBreakClose = "{*)}";
// Room made in the block at the start of each line: a line is at most 253 characters
// and its CR LF, and a short text moves in 16 bytes.
constexpr std::size_t kLineRoom = 4096;

// A header line is one line: a CR or LF inside it would start another line.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

// A header line of a document likewise: its 0x0A would end it, and the document reader
// would take the rest as body text.
std::string OneDocumentLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::string HexWord(std::uint16_t word) {
    static const char* kDigits = "0123456789ABCDEF";
    std::string s(4, '0');
    for (int i = 0; i < 4; ++i) s[3 - i] = kDigits[(word >> (4 * i)) & 0xF];
    return s;
}

}  // namespace

std::string NameForFileLine(const std::string& inputName) {
    std::string name = BaseName(NativeSeparators(inputName));
    if (HasExtension(name)) name.erase(name.rfind('.'));
    return name;
}

std::string DescriptionLineText(const std::string& description) {
    return OneLine(WpCharMap::MapDescription(description));
}

MacroTextWriter::MacroTextWriter(OutputBuffer& out, const NameLookup& names, const NotationSettings& settings)
    : out_(out), settings_(settings), texts_(names, settings), reference_(texts_.Pristine()) {
    // The reference encoder is a copy of the word table's: the two share one cache of names.
    line_.reserve(2 * kBreakAt);
    // The block grows to its full size only on a body that fills it: a small macro's text
    // fits in the first one.
    capacity_ = 4 * kLineRoom;
    block_ = std::make_unique_for_overwrite<char[]>(capacity_);
    // Under a space character that is a control character or a brace, tabs and typed
    // spaces turn into other layout or tokens: every line is read back.
    const std::uint8_t space = settings_.spaceChar;
    if (space != ' ' && (space < ' ' || space == '{' || space == '}')) fastLines_ = false;
}

void MacroTextWriter::EnsureRoom(std::size_t count) {
    if (held_ + count <= capacity_) return;
    // Doubled up to a full block and a line; beyond that only for a line of very long
    // names.
    std::size_t capacity = std::max(std::min(2 * capacity_, kBlockBytes + 2 * kLineRoom), held_ + count);
    auto block = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(block.get(), block_.get(), held_);
    block_ = std::move(block);
    capacity_ = capacity;
}

void MacroTextWriter::Append(std::string_view text) {
    EnsureRoom(text.size());
    std::memcpy(block_.get() + held_, text.data(), text.size());
    held_ += text.size();
}

void MacroTextWriter::WriteBlock() {
    out_.WriteBlock(block_.get(), held_);
    held_ = 0;
}

void MacroTextWriter::StartLine() {
    if (held_ >= kBlockBytes) WriteBlock();
    EnsureRoom(kLineRoom);
}

void MacroTextWriter::ClearLine() {
    line_.clear();
    lineLength_ = 0;
    lineFlags_ = 0;
}

void MacroTextWriter::WriteHeader(const std::string& fileName, const std::string& description) {
    Append(kFileLabel);
    Append(OneLine(fileName));
    Append("\r\n");
    Append(kDescriptionLabel);
    Append(DescriptionLineText(description));
    Append("\r\n\r\n");
    StartLine();
}

std::string_view MacroTextWriter::TextOf(const Record& record) {
    switch (record.form) {
        case Form::BreakOpen:
            return kBreakOpen;
        case Form::BreakClose:
            return kBreakClose;
        case Form::Numeric:
            return texts_.Of(record.word).Numeric();
        case Form::Text:
            break;
    }
    return texts_.Of(record.word).Text();
}

void MacroTextWriter::Put(const Record& record, std::string_view text) {
    Append(text);
    lineLength_ += text.size();
    lineFlags_ |= record.flags;
    line_.push_back(record);
}

bool MacroTextWriter::MakeNumeric(Piece& piece) {
    if (!piece.hasWord || piece.numeric) return false;
    const WordTexts::Entry& entry = texts_.Of(piece.word);
    if (entry.numeric.empty()) return false;
    piece.text = entry.Numeric();
    piece.numeric = true;
    return true;
}

void MacroTextWriter::WarnUnreadable(std::uint16_t word, std::string_view text) {
    if (warnings_ != nullptr) {
        *warnings_ += "Warning: word " + HexWord(word) + " has no form that reads back; written as ";
        *warnings_ += text;
        *warnings_ += "\n";
        return;
    }
    StdOut() << "Warning: word " << HexWord(word) << " has no form that reads back; written as " << text << "\n";
}

bool MacroTextWriter::LineStart::SameText(const LineStart& other) const {
    quillkit::EncoderState a = state, b = other.state;
    a.inComment = b.inComment = false;
    return a == b && firstBodyLine == other.firstBodyLine;
}

void MacroTextWriter::StartAt(const LineStart& start) {
    ClearLine();
    pendingZeros_ = 0;
    held_ = 0;
    reference_.SetState(start.state);
    firstBodyLine_ = start.firstBodyLine;
    StartLine();
}

void MacroTextWriter::PutConverted(std::string_view text, const LineStart& after) {
    WriteBlock();
    out_.WriteBlock(text.data(), text.size());
    reference_.SetState(after.state);
    firstBodyLine_ = after.firstBodyLine;
    StartLine();
}

void MacroTextWriter::Word(std::uint16_t word) {
    if (word == kNoKeystrokeWord) {
        // Zero words are held back: the body's last one is the reader's own terminator.
        ++pendingZeros_;
        return;
    }
    if (pendingZeros_ > 0) FlushZeros();
    // Most words: their text as decoded goes on the line, which is far from its end.
    // The line start left room for the whole line, and a short text moves in kShort
    // bytes (what lies beyond its text is overwritten next).
    const WordTexts::Plain& plain = texts_.PlainOf(word);
    if (plain.asItStands && lineLength_ + plain.length <= kBreakAt) {
        std::memcpy(block_.get() + held_, plain.text, WordTexts::kShort);
        held_ += plain.length;
        lineLength_ += plain.length;
        lineFlags_ |= plain.flags;
        line_.push_back(Record{word, plain.flags, Form::Text});
        return;
    }
    const WordTexts::Entry& entry = texts_.Of(word);
    AddWord(word, entry, (entry.flags & WordTexts::kNumeric) != 0);
}

void MacroTextWriter::Words(const std::uint16_t* words, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
        if (pendingZeros_ == 0 && lineLength_ < kBreakAt) {
            // The words that go on the line as they stand, with what they change held in
            // locals: a pass ends at the first other word, at the latest at the line's
            // end, so it adds fewer records than the line has characters.
            char* out = block_.get() + held_;
            char* const start = out;
            std::size_t length = lineLength_;
            std::uint16_t flags = lineFlags_;
            if (fastRecords_.size() < kBreakAt + 1) fastRecords_.resize(kBreakAt + 1);
            Record* record = fastRecords_.data();
            Record* const firstRecord = record;
            for (; i < count; ++i) {
                const std::uint16_t word = words[i];
                const WordTexts::Plain* plain = texts_.KnownPlainOf(word);
                if (plain == nullptr || !plain->asItStands || length + plain->length > kBreakAt) break;
                std::memcpy(out, plain->text, WordTexts::kShort);
                out += plain->length;
                length += plain->length;
                flags |= plain->flags;
                *record++ = Record{word, plain->flags, Form::Text};
            }
            held_ += static_cast<std::size_t>(out - start);
            lineLength_ = length;
            lineFlags_ = flags;
            line_.insert(line_.end(), firstRecord, record);
            if (i == count) break;
        }
        Word(words[i++]);
    }
}

void MacroTextWriter::FlushZeros() {
    const WordTexts::Entry& entry = texts_.Of(kNoKeystrokeWord);
    for (; pendingZeros_ > 0; --pendingZeros_) AddWord(kNoKeystrokeWord, entry, true);
}

void MacroTextWriter::AddWord(std::uint16_t word, const WordTexts::Entry& entry, bool numeric) {
    const std::string_view text = numeric ? entry.Numeric() : entry.Text();
    if (entry.flags & WordTexts::kUnreadable) WarnUnreadable(word, text);
    const bool lineEnd = (entry.flags & WordTexts::kLineEnd) && !numeric;
    if (!lineEnd && lineLength_ + text.size() > kBreakAt && !line_.empty()) FinishLine(LineEnd::Break);
    Put(Record{word, entry.flags, numeric ? Form::Numeric : Form::Text}, text);
    if (lineEnd) {
        FinishLine(LineEnd::CrLf);
    } else if (entry.flags & WordTexts::kBreakAfter) {
        FinishLine(LineEnd::Break);
    }
}

void MacroTextWriter::FinishLine(LineEnd end) {
    if (!FinishByConstruction(end)) {
        ProveLine(end);
        return;
    }
    if (observer_ != nullptr)
        observer_->LineWritten(static_cast<std::size_t>(std::count_if(line_.begin(), line_.end(), [](const Record& r) {
            return r.form == Form::Text || r.form == Form::Numeric;
        })));
    ClearLine();
    StartLine();
    if (end == LineEnd::Break) Put(Record{0, 0, Form::BreakClose}, kBreakClose);
}

// The reader's layout rules under the ordinary space as space character: spaces at the
// end of a line are dropped, spaces at its start become tabs, and so do the spaces
// before the first "{;}", while other spaces are typed spaces. A tab's four spaces must
// therefore stand at the start or before the first {;}, a typed space anywhere else.
// The piece solid (a tab in the numeric form now) is no space.
bool MacroTextWriter::SpacesReadBack(std::size_t begin, std::size_t stop, bool leading, bool trailing,
                                     std::size_t solid) const {
    auto isText = [&](std::size_t i) { return line_[i].form == Form::Text && i != solid; };
    auto isSpaces = [&](std::size_t i) {
        return isText(i) && (line_[i].flags & (WordTexts::kTab | WordTexts::kTypedSpace)) != 0;
    };
    auto isTab = [&](std::size_t i) { return (line_[i].flags & WordTexts::kTab) != 0; };
    std::size_t comment = kNotStuck;   // none
    for (std::size_t i = begin; i < stop; ++i) {
        if (isText(i) && (line_[i].flags & WordTexts::kCommentToken)) {
            comment = i;
            break;
        }
    }
    std::size_t i = begin;
    if (leading) {
        // Leading tabs stay tabs; a leading typed space would become one.
        for (; i < stop && isSpaces(i); ++i)
            if (!isTab(i)) return false;
        // A line of spaces alone loses them all.
        if (i == stop && trailing) return i == begin;
    }
    while (i < stop) {
        if (!isSpaces(i)) {
            ++i;
            continue;
        }
        std::size_t runEnd = i;
        while (runEnd < stop && isSpaces(runEnd)) ++runEnd;
        if (runEnd == stop && trailing) return false;   // dropped at the end of the line
        for (std::size_t k = i; k < runEnd; ++k) {
            // Before the first {;} spaces are tabs; elsewhere they are typed spaces.
            if (runEnd == comment ? !isTab(k) : isTab(k)) return false;
        }
        i = runEnd;
    }
    return true;
}

bool MacroTextWriter::FinishByConstruction(LineEnd end) {
    if (!fastLines_ || firstBodyLine_ || end == LineEnd::EndOfBody || (lineFlags_ & WordTexts::kContext))
        return false;
    EncoderState state = reference_.State();
    if (state.tabFix || state.blockCommentB) return false;
    // A line after a break begins with the marker that ends the break's block comment.
    std::size_t begin = 0;
    const bool afterBreak = !line_.empty() && line_.front().form == Form::BreakClose;
    if (afterBreak) {
        begin = 1;
        state.blockCommentA = false;
    }
    if (state.blockCommentA) return false;
    // The pieces before the line end, and a tab just before it, which the reader would
    // drop as trailing space: it takes the numeric form.
    std::size_t stop = line_.size();
    std::size_t numericTab = kNotStuck;
    if (end == LineEnd::CrLf) {
        --stop;
        if (stop > begin && line_[stop - 1].word == kTabWord && line_[stop - 1].form == Form::Text) numericTab = stop - 1;
    }
    std::string_view tabNumeric;
    if (numericTab != kNotStuck) {
        tabNumeric = texts_.Of(kTabWord).Numeric();
        if (tabNumeric.empty()) return false;
        const std::size_t tabText = texts_.Of(kTabWord).text.size();
        if (lineLength_ - 2 - tabText + tabNumeric.size() > kMaxLine) return false;
    }
    // With spaces as layout, a tab is four spaces wherever it stands and the typed space
    // is a character of its own: only the end of the line drops spaces.
    if (settings_.spaceChar == ' ' && !SpacesReadBack(begin, stop, !afterBreak, end == LineEnd::CrLf, numericTab))
        return false;
    if (numericTab != kNotStuck) {
        // The tab's four spaces and the CR LF after them end the block.
        held_ -= texts_.Of(kTabWord).text.size() + 2;
        Append(tabNumeric);
        Append("\r\n");
    }
    // The comment that a tilde ends is left as it stands: it decides only the reader's
    // warning about a code inside a comment, which reading back does not give.
    // A break leaves the reader in its empty block comment, where the CR LF is dropped.
    if (end == LineEnd::Break) {
        Append(kBreakOpen);
        Append("\r\n");
        state.blockCommentA = true;
    }
    reference_.SetState(state);
    return true;
}

std::string MacroTextWriter::LineText(const std::vector<Piece>& pieces, LineEnd end) const {
    std::string text;
    for (const Piece& p : pieces) text += p.text;
    if (end == LineEnd::Break) text += "\r\n";
    return text;
}

namespace {

// The line as the text reader takes it: without its CR LF, and at the very end of the
// file without a last 0x1A.
std::string_view ReaderLine(const std::string& text, bool hasLineEnd) {
    std::string_view line = text;
    if (hasLineEnd) {
        line.remove_suffix(2);
    } else if (!line.empty() && line.back() == 0x1A) {
        line.remove_suffix(1);
    }
    return line;
}

}  // namespace

std::vector<std::uint16_t> MacroTextWriter::ReadBack(const std::string& text, LineEnd end, EncoderState& state,
                                                     bool& failed, std::size_t* unrecognisedBrace) const {
    bool hasLineEnd = end != LineEnd::EndOfBody;
    std::string prepared;
    PrepareBodyLine(ReaderLine(text, hasLineEnd), hasLineEnd, settings_.spaceChar == ' ', prepared);
    NotationEncoder trial = reference_;
    trial.SetState(state);
    std::vector<std::uint16_t> words;
    failed = false;
    try {
        trial.EncodeTokens(prepared, words);
    } catch (const FatalStop&) {
        failed = true;
    }
    state = trial.State();
    if (unrecognisedBrace) {
        // Which "{" of the line opens it: the layout rules move spaces, not braces.
        const std::size_t at = trial.FirstUnrecognised();
        *unrecognisedBrace = at == std::string::npos
                                 ? kNotStuck
                                 : static_cast<std::size_t>(std::count(prepared.begin(), prepared.begin() +
                                                                           static_cast<std::ptrdiff_t>(at), '{'));
    }
    return words;
}

bool MacroTextWriter::FixHeaderRules(std::vector<Piece>& pieces, LineEnd end) {
    std::string text = LineText(pieces, end);
    std::string_view line = ReaderLine(text, end != LineEnd::EndOfBody);
    HeaderLine header = ClassifyHeaderLine(line, true);
    if (header.kind == HeaderLineKind::Body) return true;
    // The byte that made it a header line: the keyword's first, else the first that
    // is not a space (a frame), else the line's first.
    std::size_t at = header.keywordAt;
    if (at == std::string::npos) {
        at = line.find_first_not_of(' ');
        if (at == std::string_view::npos) at = 0;
    }
    std::size_t offset = 0;
    for (Piece& p : pieces) {
        if (at < offset + p.text.size() || &p == &pieces.back()) {
            if (!MakeNumeric(p)) WarnUnreadable(p.word, p.text);
            return true;
        }
        offset += p.text.size();
    }
    return true;
}

bool MacroTextWriter::FixLine(std::vector<Piece>& pieces, LineEnd end, EncoderState& stateAfter) {
    // The reader drops spaces at the end of a line: a tab there takes the numeric form
    // (one is enough, the tabs before it then stand inside the line).
    if (end != LineEnd::Break) {
        std::size_t last = pieces.size();
        if (end == LineEnd::CrLf && last > 0) --last;
        if (last > 0 && pieces[last - 1].word == kTabWord && pieces[last - 1].hasWord) MakeNumeric(pieces[last - 1]);
    }
    const std::size_t rounds = pieces.size() + 2;
    for (std::size_t round = 0; round <= rounds; ++round) {
        if (firstBodyLine_) {
            std::string before = LineText(pieces, end);
            FixHeaderRules(pieces, end);
            // A first line that was nothing but its line end now goes on.
            if (end == LineEnd::CrLf && (pieces.empty() || pieces.back().numeric)) return false;
            if (LineText(pieces, end) != before) continue;
        }
        std::string text = LineText(pieces, end);
        EncoderState state = reference_.State();
        bool failed = false;
        std::size_t unrecognisedBrace = kNotStuck;
        std::vector<std::uint16_t> words = ReadBack(text, end, state, failed, &unrecognisedBrace);

        std::vector<std::uint16_t> expected;
        std::vector<std::size_t> owner;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const Piece& p = pieces[i];
            if (!p.hasWord) continue;
            expected.push_back(p.word);
            owner.push_back(i);
        }

        std::size_t common = std::min(words.size(), expected.size());
        std::size_t first = 0;
        while (first < common && words[first] == expected[first]) ++first;
        if (first == common && words.size() == expected.size() && !failed) {
            // The words come back, but a run of characters reads as a brace token that
            // is no name, which the reader warns about: the piece holding its "{" takes
            // the numeric form (a word without one keeps its warning).
            bool fixed = false;
            if (unrecognisedBrace != kNotStuck) {
                std::size_t braces = 0;
                for (Piece& p : pieces) {
                    braces += static_cast<std::size_t>(std::count(p.text.begin(), p.text.end(), '{'));
                    if (braces > unrecognisedBrace) {
                        fixed = MakeNumeric(p);
                        break;
                    }
                }
            }
            if (fixed) continue;
            stateAfter = state;
            return true;
        }
        // The word where reading back first goes wrong takes the numeric form. A word
        // that has none (already reported) is left, and so is a line's own end.
        std::size_t culprit = owner.empty() ? 0 : owner[std::min(first, owner.size() - 1)];
        bool ownLineEnd = end == LineEnd::CrLf && culprit == pieces.size() - 1;
        if (owner.empty() || ownLineEnd || !MakeNumeric(pieces[culprit])) {
            // The words after one that cannot read back are checked on a line of their own.
            if (!owner.empty() && !ownLineEnd &&
                std::any_of(pieces.begin() + static_cast<std::ptrdiff_t>(culprit) + 1, pieces.end(),
                            [](const Piece& p) { return p.hasWord; }))
                stuckAt_ = culprit;
            stateAfter = state;
            return true;
        }
    }
    EncoderState state = reference_.State();
    bool failed = false;
    ReadBack(LineText(pieces, end), end, state, failed);
    stateAfter = state;
    return true;
}

void MacroTextWriter::TellLine(const std::vector<Piece>& pieces) {
    if (observer_ == nullptr) return;
    observer_->LineWritten(static_cast<std::size_t>(
        std::count_if(pieces.begin(), pieces.end(), [](const Piece& p) { return p.hasWord; })));
}

void MacroTextWriter::Emit(const std::vector<Piece>& pieces, LineEnd end) {
    TellLine(pieces);
    StartLine();
    Append(LineText(pieces, end));
    firstBodyLine_ = false;
}

void MacroTextWriter::ProveLine(LineEnd end) {
    std::vector<Piece> pending;
    pending.reserve(line_.size() + 2);
    for (const Record& r : line_) {
        Piece& p = pending.emplace_back();
        p.word = r.word;
        p.flags = r.flags;
        p.hasWord = r.form != Form::BreakOpen && r.form != Form::BreakClose;
        p.numeric = r.form == Form::Numeric;
        p.text = TextOf(r);
    }
    // The line's text is written again, as it reads back.
    held_ -= lineLength_;
    ClearLine();
    auto marker = [](const char* text) {
        Piece p;
        p.hasWord = false;
        p.text = text;
        return p;
    };
    auto contentLength = [&](const std::vector<Piece>& pieces, LineEnd e) {
        std::size_t n = LineText(pieces, e).size();
        return e == LineEnd::EndOfBody ? n : n - 2;
    };
    for (;;) {
        std::vector<Piece> line = pending;
        if (end == LineEnd::Break) line.push_back(marker(kBreakOpen));
        EncoderState after;
        stuckAt_ = kNotStuck;
        if (!FixLine(line, end, after)) {
            // The line end took the numeric form: the line goes on.
            StartLine();
            for (const Piece& p : line) {
                Form form = p.numeric ? Form::Numeric : Form::Text;
                if (!p.hasWord) form = p.text == kBreakOpen ? Form::BreakOpen : Form::BreakClose;
                Put(Record{p.word, p.flags, form}, p.text);
            }
            return;
        }
        std::size_t stuck = stuckAt_;
        if ((contentLength(line, end) <= kMaxLine || pending.size() <= 1) && stuck == kNotStuck) {
            Emit(line, end);
            reference_.SetState(after);
            break;
        }
        // Numeric forms made the line too long for the reader, or a word that cannot
        // read back stands before others: break it after the longest head that fits (or
        // after that word), and read the rest as the next line.
        std::size_t k = 0;
        std::size_t length = std::string(kBreakOpen).size();
        while (k + 1 < pending.size() && length + line[k].text.size() <= kBreakAt) length += line[k++].text.size();
        if (k == 0) k = 1;
        if (stuck != kNotStuck) k = std::min(k, stuck + 1);
        std::vector<Piece> head;
        EncoderState headAfter;
        for (;;) {
            head.assign(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(k));
            head.push_back(marker(kBreakOpen));
            FixLine(head, LineEnd::Break, headAfter);
            // The head's own fixes may lengthen it again: then it gives up a piece.
            if (contentLength(head, LineEnd::Break) <= kMaxLine || k == 1) break;
            --k;
        }
        std::vector<Piece> rest(pending.begin() + static_cast<std::ptrdiff_t>(k), pending.end());
        Emit(head, LineEnd::Break);
        reference_.SetState(headAfter);
        pending.clear();
        pending.push_back(marker(kBreakClose));
        for (Piece& p : rest) pending.push_back(std::move(p));
    }
    StartLine();
    if (end == LineEnd::Break) Put(Record{0, 0, Form::BreakClose}, kBreakClose);
}

void MacroTextWriter::Finish() {
    // One zero word at the end is the terminator the reader writes again; more must
    // be written out.
    if (pendingZeros_ == 1) pendingZeros_ = 0;
    FlushZeros();
    bool anything = std::any_of(line_.begin(), line_.end(), [](const Record& r) {
        return r.form == Form::Text || r.form == Form::Numeric;
    });
    // A line of break markers alone stands in the block as it is.
    if (anything) FinishLine(LineEnd::EndOfBody);
    ClearLine();
    WriteBlock();
    out_.Flush();
}

DescriptionLine DescriptionForText(const DescriptionPacket& packet, std::uint32_t bodyOffset) {
    const std::string_view text = packet.text;
    // The bytes from bodyOffset on are the body's, not the description's.
    std::size_t end = text.size();
    if (packet.offset >= bodyOffset) {
        end = 0;
    } else if (bodyOffset - packet.offset < end) {
        end = bodyOffset - packet.offset;
    }
    // Up to the first NUL, CR or LF, and no more than the reader takes on a line with
    // the label; an extended character (0xC0 and three bytes) counts as the one
    // character it is written as.
    constexpr std::size_t kRoom = MacroTextWriter::kMaxLine - std::string_view(kDescriptionLabel).size();
    std::size_t at = 0, shown = 0;
    std::string what = "the body";
    while (at < end) {
        const auto c = static_cast<std::uint8_t>(text[at]);
        if (c == 0 || c == '\r' || c == '\n') {
            what = c == 0 ? "a NUL" : c == '\r' ? "a CR" : "a LF";
            break;
        }
        if (shown == kRoom) {
            what = "the end of the line the text holds";
            break;
        }
        const std::size_t length = c == WpCharMap::kExtendedCharMark ? 4 : 1;
        if (length > end - at && end < text.size()) break;   // an extended character cut by the body
        at += std::min(length, end - at);
        ++shown;
    }
    DescriptionLine line;
    line.text = std::string(text.substr(0, at));
    if (at < text.size())
        line.warning = "Warning: the description is cut after " + std::to_string(shown) + " characters, before " +
                       what + "; " + std::to_string(text.size() - at) + " bytes of its packet are not written";
    return line;
}

void WriteMacroText(BinaryFile& macro, const WpPrefix& prefix, const std::string& inputName, const NameLookup& names,
                    const NotationSettings& settings, OutputBuffer& out) {
    std::optional<DescriptionPacket> packet = ReadDescriptionPacket(macro);
    if (!packet) FatalError("Error reading MacroFile");
    const DescriptionLine description = DescriptionForText(*packet, prefix.bodyOffset);
    if (!description.warning.empty()) StdOut() << description.warning << "\n";
    MacroTextWriter writer(out, names, settings);
    writer.WriteHeader(NameForFileLine(inputName), description.text);
    // Blocks of 1 MB, or the whole body of a smaller macro in one (a pipe, whose size
    // is not known, in blocks of 1 MB).
    const std::uint64_t size = macro.Size();
    const std::uint64_t bodyBytes = size > prefix.bodyOffset ? size - prefix.bodyOffset : 0;
    std::size_t chunk = MacroTextWriter::kBlockBytes;
    if (bodyBytes > 0 && bodyBytes < chunk) chunk = static_cast<std::size_t>(bodyBytes + 2) & ~std::size_t{1};
    if (WritesOnThreads(bodyBytes, settings)) {
        // A big body is read by the threads that convert it, each its own pieces.
        const MacroBodyWords body(macro, prefix.bodyOffset);
        WriteBodyOnThreads(
            writer, body.Count(),
            [&body](std::uint64_t at, std::uint16_t* into, std::size_t count) { return body.Read(at, into, count); },
            names, settings);
        writer.Finish();
        return;
    }
    MacroBodyReader body(macro, prefix.bodyOffset, chunk);
    for (;;) {
        const std::vector<std::uint16_t>& chunk = body.NextChunk();
        if (chunk.empty()) break;
        writer.Words(chunk.data(), chunk.size());
    }
    writer.Finish();
}

namespace {

constexpr std::uint8_t kBoldOn[] = {0xC3, 0x0C, 0xC3};
constexpr std::uint8_t kBoldOff[] = {0xC4, 0x0C, 0xC4};
constexpr std::uint8_t kMacroSpace[] = {0xC0, 0x20, 0x06, 0xC0};
constexpr std::uint8_t kTabCode[] = {0xC1, 0, 0, 0, 0, 0, 0, 0, 0xC1};

bool ShowsInBold(WordKind kind) { return IsListKind(kind) || IsParamKind(kind); }

}  // namespace

void WriteMacroDocument(BinaryFile& macro, const WpPrefix& prefix, const std::string& inputName,
                        const NameLookup& names, OutputBuffer& out) {
    std::string description = ReadDescription(macro);
    auto header = BuildDocumentHeader();
    out.AppendBytes(header.data(), header.size());
    out.AppendString(kFileLabel);
    out.AppendString(OneDocumentLine(NameForFileLine(inputName)));
    out.AppendByte(0x0A);
    out.AppendString(kDescriptionLabel);
    out.AppendString(OneDocumentLine(description));
    out.AppendString("\x0A\x0A");

    const NotationSettings plain;   // the space character and /n do not touch documents
    bool bold = false;
    MacroBodyReader body(macro, prefix.bodyOffset);
    std::uint16_t word = 0;
    while (body.Next(word)) {
        MacroWord w(word);
        WordKind kind = w.Kind();
        if (ShowsInBold(kind)) {
            if (!bold) out.AppendBytes(kBoldOn, sizeof kBoldOn);
            bold = true;
            for (char ch : DecodeWord(word, plain, names)) {
                auto c = static_cast<std::uint8_t>(ch);
                if (c < 32)
                    out.AppendString(WpCharMap::PcToWpBytes(c));
                else
                    out.AppendByte(c);
            }
        } else {
            if (bold) out.AppendBytes(kBoldOff, sizeof kBoldOff);
            bold = false;
            std::uint8_t v = w.Value();
            if (kind == WordKind::PlainChar) {
                if (v == 32)
                    out.AppendBytes(kMacroSpace, sizeof kMacroSpace);
                else if (v == 9)
                    out.AppendBytes(kTabCode, sizeof kTabCode);
                else if (v == 13)
                    out.AppendByte(0x0A);
                else if (v >= 128)
                    out.AppendString(WpCharMap::PcToWpBytes(v));
                else
                    out.AppendByte(v);
            } else {
                std::uint8_t form[4] = {0xC0, v, w.Class(), 0xC0};
                out.AppendBytes(form, sizeof form);
            }
        }
        out.FlushIfFull();
    }
    out.Flush();
}

}  // namespace converter

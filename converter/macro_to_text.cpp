#include "converter/macro_to_text.h"

#include <algorithm>
#include <cstring>

#include "common/char_map.h"
#include "common/dos_names.h"
#include "common/macro_file.h"
#include "common/macro_word.h"
#include "converter/text_reader.h"

namespace converter {

using namespace quillkit;

namespace {

// An empty block comment carries a line break that reads back as nothing.
constexpr const char* kBreakOpen = "{(*}";
constexpr const char* kBreakClose = "{*)}";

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
    : out_(out), settings_(settings), texts_(names, settings), reference_(names, settings) {
    reference_.SetWarningsEnabled(false);
    line_.reserve(kBreakAt + 8);
    // Under a space character that is a control character or a brace, tabs and typed
    // spaces turn into other layout or tokens: every line is read back.
    const std::uint8_t space = settings_.spaceChar;
    if (space != ' ' && (space < ' ' || space == '{' || space == '}')) fastLines_ = false;
}

void MacroTextWriter::WriteHeader(const std::string& fileName, const std::string& description) {
    out_.AppendString(kFileLabel);
    out_.AppendString(OneLine(fileName));
    out_.AppendString("\r\n");
    out_.AppendString(kDescriptionLabel);
    out_.AppendString(DescriptionLineText(description));
    out_.AppendString("\r\n\r\n");
    out_.FlushIfFull();
}

bool MacroTextWriter::MakeNumeric(Piece& piece) {
    if (!piece.hasWord || piece.numeric) return false;
    const WordTexts::Entry& entry = texts_.Of(piece.word);
    if (entry.numeric.empty()) return false;
    piece.text = entry.Numeric();
    piece.shortCopy = WordTexts::Entry::IsShort(piece.text);
    piece.numeric = true;
    return true;
}

void MacroTextWriter::WarnUnreadable(std::uint16_t word, std::string_view text) {
    StdOut() << "Warning: word " << HexWord(word) << " has no form that reads back; written as " << text << "\n";
}

MacroTextWriter::Piece MacroTextWriter::MakePiece(std::uint16_t word) {
    const WordTexts::Entry& entry = texts_.Of(word);
    Piece piece;
    piece.word = word;
    piece.flags = entry.flags;
    piece.numeric = (entry.flags & WordTexts::kNumeric) != 0;
    piece.text = piece.numeric ? entry.Numeric() : entry.Text();
    piece.shortCopy = WordTexts::Entry::IsShort(piece.text);
    if (entry.flags & WordTexts::kUnreadable) WarnUnreadable(word, piece.text);
    return piece;
}

void MacroTextWriter::Word(std::uint16_t word) {
    if (word == kNoKeystrokeWord) {
        // Zero words are held back: the body's last one is the reader's own terminator.
        ++pendingZeros_;
        return;
    }
    if (pendingZeros_ > 0) FlushZeros();
    const WordTexts::Entry& entry = texts_.Of(word);
    // Most words: their text as decoded goes on the line, which is far from its end.
    constexpr std::uint16_t kSpecial =
        WordTexts::kNumeric | WordTexts::kUnreadable | WordTexts::kLineEnd | WordTexts::kBreakAfter;
    const std::size_t length = entry.text.size();
    if (!(entry.flags & kSpecial) && length <= WordTexts::kShort && lineLength_ + length <= kBreakAt) {
        Piece& piece = line_.emplace_back();
        piece.word = word;
        piece.flags = entry.flags;
        piece.shortCopy = true;
        piece.text = std::string_view(entry.shortText, length);
        lineLength_ += length;
        if (entry.flags & WordTexts::kContext) lineHasContext_ = true;
        return;
    }
    AddPiece(MakePiece(word));
}

void MacroTextWriter::FlushZeros() {
    for (; pendingZeros_ > 0; --pendingZeros_) AddPiece(MakePiece(kNoKeystrokeWord));
}

void MacroTextWriter::AddPiece(const Piece& piece) {
    const bool lineEnd = (piece.flags & WordTexts::kLineEnd) && !piece.numeric;
    if (!lineEnd && lineLength_ + piece.text.size() > kBreakAt && !line_.empty()) FinishLine(LineEnd::Break);
    lineLength_ += piece.text.size();
    line_.push_back(piece);
    if (piece.flags & WordTexts::kContext) lineHasContext_ = true;
    if (lineEnd) {
        FinishLine(LineEnd::CrLf);
    } else if (piece.flags & WordTexts::kBreakAfter) {
        FinishLine(LineEnd::Break);
    }
}

// Whether the line, ended by its CR LF, reads back as it stands. Its words read back
// alone and none depends on its neighbours, so only the layout rules of the reader are
// left: spaces at the end of a line are dropped, spaces at its start become tabs, and
// with the ordinary space as space character the spaces before the first "{;}" become
// tabs too, while other spaces are typed spaces.
bool MacroTextWriter::ReadsBackByConstruction() const {
    const std::size_t lineEnd = line_.size() - 1;
    auto isSpaces = [&](std::size_t i) { return (line_[i].flags & (WordTexts::kTab | WordTexts::kTypedSpace)) != 0; };
    auto isTab = [&](std::size_t i) { return (line_[i].flags & WordTexts::kTab) != 0; };
    if (settings_.spaceChar != ' ') {
        // Tabs are the only spaces; inside a line four spaces read back as one tab.
        return lineEnd == 0 || !isTab(lineEnd - 1);
    }
    std::size_t comment = lineEnd;
    for (std::size_t i = 0; i < lineEnd; ++i) {
        if (line_[i].flags & WordTexts::kCommentToken) {
            comment = i;
            break;
        }
    }
    std::size_t i = 0;
    // Leading tabs stay tabs; a leading typed space would become one.
    for (; i < lineEnd && isSpaces(i); ++i)
        if (!isTab(i)) return false;
    if (i == lineEnd) return lineEnd == 0;   // a line of spaces alone: all of them dropped
    while (i < lineEnd) {
        if (!isSpaces(i)) {
            ++i;
            continue;
        }
        std::size_t runEnd = i;
        while (runEnd < lineEnd && isSpaces(runEnd)) ++runEnd;
        if (runEnd == lineEnd) return false;   // dropped at the end of the line
        for (std::size_t k = i; k < runEnd; ++k) {
            // Before the first {;} spaces are tabs; elsewhere they are typed spaces.
            if (runEnd == comment ? !isTab(k) : isTab(k)) return false;
        }
        i = runEnd;
    }
    return true;
}

// A line that reads back by construction goes out as it stands; the reader's state
// after it changes only in the comment that a tilde ends.
void MacroTextWriter::EmitAsItStands() {
    if (emittedCapacity_ < lineLength_ + WordTexts::kShort) {
        emittedCapacity_ = 2 * (lineLength_ + WordTexts::kShort);
        emitted_ = std::make_unique<char[]>(emittedCapacity_);
    }
    char* end = emitted_.get();
    EncoderState state = reference_.State();
    for (const Piece& p : line_) {
        // A short copy moves in kShort bytes; what lies beyond its text is overwritten next.
        if (p.shortCopy)
            std::memcpy(end, p.text.data(), WordTexts::kShort);
        else
            std::memcpy(end, p.text.data(), p.text.size());
        end += p.text.size();
        if (p.flags & WordTexts::kSetsComment) state.inComment = true;
        if (p.flags & WordTexts::kClearsComment) state.inComment = false;
    }
    state.tabFix = false;   // cleared by the text token of the line end
    reference_.SetState(state);
    TellLine(line_);
    out_.AppendBytes(emitted_.get(), static_cast<std::size_t>(end - emitted_.get()));
    out_.FlushIfFull();
    line_.clear();
    lineLength_ = 0;
    lineHasContext_ = false;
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
                                                     bool& failed) const {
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
        std::vector<std::uint16_t> words = ReadBack(text, end, state, failed);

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
    out_.AppendString(LineText(pieces, end));
    out_.FlushIfFull();
    firstBodyLine_ = false;
}

void MacroTextWriter::FinishLine(LineEnd end) {
    if (fastLines_ && end == LineEnd::CrLf && !lineHasContext_ && !firstBodyLine_ && !reference_.InBlockComment() &&
        !reference_.State().tabFix && ReadsBackByConstruction()) {
        EmitAsItStands();
        return;
    }
    std::vector<Piece> pending = std::move(line_);
    line_.clear();
    line_.reserve(kBreakAt + 8);
    lineLength_ = 0;
    lineHasContext_ = false;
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
            line_ = std::move(line);
            for (const Piece& p : line_) {
                lineLength_ += p.text.size();
                if (p.flags & WordTexts::kContext) lineHasContext_ = true;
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
    if (end == LineEnd::Break) {
        line_.push_back(marker(kBreakClose));
        lineLength_ = line_.back().text.size();
    }
}

void MacroTextWriter::Finish() {
    // One zero word at the end is the terminator the reader writes again; more must
    // be written out.
    if (pendingZeros_ == 1) pendingZeros_ = 0;
    FlushZeros();
    bool anything = std::any_of(line_.begin(), line_.end(), [](const Piece& p) { return p.hasWord; });
    if (anything) {
        FinishLine(LineEnd::EndOfBody);
    } else if (!line_.empty()) {
        Emit(line_, LineEnd::EndOfBody);
    }
    line_.clear();
    out_.Flush();
}

void WriteMacroText(BinaryFile& macro, const WpPrefix& prefix, const std::string& inputName, const NameLookup& names,
                    const NotationSettings& settings, OutputBuffer& out) {
    std::string description = ReadDescription(macro);
    MacroTextWriter writer(out, names, settings);
    writer.WriteHeader(NameForFileLine(inputName), description);
    MacroBodyReader body(macro, prefix.bodyOffset);
    for (;;) {
        const std::vector<std::uint16_t>& chunk = body.NextChunk();
        if (chunk.empty()) break;
        for (std::uint16_t word : chunk) writer.Word(word);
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

// A macro written as text in the notation, or as a WordPerfect 5 document that shows the
// same text with keys and commands in bold.
//
// The text is written so that it reads back to the same body words, every one of them.
// Each word is first written as the notation decodes it; a line that does not read back
// by construction is read back the way the text reader will read it (header rules for
// the first body line, the layout rules, the tokens) on a silent copy of the encoder,
// and a word whose text would read back as another word, or be lost, is written in the
// numeric form {\\class,value} instead.
// Lines the reader could not hold (over 253 characters) are broken inside an empty
// block comment, {(*} CR LF {*)}, which reads back as nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/binary_file.h"
#include "common/macro_file.h"
#include "common/name_lookup.h"
#include "common/notation.h"
#include "common/tool_frame.h"
#include "common/wp_prefix.h"
#include "converter/word_texts.h"

namespace converter {

// "File" and "Description" labels are padded to 15 characters.
inline constexpr const char* kFileLabel = "File           ";
inline constexpr const char* kDescriptionLabel = "Description    ";

// The input's name as the first line shows it: without directory and extension, in the
// letter case in which it was typed.
std::string NameForFileLine(const std::string& inputName);

// The description as the text's Description line can carry it, and the warning that
// tells what was cut (empty when nothing was). The description's range in the file may
// run on past where the description really ends: into the body (the bytes from
// bodyOffset on), through its own NUL, or over a line end; the line takes the
// description up to the first of these. The line also holds no more than the text
// reader takes, 253 characters with its label.
struct DescriptionLine {
    std::string text;      // as stored: extended characters in their 4-byte form
    std::string warning;
};
DescriptionLine DescriptionForText(const quillkit::DescriptionPacket& packet, std::uint32_t bodyOffset);

// The description as the "Description" line shows it: its extended characters as PC
// characters, a CR or LF in it as a blank.
std::string DescriptionLineText(const std::string& description);

// Writes the body words of one macro as text.
//
// Each word's text goes straight into the block that is written out, as the word comes.
// At the end of a line the writer decides whether the line reads back as it stands:
// when none of its words depends on its neighbours (see WordTexts), the reader is in no
// state that changes them, and the tabs and typed spaces stand where the reader keeps
// them (a tab before the line end taking the numeric form), it does by construction,
// and the text stays as written. The other lines (the first body line, lines with a
// typed "{", key 0x8010 or a word without a form that reads back, spaces the reader
// would take as other layout, the end of the body) are read back and fixed.
class MacroTextWriter {
public:
    // Told of every body line as it is written, with the number of body words it holds
    // (a line that the writer breaks holds the words before the break), so that a
    // caller can tell on which line of the text each word stands.
    class LineObserver {
    public:
        virtual ~LineObserver() = default;
        virtual void LineWritten(std::size_t words) = 0;
    };

    MacroTextWriter(quillkit::OutputBuffer& out, const quillkit::NameLookup& names,
                    const quillkit::NotationSettings& settings);

    // The "File" and "Description" lines and the empty line after them. The
    // description is given as stored (extended characters in their 4-byte form).
    void WriteHeader(const std::string& fileName, const std::string& description);
    void Word(std::uint16_t word);
    // The same for many words, most of them in one tight pass.
    void Words(const std::uint16_t* words, std::size_t count);
    // Writes what is left of the last line.
    void Finish();
    // Reads every line back, those that read back by construction too: a check of the
    // construction, for tests and fuzzing. The text is the same either way.
    void ReadBackEveryLine() { fastLines_ = false; }
    void ObserveLines(LineObserver* observer) { observer_ = observer; }

    // What the reader carries from the lines before into a line: its state (the comment
    // command's own, which decides only the reader's warning about a code inside a
    // comment, included but never compared) and whether it is the first body line.
    struct LineStart {
        quillkit::EncoderState state;
        bool firstBodyLine = true;
        // Two line starts from which the same words give the same text.
        bool SameText(const LineStart& other) const;
    };
    // Whether the writer stands at the start of a line with nothing held back; the state
    // there.
    bool AtLineStart() const { return line_.empty() && pendingZeros_ == 0; }
    LineStart StateAtLineStart() const { return LineStart{reference_.State(), firstBodyLine_}; }
    // For a piece of a body converted apart: starts over at a line start in that state,
    // with nothing in the block.
    void StartAt(const LineStart& start);
    // Writes out what the block holds (a piece's text, all of it).
    void FlushBlock() { WriteBlock(); }
    // The text of a piece converted apart from a line start like the writer's own: what
    // the block holds goes out first, then the text, and the writer goes on after it.
    void PutConverted(std::string_view text, const LineStart& after);
    // Warnings of words without a form that reads back go to this string instead of
    // standard output (nullptr: standard output again).
    void CollectWarnings(std::string* warnings) { warnings_ = warnings; }

    // The longest line content the text reader takes (without CR LF).
    static constexpr std::size_t kMaxLine = 253;
    // A line is broken before a word that would take it past this many characters, which
    // leaves room for numeric forms and the block-comment break.
    static constexpr std::size_t kBreakAt = 200;
    // The text goes out in blocks of at least this many bytes (the last one excepted).
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

private:
    // How a piece of the line stands in the text.
    enum class Form : std::uint8_t { Text, Numeric, BreakOpen, BreakClose };
    // A piece of the line being written, whose text already stands in the block.
    struct Record {
        std::uint16_t word = 0;
        std::uint16_t flags = 0;    // the word's WordTexts flags
        Form form = Form::Text;
    };
    // A piece of a line that is read back.
    struct Piece {
        std::uint16_t word = 0;
        bool hasWord = true;        // false for the break markers
        bool numeric = false;       // written as {\\class,value}
        std::uint16_t flags = 0;    // the word's WordTexts flags
        std::string_view text;      // the text as written now (in the word table)
    };
    enum class LineEnd { CrLf, Break, EndOfBody };

    void AddWord(std::uint16_t word, const WordTexts::Entry& entry, bool numeric);
    void Put(const Record& record, std::string_view text);
    std::string_view TextOf(const Record& record);
    bool MakeNumeric(Piece& piece);
    void FlushZeros();
    void FinishLine(LineEnd end);
    // The line reads back as it stands (with a tab before its line end in the numeric
    // form): fixed in the block, and the reader's state after it kept. False otherwise.
    bool FinishByConstruction(LineEnd end);
    // Under the ordinary space as space character: whether the tabs and typed spaces of
    // the pieces [begin, stop) stand where the reader keeps them.
    bool SpacesReadBack(std::size_t begin, std::size_t stop, bool leading, bool trailing,
                        std::size_t solid) const;
    // The line read back and fixed, then written.
    void ProveLine(LineEnd end);
    // Fixes the pieces until they read back; false when a line end became numeric and
    // the line goes on.
    bool FixLine(std::vector<Piece>& pieces, LineEnd end, quillkit::EncoderState& stateAfter);
    bool FixHeaderRules(std::vector<Piece>& pieces, LineEnd end);
    std::string LineText(const std::vector<Piece>& pieces, LineEnd end) const;
    // Reads the line back as the text reader would; the words it gives.
    // unrecognisedBrace, when given, tells which "{" of the line (counted from 0) opens
    // the first brace token that is no name, or kNotStuck.
    std::vector<std::uint16_t> ReadBack(const std::string& text, LineEnd end, quillkit::EncoderState& state,
                                        bool& failed, std::size_t* unrecognisedBrace = nullptr) const;
    void Emit(const std::vector<Piece>& pieces, LineEnd end);
    void WarnUnreadable(std::uint16_t word, std::string_view text);

    // The block: a new line starts with room for a whole line; a full block goes out.
    void StartLine();
    void Append(std::string_view text);
    void EnsureRoom(std::size_t count);
    void WriteBlock();
    void ClearLine();

    quillkit::OutputBuffer& out_;
    quillkit::NotationSettings settings_;
    WordTexts texts_;
    quillkit::NotationEncoder reference_;   // the reader's state at the start of the line
    std::vector<Record> line_;
    std::vector<Record> fastRecords_;       // room for the records of one pass of Words
    std::size_t lineLength_ = 0;            // the bytes of the line in the block
    std::uint16_t lineFlags_ = 0;           // the flags of its words, together
    bool fastLines_ = true;                 // lines may read back by construction
    bool firstBodyLine_ = true;
    std::size_t pendingZeros_ = 0;
    std::unique_ptr<char[]> block_;
    std::size_t capacity_ = 0;
    std::size_t held_ = 0;
    // Set by FixLine: the piece that cannot read back, when words follow it in the line.
    static constexpr std::size_t kNotStuck = static_cast<std::size_t>(-1);
    std::size_t stuckAt_ = kNotStuck;
    LineObserver* observer_ = nullptr;
    std::string* warnings_ = nullptr;
    void TellLine(const std::vector<Piece>& pieces);
};

// Macro input (a classified file, its name as typed) to text.
void WriteMacroText(quillkit::BinaryFile& macro, const quillkit::WpPrefix& prefix, const std::string& inputName,
                    const quillkit::NameLookup& names, const quillkit::NotationSettings& settings,
                    quillkit::OutputBuffer& out);

// Macro input to a WordPerfect 5 document.
void WriteMacroDocument(quillkit::BinaryFile& macro, const quillkit::WpPrefix& prefix, const std::string& inputName,
                        const quillkit::NameLookup& names, quillkit::OutputBuffer& out);

}  // namespace converter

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

// The description as the "Description" line shows it: its extended characters as PC
// characters, a CR or LF in it as a blank.
std::string DescriptionLineText(const std::string& description);

// Writes the body words of one macro as text.
//
// Most lines read back by construction: when no word in them depends on its neighbours
// (see WordTexts) and their tabs and typed spaces stand where the reader keeps them, the
// texts of their words are copied out as they are. The other lines (the first body line,
// lines with a typed "{", key 0x8010, a tab at the end, spaces the reader would take as
// layout, broken lines, the end of the body) are read back and fixed.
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
    // Writes what is left of the last line.
    void Finish();
    // Reads every line back, those that read back by construction too: a check of the
    // construction, for tests and fuzzing. The text is the same either way.
    void ReadBackEveryLine() { fastLines_ = false; }
    void ObserveLines(LineObserver* observer) { observer_ = observer; }

    // The longest line content the text reader takes (without CR LF).
    static constexpr std::size_t kMaxLine = 253;
    // A line is broken before a word that would take it past this many characters, which
    // leaves room for numeric forms and the block-comment break.
    static constexpr std::size_t kBreakAt = 200;

private:
    struct Piece {
        std::uint16_t word = 0;
        bool hasWord = true;        // false for the break markers
        bool numeric = false;       // written as {\\class,value}
        bool shortCopy = false;     // text is a WordTexts short copy (kShort bytes readable)
        std::uint16_t flags = 0;    // the word's WordTexts flags
        std::string_view text;      // the text as written now (in the word table)
    };
    enum class LineEnd { CrLf, Break, EndOfBody };

    Piece MakePiece(std::uint16_t word);
    bool MakeNumeric(Piece& piece);
    void AddPiece(const Piece& piece);
    void FlushZeros();
    void FinishLine(LineEnd end);
    bool ReadsBackByConstruction() const;
    void EmitAsItStands();
    // Fixes the pieces until they read back; false when a line end became numeric and
    // the line goes on.
    bool FixLine(std::vector<Piece>& pieces, LineEnd end, quillkit::EncoderState& stateAfter);
    bool FixHeaderRules(std::vector<Piece>& pieces, LineEnd end);
    std::string LineText(const std::vector<Piece>& pieces, LineEnd end) const;
    // Reads the line back as the text reader would; the words it gives.
    std::vector<std::uint16_t> ReadBack(const std::string& text, LineEnd end, quillkit::EncoderState& state,
                                        bool& failed) const;
    void Emit(const std::vector<Piece>& pieces, LineEnd end);
    void WarnUnreadable(std::uint16_t word, std::string_view text);

    quillkit::OutputBuffer& out_;
    quillkit::NotationSettings settings_;
    WordTexts texts_;
    quillkit::NotationEncoder reference_;   // the reader's state at the start of the line
    std::vector<Piece> line_;
    std::size_t lineLength_ = 0;
    bool lineHasContext_ = false;           // a word of the line depends on its neighbours
    bool fastLines_ = true;                 // lines may read back by construction
    bool firstBodyLine_ = true;
    std::size_t pendingZeros_ = 0;
    std::unique_ptr<char[]> emitted_;       // a line as it goes out
    std::size_t emittedCapacity_ = 0;
    // Set by FixLine: the piece that cannot read back, when words follow it in the line.
    static constexpr std::size_t kNotStuck = static_cast<std::size_t>(-1);
    std::size_t stuckAt_ = kNotStuck;
    LineObserver* observer_ = nullptr;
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

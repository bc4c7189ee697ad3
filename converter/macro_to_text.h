// A macro written as text in the notation, or as a WordPerfect 5 document that shows the
// same text with keys and commands in bold.
//
// The text is written so that it reads back to the same body words. Each word is first
// written as the notation decodes it; each finished line is then read back the way the
// text reader will read it (header rules for the first body line, the layout rules, the
// tokens) on a silent copy of the encoder, and a word whose text would read back as
// another word, or be lost, is written in the numeric form {\\class,value} instead.
// Lines the reader could not hold (over 253 characters) are broken inside an empty
// block comment, {(*} CR LF {*)}, which reads back as nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/binary_file.h"
#include "common/name_lookup.h"
#include "common/notation.h"
#include "common/tool_frame.h"
#include "common/wp_prefix.h"

namespace converter {

// "File" and "Description" labels are padded to 15 characters.
inline constexpr const char* kFileLabel = "File           ";
inline constexpr const char* kDescriptionLabel = "Description    ";

// The input's name as the first line shows it: without directory and extension, in the
// letter case in which it was typed.
std::string NameForFileLine(const std::string& inputName);

// Writes the body words of one macro as text.
class MacroTextWriter {
public:
    MacroTextWriter(quillkit::OutputBuffer& out, const quillkit::NameLookup& names,
                    const quillkit::NotationSettings& settings);

    // The "File" and "Description" lines and the empty line after them. The
    // description is given as stored (extended characters in their 4-byte form).
    void WriteHeader(const std::string& fileName, const std::string& description);
    void Word(std::uint16_t word);
    // Writes what is left of the last line.
    void Finish();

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
        std::string text;           // the text as written now
    };
    enum class LineEnd { CrLf, Break, EndOfBody };

    Piece MakePiece(std::uint16_t word);
    bool IntrinsicallySafe(std::uint16_t word, const std::string& text);
    bool MakeNumeric(Piece& piece);
    void AddPiece(Piece piece);
    void FlushZeros();
    void FinishLine(LineEnd end);
    // Fixes the pieces until they read back; false when a line end became numeric and
    // the line goes on.
    bool FixLine(std::vector<Piece>& pieces, LineEnd end, quillkit::EncoderState& stateAfter);
    bool FixHeaderRules(std::vector<Piece>& pieces, LineEnd end);
    std::string LineText(const std::vector<Piece>& pieces, LineEnd end) const;
    // Reads the line back as the text reader would; the words it gives.
    std::vector<std::uint16_t> ReadBack(const std::string& text, LineEnd end, quillkit::EncoderState& state,
                                        bool& failed) const;
    void Emit(const std::vector<Piece>& pieces, LineEnd end);
    void WarnUnreadable(std::uint16_t word, const std::string& text);

    quillkit::OutputBuffer& out_;
    const quillkit::NameLookup& names_;
    quillkit::NotationSettings settings_;
    quillkit::NotationEncoder reference_;   // the reader's state at the start of the line
    std::vector<Piece> line_;
    std::size_t lineLength_ = 0;
    bool firstBodyLine_ = true;
    std::size_t pendingZeros_ = 0;
    // Set by FixLine: the piece that cannot read back, when words follow it in the line.
    static constexpr std::size_t kNotStuck = static_cast<std::size_t>(-1);
    std::size_t stuckAt_ = kNotStuck;
    std::vector<std::int8_t> safeCache_;     // per word: -1 unknown, 0 numeric, 1 safe
};

// Macro input (a classified file, its name as typed) to text.
void WriteMacroText(quillkit::BinaryFile& macro, const quillkit::WpPrefix& prefix, const std::string& inputName,
                    const quillkit::NameLookup& names, const quillkit::NotationSettings& settings,
                    quillkit::OutputBuffer& out);

// Macro input to a WordPerfect 5 document.
void WriteMacroDocument(quillkit::BinaryFile& macro, const quillkit::WpPrefix& prefix, const std::string& inputName,
                        const quillkit::NameLookup& names, quillkit::OutputBuffer& out);

}  // namespace converter

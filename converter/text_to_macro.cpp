/*
 * Joins a reader, the shared encoder and a macro writer for each of two kinds of input. Text is
 * pulled: WriteTextAsMacro asks for one prepared line at a time, encodes it and passes the words
 * on. A document is pushed: ReadDocument is given a DocumentEncoding, whose methods encode and
 * write as they are called. In both, the header is written from a callback and Finish comes last.
 */
#include "converter/text_to_macro.h"

#include <string>
#include <vector>

#include "common/macro_file.h"
#include "converter/document_reader.h"
#include "converter/input_buffer.h"
#include "converter/macro_writer.h"
#include "converter/text_reader.h"

namespace converter {

using namespace quillkit;

void WriteTextAsMacro(BinaryFile& text, const NameLookup& names, const MacroStamp& stamp,
                      const NotationSettings& settings, OutputBuffer& out, bool utf8) {
    MacroWriter writer(out, stamp.productType, stamp.majorVersion, stamp.minorVersion);
    InputBuffer input(text, true);
    input.Fill();
    TextReader reader(input, settings.spaceChar,
                      [&writer](const std::string& description) { writer.WriteHeader(description); });
    reader.SetUtf8(utf8);
    // One encoder serves the whole text, so its state, such as an open block comment, can carry
    // from line to line.
    NotationEncoder encoder(names, settings);
    encoder.SetQuoteInUtf8(utf8);
    std::string line;
    std::vector<std::uint16_t> words;
    // Warned of once a run, at the first line where it happens.
    bool spacesWarned = false;
    while (reader.NextLine(line)) {
        words.clear();
        encoder.SetInputLine(reader.LineNumber());
        encoder.EncodeTokens(line, words);
        writer.Words(words);
        // The encoder is asked first, so the call is made for every line, even after the warning
        // has been given.
        if (encoder.TakeShortSpaceRun() && !spacesWarned) {
            spacesWarned = true;
            StdOut() << "Warning: the spaces between words on line " << reader.LineNumber()
                     << " were read as a tab.  A typed space is written as the space character (or use /s)\n";
        }
    }
    // A text without a body line never ran the header callback, so this is then the first
    // description the writer gets.
    writer.Finish(reader.Description());
}

namespace {

// The encoder's side of a document: names in braces without the numeric forms.
class DocumentEncoding : public DocumentWordSink {
public:
    DocumentEncoding(const NameLookup& names, MacroWriter& writer) : encoder_(names), writer_(writer) {
        encoder_.SetInputLine(line_);
    }

    void Word(std::uint16_t word) override { writer_.Word(word); }
    bool InBlockComment() const override { return encoder_.InBlockComment(); }
    // The state is copied, changed and set back, so the rest of it is kept.
    void ClearInComment() override {
        EncoderState state = encoder_.State();
        state.inComment = false;
        encoder_.SetState(state);
    }
    // A two-character token is tried as a block comment marker before the name lookup, and a
    // marker writes no words here. An unknown name is warned of and returns false with nothing
    // written, which leaves the token to the caller.
    bool BraceToken(std::string_view token) override {
        if (token.size() == 2 && encoder_.ApplyBlockCommentMarker(token)) return true;
        std::optional<std::uint16_t> word = encoder_.LookUpName(token);
        if (!word) {
            encoder_.WarnUnrecognised(token);
            return false;
        }
        words_.clear();
        encoder_.WriteRecognised(token, *word, words_);
        for (std::uint16_t w : words_) writer_.Word(w);
        // A document has no tab fix.
        EncoderState state = encoder_.State();
        state.tabFix = false;
        encoder_.SetState(state);
        return true;
    }
    void BodyStarts(const std::string& description) override { writer_.WriteHeader(description); }
    // line_ starts at 1 and the constructor has already set it, so the first line end makes it 2.
    void LineEnds() override { encoder_.SetInputLine(++line_); }

private:
    std::size_t line_ = 1;
    NotationEncoder encoder_;
    MacroWriter& writer_;
    std::vector<std::uint16_t> words_;
};

}  // namespace

void WriteDocumentAsMacro(BinaryFile& document, const NameLookup& names, const MacroStamp& stamp,
                          OutputBuffer& out) {
    MacroWriter writer(out, stamp.productType, stamp.majorVersion, stamp.minorVersion);
    InputBuffer input(document, false);
    input.Fill();
    DocumentEncoding encoding(names, writer);
    ReadDocument(input, encoding);
    writer.Finish(kDefaultDescription);
}

}  // namespace converter

/*
 * Turns notation text into macro words and back, both ways with the same name table and with a
 * plain blank as the space character. The table is loaded on the first call that needs it and
 * shared by later ones, while each encoding gets an encoder of its own.
 */
#include "support/notation_words.h"

#include "common/name_table.h"
#include "common/notation.h"

namespace quillkit::testing {

namespace {

const KeyNameTable& ShippedNames() {
    static const KeyNameTable table = [] {
        KeyNameTable t;
        t.Load(NameFileChoice::Mrs(std::string(QUILLKIT_BUILD_DIR) + "/data/quillkit-wp51.mrs"), NameForm::Both);
        return t;
    }();
    return table;
}

NotationSettings TypedSpaces() {
    NotationSettings settings;
    settings.spaceChar = ' ';
    return settings;
}

}  // namespace

std::vector<std::uint16_t> NotationWords(std::string_view text) {
    // A line end reaches the encoder as two characters: "a\nb" becomes "a\r\nb". A '\r' already in
    // the text is kept, not merged.
    std::string withLineEnds;
    for (char c : text) {
        if (c == '\n') withLineEnds += '\r';
        withLineEnds += c;
    }
    NotationEncoder encoder(ShippedNames(), TypedSpaces());
    encoder.SetWarningsEnabled(false);
    std::vector<std::uint16_t> words;
    encoder.EncodeTokens(withLineEnds, words);
    return words;
}

std::string WordsNotation(const std::vector<std::uint16_t>& words) {
    std::string text;
    for (std::uint16_t w : words) {
        switch (w) {
            case 0x0000: text += "{\\\\0,0}"; break;
            case 0x0009: text += "\\t"; break;
            case 0x000A: text += "\\n"; break;
            case 0x000D: text += "\\r"; break;
            default: text += DecodeWord(w, TypedSpaces(), ShippedNames());
        }
    }
    return text;
}

}  // namespace quillkit::testing

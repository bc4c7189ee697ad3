// What the fuzz targets of `quillkit find` share: a pattern compiled with its warnings
// kept quiet, and a pattern written into a body as the words it stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/macro_word.h"
#include "common/tool_frame.h"
#include "finder/search.h"
#include "quillkit/text_search.h"

namespace quillkit::fuzz {

// Nothing when the pattern ends the run (a bad expression, a bad number after Var).
inline std::optional<quillkit_cli::FindPattern> CompiledQuietly(std::string_view pattern,
                                                                const quillkit_cli::FindOptions& options,
                                                                const NameLookup& names) {
    std::ostringstream quiet;
    SetStdOut(&quiet);
    std::vector<std::string> warnings;
    std::optional<quillkit_cli::FindPattern> compiled;
    try {
        compiled.emplace(pattern, options, names, warnings);
    } catch (const FatalStop&) {
    }
    SetStdOut(nullptr);
    return compiled;
}

// A brace name the table knows as its word, any other text as typed characters; with
// silentBetween a word without text after each character.
inline std::vector<std::uint16_t> PatternWords(std::string_view pattern, const NameLookup& names,
                                               bool silentBetween = false) {
    std::vector<std::uint16_t> words;
    finder::CutFindText(pattern, &names, [&](const finder::FindPiece& piece) {
        if (piece.brace && piece.word) {
            words.push_back(*piece.word);
            return;
        }
        const std::string text = piece.brace ? "{" + std::string(piece.text) + "}" : std::string(piece.text);
        for (unsigned char c : text) {
            words.push_back(finder::TextCharacterWord(c));
            if (silentBetween) words.push_back(kNoKeystrokeWord);
        }
    });
    return words;
}

}  // namespace quillkit::fuzz

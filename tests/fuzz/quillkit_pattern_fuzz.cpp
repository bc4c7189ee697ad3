// The pattern compiler of `quillkit find` under libFuzzer: any pattern, fixed text or
// an expression, with or without letter case. Nothing may crash; and a fixed pattern of
// printable ASCII, written into a macro body as its words (a brace name the table knows
// as its word, any other text as typed characters), is found in that macro.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "common/tool_frame.h"
#include "finder/search.h"
#include "fuzz/fuzz_names.h"
#include "quillkit/text_search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit;
    using namespace quillkit_cli;
    static fuzz::FuzzNames names;
    if (size < 1 || size > 512) return 0;
    FindOptions options;
    options.regex = (data[0] & 1) != 0;
    options.ignoreCase = (data[0] & 2) != 0;
    const std::string pattern(reinterpret_cast<const char*>(data + 1), size - 1);
    std::ostringstream quiet;
    SetStdOut(&quiet);
    std::vector<std::string> warnings;
    std::optional<FindPattern> compiled;
    try {
        compiled.emplace(pattern, options, names, warnings);
    } catch (const FatalStop&) {
        SetStdOut(nullptr);
        return 0;
    }

    // The pattern written into a body, on a line between two others.
    MacroSource macro;
    macro.prefix.fileType = 1;
    macro.description = "x";
    bool printable = true;
    for (unsigned char c : pattern) printable = printable && c >= 32 && c < 127;
    macro.words = {'a', 0x000A};
    finder::CutFindText(pattern, &names, [&](const finder::FindPiece& piece) {
        if (piece.brace && piece.word) {
            macro.words.push_back(*piece.word);
            return;
        }
        const std::string text = piece.brace ? "{" + std::string(piece.text) + "}" : std::string(piece.text);
        for (unsigned char c : text) macro.words.push_back(finder::TextCharacterWord(c));
    });
    macro.words.push_back(0x000A);
    macro.words.push_back('b');
    SearchTexts texts(names);
    std::vector<FoundLine> found = FindInMacro(macro, *compiled, options, texts);
    SetStdOut(nullptr);
    for (const FoundLine& line : found)
        for (auto [b, e] : line.spans)
            if (b > e || e > line.text.size()) std::abort();
    if (!options.regex && printable && found.empty()) std::abort();
    return 0;
}

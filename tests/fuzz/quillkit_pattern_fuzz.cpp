// The pattern compiler of `quillkit find` under libFuzzer: any pattern, fixed text or
// an expression, with or without letter case. Nothing may crash; and a fixed pattern of
// printable ASCII, written into a macro body as its words (a brace name the table knows
// as its word, any other text as typed characters), is found in that macro.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/find_fuzz.h"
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
    std::optional<FindPattern> compiled = fuzz::CompiledQuietly(pattern, options, names);
    if (!compiled) return 0;

    // The pattern written into a body, on a line between two others.
    MacroSource macro;
    macro.prefix.fileType = 1;
    macro.description = "x";
    bool printable = true;
    for (unsigned char c : pattern) printable = printable && c >= 32 && c < 127;
    macro.words = {'a', 0x000A};
    for (std::uint16_t w : fuzz::PatternWords(pattern, names)) macro.words.push_back(w);
    macro.words.push_back(0x000A);
    macro.words.push_back('b');
    SearchTexts texts(names);
    std::vector<FoundLine> found = FindInMacro(macro, *compiled, options, texts);
    for (const FoundLine& line : found)
        for (auto [b, e] : line.spans)
            if (b > e || e > line.text.size()) std::abort();
    if (!options.regex && printable && found.empty()) std::abort();
    return 0;
}

// The prefilter of `quillkit find` under libFuzzer: for any pattern and any body, a body
// that the prefilter passes over holds no match, and the search with the prefilter finds
// exactly what the full search finds.
//
// Input: a byte of flags (1 an expression, 2 letter case ignored, 4 the pattern's own
// words put into the body, 8 a word without text put among them), a byte with the
// pattern's length, the pattern, a byte giving where in the body the pattern's words
// go, and the body's words (two bytes each, low byte first).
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
    static const AllWordTexts all(names, 1);
    if (size < 2 || size > 4096) return 0;
    const std::uint8_t flags = data[0];
    const std::size_t length = std::min<std::size_t>(data[1], size - 2);
    const std::string pattern(reinterpret_cast<const char*>(data + 2), length);
    std::size_t at = 2 + length;
    const std::uint8_t place = at < size ? data[at++] : 0;

    FindOptions options;
    options.regex = (flags & 1) != 0;
    options.ignoreCase = (flags & 2) != 0;
    options.description = false;
    const std::optional<FindPattern> compiled = fuzz::CompiledQuietly(pattern, options, names);
    if (!compiled) return 0;
    const BodyPrefilter prefilter(*compiled, options, all);

    MacroSource macro;
    macro.prefix.fileType = 1;
    for (; at + 1 < size; at += 2) macro.words.push_back(static_cast<std::uint16_t>(data[at] | data[at + 1] << 8));
    if (flags & 4) {
        const std::vector<std::uint16_t> own = fuzz::PatternWords(pattern, names, (flags & 8) != 0);
        const std::size_t where = macro.words.empty() ? 0 : place % (macro.words.size() + 1);
        macro.words.insert(macro.words.begin() + static_cast<std::ptrdiff_t>(where), own.begin(), own.end());
    }

    SearchTexts texts(names);
    const std::vector<FoundLine> full = FindInMacro(macro, *compiled, options, texts);
    if (!full.empty() && !prefilter.MayMatch(macro.words)) std::abort();
    const std::vector<FoundLine> filtered = FindInMacro(macro, *compiled, options, texts, false, &prefilter);
    if (filtered.size() != full.size()) std::abort();
    for (std::size_t i = 0; i < full.size(); ++i)
        if (filtered[i].line != full[i].line || filtered[i].text != full[i].text || filtered[i].spans != full[i].spans)
            std::abort();
    return 0;
}

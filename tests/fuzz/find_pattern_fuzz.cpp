// Glimmar's pattern preparation under libFuzzer: any FindText, with a fixed name table.
// The oracle: a macro whose description holds the description pattern and whose body
// holds the body pattern is found in both places (the description only without a
// brace token), and a brace token always turns the folding off.
#include <sstream>
#include <string>

#include "common/macro_file.h"
#include "common/wp_prefix.h"
#include "finder/search.h"
#include "fuzz/fuzz_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit;
    static fuzz::FuzzNames names;
    if (size < 1) return 0;
    const bool caseInsensitive = (data[0] & 1) != 0;
    const std::string findText(reinterpret_cast<const char*>(data + 1), size - 1);
    std::ostringstream warnings;
    SetStdOut(&warnings);
    finder::SearchPatterns patterns;
    try {
        patterns = finder::PrepareSearch(findText, caseInsensitive, &names);
    } catch (const FatalStop&) {
        SetStdOut(nullptr);
        return 0;
    }
    SetStdOut(nullptr);
    if (patterns.hasSymbol && patterns.caseInsensitive) std::abort();
    if (patterns.bodyPattern.size() > 2 * findText.size()) std::abort();

    // A readable macro: the prefix, an empty index block, then the description pattern,
    // then the body pattern at bodyOffset.
    WpPrefix prefix;
    prefix.magic = kWpMagic;
    prefix.fileType = kFileTypeMacro;
    prefix.bodyOffset = static_cast<std::uint32_t>(kDescriptionOffset + patterns.descPattern.size());
    const auto head = prefix.ToBytes();
    std::string file(head.begin(), head.end());
    file.append(kIndexBlockSize, '\0');
    file += patterns.descPattern + patterns.bodyPattern;
    if (file.size() > finder::kSearchBufferSize) return 0;
    finder::FileHits hits =
        finder::SearchBytes(patterns, reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    if (!hits.searched) std::abort();
    if (!patterns.bodyPattern.empty() && !hits.inBody) std::abort();
    if (!patterns.descPattern.empty() && !patterns.hasSymbol && !hits.inDescription) std::abort();
    if (patterns.hasSymbol && hits.inDescription) std::abort();
    return 0;
}

// Glimmar's file search under libFuzzer: any file bytes, searched with a few fixed
// patterns. The oracle is a plain scan of the ranges the prefix gives; a macro or
// document saved with a password (a non-zero key) holds cipher text and is passed over.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "common/code_page.h"
#include "common/wp_prefix.h"
#include "common/macro_file.h"
#include "finder/search.h"
#include "fuzz/fuzz_names.h"

namespace {

bool PlainScan(const std::string& pattern, const std::uint8_t* data, std::size_t size, bool fold) {
    if (pattern.empty()) return false;
    for (std::size_t at = 0; at + pattern.size() <= size; ++at) {
        std::size_t j = 0;
        while (j < pattern.size() &&
               (fold ? quillkit::UpperCp437(data[at + j]) : data[at + j]) == static_cast<std::uint8_t>(pattern[j]))
            ++j;
        if (j == pattern.size()) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit;
    static fuzz::FuzzNames names;
    static const std::vector<finder::SearchPatterns> kPatterns = [] {
        std::ostringstream warnings;
        SetStdOut(&warnings);
        std::vector<finder::SearchPatterns> all;
        for (auto [text, fold] : std::initializer_list<std::pair<const char*, bool>>{
                 {"WPC", false}, {"a", true}, {"ab", false}, {"{Home}", false}, {"x{VAR 1}~", false},
                 {"\x82t", true}, {"{nosuch}", false}, {"", false}})
            all.push_back(finder::PrepareSearch(text, fold, &names));
        SetStdOut(nullptr);
        return all;
    }();
    if (size < 1) return 0;
    const finder::SearchPatterns& patterns = kPatterns[data[0] % kPatterns.size()];
    const std::uint8_t* file = data + 1;
    const std::size_t n = std::min(size - 1, finder::kSearchBufferSize);
    const finder::FileHits hits = finder::SearchBytes(patterns, file, n);

    finder::FileHits expected;
    if (n >= kWpPrefixSize) {
        WpPrefix prefix = WpPrefix::FromBytes(file);
        // A macro too short for its index block, or whose body begins inside it, is
        // damaged and passed over like a keyed file.
        const bool damaged = prefix.fileType == 1 && (n < kDescriptionOffset || prefix.bodyOffset < kDescriptionOffset);
        if (IsWpFile(prefix) && prefix.encryptionKey == 0 && (prefix.fileType == 1 || prefix.fileType == 3) &&
            !damaged) {
            std::size_t split = prefix.fileType == 1 ? std::min<std::size_t>(prefix.bodyOffset, n) : 0;
            std::size_t descEnd = prefix.fileType == 1 ? split : n;
            expected.searched = true;
            expected.inDescription =
                !patterns.hasSymbol && PlainScan(patterns.descPattern, file, descEnd, patterns.caseInsensitive);
            expected.inBody = PlainScan(patterns.bodyPattern, file + split, n - split, patterns.caseInsensitive);
        }
    }
    if (hits.searched != expected.searched || hits.inDescription != expected.inDescription ||
        hits.inBody != expected.inBody)
        std::abort();
    return 0;
}

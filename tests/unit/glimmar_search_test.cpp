#include "finder/search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/code_page.h"
#include "common/tool_frame.h"
#include "support/fatal_message.h"
#include "support/macro_builder.h"
#include "support/memory_names.h"

namespace finder {
namespace {

using quillkit::StreamCapture;
using quillkit::testing::FatalMessageOf;
using quillkit::testing::MacroBuilder;
using quillkit::testing::MemoryNames;
using quillkit::testing::WordBytes;

const MemoryNames kNames{{0xFF00, "VAR "}, {0xFE00, "ALT "}, {0xFD00, "KEY MACRO "}, {0xFC01, "ASSIGN"},
                         {0xFC0A, "CHAR"},  {0x8008, "Home"}, {0x8069, "Alt Home"}};

struct PatternCase {
    const char* findText;
    bool caseInsensitive;
    std::vector<std::uint16_t> bodyWords;   // BodyPattern as words
    const char* descPattern;
    bool hasSymbol;
    const char* warnings;
};

TEST(GlimmarPatterns, FindTextBecomesTheWordsOfABody) {
    const PatternCase kCases[] = {
        {"abc", false, {'a', 'b', 'c'}, "abc", false, ""},
        {"abc", true, {'A', 'B', 'C'}, "ABC", false, ""},
        // Control and PC characters become WordPerfect characters, but not when folded.
        {"a\tb", false, {'a', 0x0401, 'b'}, "a\tb", false, ""},
        {"\x82t\x82", false, {0x0129, 't', 0x0129}, "\x82t\x82", false, ""},
        {"\x82t\x82", true, {0x0090, 'T', 0x0090}, "\x90T\x90", false, ""},
        {"\x7f", false, {0x007F}, "\x7f", false, ""},
        // Names whatever their case, suffixes by class; /C gives way to a brace token.
        {"x{assign}1~", true, {'x', 0xFC01, '1', '~'}, "x{assign}1~", true, ""},
        {"{HOME}{alt home}", false, {0x8008, 0x8069}, "{HOME}{alt home}", true, ""},
        {"{Var 1}{VAR 255}", false, {0xFF01, 0xFFFF}, "{Var 1}{VAR 255}", true, ""},
        {"{VAR x12}", false, {0xFF0C}, "{VAR x12}", true, ""},
        {"{KEY MACRO 7}", false, {0xFD07}, "{KEY MACRO 7}", true, ""},
        {"{ALT q}{alt Q}{ALT }", false, {0xFE51, 0xFE51, 0xFE00}, "{ALT q}{alt Q}{ALT }", true, ""},
        // Unrecognised: warned about and searched as text, still a symbol.
        {"{Nosuch}", true, {'{', 'N', 'o', 's', 'u', 'c', 'h', '}'}, "{Nosuch}", true,
         "Warning: {Nosuch} not recognized. Treating as text\n"},
        {"{}", false, {'{', '}'}, "{}", true, "Warning: {} not recognized. Treating as text\n"},
        {"{VAR 1234}", false, {'{', 'V', 'A', 'R', ' ', '1', '2', '3', '4', '}'}, "{VAR 1234}", true,
         "Warning: {VAR 1234} not recognized. Treating as text\n"},
        // No brace token: 17 characters before the "}", a "{" inside, a "{" at the end.
        {"{abcdefghijklmnopq}", true,
         {'{', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', '}'},
         "{ABCDEFGHIJKLMNOPQ}", false, ""},
        {"a{b{Home}", false, {'a', '{', 'b', 0x8008}, "a{b{Home}", true, ""},
        {"x{", false, {'x', '{'}, "x{", false, ""},
        {"", false, {}, "", false, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.findText);
        StreamCapture capture;
        SearchPatterns p = PrepareSearch(c.findText, c.caseInsensitive, &kNames);
        EXPECT_EQ(p.bodyPattern, WordBytes(c.bodyWords));
        EXPECT_EQ(p.descPattern, c.descPattern);
        EXPECT_EQ(p.hasSymbol, c.hasSymbol);
        EXPECT_EQ(p.caseInsensitive, c.caseInsensitive && !c.hasSymbol);
        EXPECT_EQ(capture.StdOut(), c.warnings);
    }
}

TEST(GlimmarPatterns, ABadSuffixEndsTheRun) {
    const std::pair<const char*, const char*> kCases[] = {
        {"{VAR x}", "Error involving Var, Alt, or Key Macro"},
        {"{KEY MACRO b}", "Error involving Var, Alt, or Key Macro"},
        {"{KEY MACRO 1x}", "Error involving Var, Alt, or Key Macro"},
        {"{ALT ab}", "Too many characters after Alt, Ctrl, or the like"},
        {"{VAR 256}", "Var, Alt, or Key Macro number above 255: {VAR 256}"},
    };
    for (const auto& [text, message] : kCases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FatalMessageOf([&] { PrepareSearch(text, false, &kNames); }), message);
    }
}

TEST(GlimmarPatterns, TablesOfProductTypeTwoTellVarFromAltByTheSuffix) {
    const MemoryNames names({{0xFF00, "VAR "}, {0xFE00, "ALT "}}, 2);
    EXPECT_EQ(PrepareSearch("{ALT 5}{VAR a}", false, &names).bodyPattern, WordBytes({0xFF05, 0xFE41}));
}

bool NaiveFind(const std::string& pattern, const std::string& text, bool fold) {
    if (pattern.empty()) return false;
    auto up = [&](char c) { return fold ? static_cast<char>(quillkit::UpperCp437(static_cast<std::uint8_t>(c))) : c; };
    for (std::size_t at = 0; at + pattern.size() <= text.size(); ++at) {
        std::size_t j = 0;
        while (j < pattern.size() && up(text[at + j]) == pattern[j]) ++j;
        if (j == pattern.size()) return true;
    }
    return false;
}

bool Found(const std::string& pattern, bool fold, const std::string& text) {
    return SkipSearch(pattern, fold).FoundIn(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(GlimmarSkipSearch, FindsEveryOccurrenceAPlainScanFinds) {
    const std::tuple<const char*, bool, const char*, bool> kCases[] = {
        {"abc", false, "xxabc", true},     {"abc", false, "abcxx", true},  {"abc", false, "ab", false},
        {"aab", false, "aaab", true},      {"abab", false, "abaabab", true}, {"a", false, "xyz", false},
        {"z", false, "xyz", true},         {"ABC", true, "xaBc", true},    {"\x9a", true, "x\x81", true},
        {"", false, "anything", false},    {"ab", false, "", false},
    };
    for (const auto& [pattern, fold, text, expected] : kCases) {
        SCOPED_TRACE(std::string(pattern) + " in " + text);
        EXPECT_EQ(Found(pattern, fold, text), expected);
    }
    // Random texts over a small alphabet, where the shift table matters most.
    std::mt19937 random(20261220);
    for (int round = 0; round < 3000; ++round) {
        const bool fold = round % 2 == 1;
        auto pick = [&](std::size_t n) {
            std::string s;
            for (std::size_t i = 0; i < n; ++i) s += "aAbB\x81\x9a\0"[random() % 7];
            return s;
        };
        std::string pattern = pick(1 + random() % 5), text = pick(random() % 40);
        if (fold) pattern = quillkit::UpperCp437(pattern);
        ASSERT_EQ(Found(pattern, fold, text), NaiveFind(pattern, text, fold)) << round;
    }
}

FileHits Search(const SearchPatterns& patterns, const std::string& bytes) {
    return SearchBytes(patterns, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(GlimmarSearchBytes, DescriptionAndBodyRanges) {
    StreamCapture capture;
    const SearchPatterns abc = PrepareSearch("abc", false, &kNames);
    const SearchPatterns abcFolded = PrepareSearch("abc", true, &kNames);
    const SearchPatterns wpc = PrepareSearch("WPC", false, &kNames);
    const SearchPatterns home = PrepareSearch("{Home}", false, &kNames);
    const SearchPatterns accent = PrepareSearch("\x82", false, &kNames);
    const SearchPatterns accentFolded = PrepareSearch("\x82", true, &kNames);

    const std::string inBody = MacroBuilder().Description("none").Words({'a', 'b', 'c'}).String();
    const std::string mixedCase = MacroBuilder().Description("none").Words({'A', 'b', 'C'}).String();
    const std::string inDesc = MacroBuilder().Description("my abc").Words({'x'}).String();
    const std::string homeWord = MacroBuilder().Description("{Home}").Words({0x8008}).String();
    const std::string extended = MacroBuilder().Words({0x0129}).String();

    struct Case {
        const char* what;
        const SearchPatterns& patterns;
        std::string bytes;
        FileHits expected;
    };
    const Case kCases[] = {
        {"body", abc, inBody, {true, false, true}},
        {"case kept", abc, mixedCase, {true, false, false}},
        {"case folded", abcFolded, mixedCase, {true, false, true}},
        {"description", abc, inDesc, {true, true, false}},
        {"description folded", abcFolded, inDesc, {true, true, false}},
        {"the prefix is in the description", wpc, inBody, {true, true, false}},
        {"a name: the body only", home, homeWord, {true, false, true}},
        {"extended character", accent, extended, {true, false, true}},
        {"extended character folded", accentFolded, extended, {true, false, false}},
        // A document is searched whole for both patterns.
        {"type 3", abc, MacroBuilder().FileType(3).Description("abc").Words({'x'}).String(), {true, true, false}},
        {"type 3 body", wpc, MacroBuilder().FileType(3).Words({'W', 'P', 'C'}).String(), {true, true, true}},
        // Passed over: short, not WordPerfect, another file type.
        {"short", abc, inBody.substr(0, 15), {false, false, false}},
        {"no magic", abc, "XWPC" + inBody.substr(4), {false, false, false}},
        {"type 10", abc, MacroBuilder().FileType(10).Words({'a', 'b', 'c'}).String(), {false, false, false}},
        // Saved with a password: cipher text after the prefix, whatever it seems to hold.
        {"keyed macro", abc, MacroBuilder().EncryptionKey(0x0040).Description("abc").Words({'a', 'b', 'c'}).String(),
         {false, false, false}},
        {"keyed document", wpc, MacroBuilder().FileType(3).EncryptionKey(0x2B11).Words({'W', 'P', 'C'}).String(),
         {false, false, false}},
        // A body beyond the bytes read is empty; all that was read is description.
        {"body beyond", abc, MacroBuilder().Description("abc").BodyOffset(0xFFFFFFF0).String(), {true, true, false}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        FileHits hits = Search(c.patterns, c.bytes);
        EXPECT_EQ(hits.searched, c.expected.searched);
        EXPECT_EQ(hits.inDescription, c.expected.inDescription);
        EXPECT_EQ(hits.inBody, c.expected.inBody);
    }
}

}  // namespace
}  // namespace finder

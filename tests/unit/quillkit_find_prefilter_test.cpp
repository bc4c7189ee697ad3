// The prefilter of quillkit find: a macro it passes over must be one in which the full
// search finds nothing. Each case is searched with and without it, and the two results
// must be the same line for line.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "quillkit/macro_source.h"
#include "quillkit/text_search.h"
#include "support/macro_builder.h"
#include "support/memory_names.h"
#include "support/test_files.h"

namespace quillkit_cli {
namespace {

using quillkit::testing::Join;
using quillkit::testing::MacroBuilder;
using quillkit::testing::MemoryNames;
using quillkit::testing::TempDir;
using quillkit::testing::Typed;

constexpr std::uint16_t kHome = 0x8008, kAssign = 0xFC01, kLineEnd = 0x000A, kTab = 0x0009, kEnds = 0x0000;
// Words whose text is the same character: the typed DEL and the WordPerfect character
// that the PC shows as it; two typed characters above 127, each shown as an inverted
// question mark.
constexpr std::uint16_t kTypedDel = 0x007F, kWpDel = 0x050C, kHighTyped = 0x0085, kOtherHighTyped = 0x00F0;

const MemoryNames kNames{{0xFF00, "VAR "}, {kAssign, "ASSIGN"}, {kHome, "Home"}, {0x8062, " "}};

struct Case {
    const char* pattern;
    std::vector<std::uint16_t> body;
    std::string description = "Demo";
    bool ignoreCase = false;
    bool found = true;   // the full search finds it (so the case means something)
};

std::string Shown(const std::vector<FoundLine>& lines) {
    std::string out;
    for (const FoundLine& line : lines) {
        out += std::to_string(line.line) + ":" + line.text;
        for (auto [b, e] : line.spans) out += " [" + std::to_string(b) + "," + std::to_string(e) + ")";
        out += "\n";
    }
    return out;
}

// The macro searched with and without the prefilter: the same lines, found or not as
// the case expects.
void ExpectSameFound(const MacroSource& macro, const FindPattern& pattern, const FindOptions& options,
                     const BodyPrefilter& prefilter, bool found) {
    SearchTexts texts(kNames);
    const std::vector<FoundLine> lines = FindInMacro(macro, pattern, options, texts);
    const std::string full = Shown(lines);
    EXPECT_EQ(Shown(FindInMacro(macro, pattern, options, texts, false, &prefilter)), full);
    EXPECT_EQ(full.empty(), !found) << full;
    // Counted only (for -c and -l): as many lines, with the prefilter or without.
    EXPECT_EQ(FindInMacro(macro, pattern, options, texts, false, &prefilter, false).size(), lines.size());
    EXPECT_EQ(FindInMacro(macro, pattern, options, texts, true, nullptr, false).size(), std::min<std::size_t>(lines.size(), 1));
}

TEST(FindPrefilter, NeverLosesAMatch) {
    const AllWordTexts all(kNames, 2);
    const Case kCases[] = {
        {"needle", Typed("a needle here")},
        {"needle", Typed("a needl here"), "Demo", false, false},
        // Letters that also stand inside a braced name, a match that begins or ends in one.
        {"ome", {'x', kHome, 'y'}},
        {"me}x", {kHome, 'x'}},
        {"x{H", {'x', kHome}},
        {"{Home}dear", Join({{kHome}, Typed("dear")})},
        {"{home}dear", Join({{kHome}, Typed("dear")})},
        {"{ASSIGN}a~", Join({{kAssign}, Typed("a~")})},
        // A typed space, written as a blank or as the middle dot; a tab.
        {"a b", Typed("a b")},
        {"a\xC2\xB7" "b", Typed("a b")},
        {"a\tb", {'a', kTab, 'b'}},
        // One character, two words.
        {"x\x7Fy", {'x', kTypedDel, 'y'}},
        {"x\x7Fy", {'x', kWpDel, 'y'}},
        {"x\xC2\xBFy", {'x', kHighTyped, 'y'}},
        {"x\xC2\xBFy", {'x', kOtherHighTyped, 'y'}},
        // A word with no text between two of the pattern's.
        {"ab", {'a', kEnds, 'b'}},
        {"abc", {'a', 'b', kEnds, 'c', kEnds}},
        {"ab", Join({Typed("wxa"), {kEnds}, Typed("bwxyzwxyz")})},
        // A long line that the text form breaks, the pattern across the break.
        {"aneedle", Typed(std::string(198, 'a') + "needle")},
        // Only the description holds it.
        {"memos", Typed("letters"), "Letters and memos"},
        {"memos", {kLineEnd}, "Letters and memos"},
        // Letter case ignored.
        {"NEEDLE", Typed("a needle"), "Demo", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pattern);
        FindOptions options;
        options.ignoreCase = c.ignoreCase;
        std::vector<std::string> warnings;
        const FindPattern pattern(c.pattern, options, kNames, warnings);
        const BodyPrefilter prefilter(pattern, options, all);
        MacroSource macro;
        macro.prefix.fileType = 1;
        macro.description = c.description;
        macro.words = c.body;
        ExpectSameFound(macro, pattern, options, prefilter, c.found);
    }
}

// Bodies read from files as find reads them: the run is looked for in the words as
// read, whatever the file's shape.
TEST(FindPrefilter, MacrosReadFromFiles) {
    const AllWordTexts all(kNames, 1);
    TempDir dir;
    struct FileCase {
        const char* name;
        MacroBuilder macro;
        bool found;
    } kFiles[] = {
        {"plain.wpm", MacroBuilder().Words(Join({{kHome}, Typed("a needle")})), true},
        // An odd byte after the body is no word, whether or not the pattern needs it.
        {"odd-end.wpm", MacroBuilder().Words(Typed("needle")).Trailing("x"), true},
        {"cut.wpm", MacroBuilder().Words(Typed("needl")).Trailing("e"), false},
        {"without.wpm", MacroBuilder().Words(Typed("a needl")), false},
    };
    FindOptions options;
    std::vector<std::string> warnings;
    const FindPattern pattern("needle", options, kNames, warnings);
    const BodyPrefilter prefilter(pattern, options, all);
    for (const FileCase& c : kFiles) {
        SCOPED_TRACE(c.name);
        dir.Write(c.name, c.macro.Bytes());
        MacroSource macro;
        std::string reason;
        ASSERT_EQ(ReadMacroSource(dir / c.name, macro, reason), ReadOutcome::Macro) << reason;
        ExpectSameFound(macro, pattern, options, prefilter, c.found);
    }
}

// The run the prefilter takes: the longest stretch of the pattern that only one run of
// words can spell. A stretch that a braced name can cover gives none.
TEST(FindPrefilter, TheRunTaken) {
    const AllWordTexts all(kNames, 3);
    struct RunCase {
        const char* pattern;
        bool regex, ignoreCase;
        std::vector<std::uint16_t> run;
    } kCases[] = {
        {"needle", false, false, Typed("needle")},
        {"x\xC2\xBFyz", false, false, Typed("yz")},
        {"x\x7Fyz", false, false, Typed("yz")},
        // Typed "{", "H", ... spell the text of {Home} too.
        {"{Home}dear", false, false, Typed("dear")},
        {"ome", false, false, {}},
        {"needle", true, false, {}},
        {"needle", false, true, {}},
    };
    for (const RunCase& c : kCases) {
        SCOPED_TRACE(c.pattern);
        FindOptions options;
        options.regex = c.regex;
        options.ignoreCase = c.ignoreCase;
        std::vector<std::string> warnings;
        const FindPattern pattern(c.pattern, options, kNames, warnings);
        EXPECT_EQ(BodyPrefilter(pattern, options, all).Run(), c.run);
        // Made a piece at a time by several threads at once, it takes the same run.
        SharedPrefilter shared(pattern, options, kNames);
        std::vector<std::thread> helpers;
        for (int t = 0; t < 4; ++t)
            helpers.emplace_back([&shared] {
                while (!shared.Finished()) shared.Help();
            });
        for (std::thread& helper : helpers) helper.join();
        ASSERT_TRUE(shared.Finished());
        EXPECT_EQ(shared.Ready() ? shared.Ready()->Run() : std::vector<std::uint16_t>{}, c.run);
    }
}

// Texts given up part way are never handed out: a prefilter made from some words'
// texts only could pass over a macro that holds a match.
TEST(FindPrefilter, GivenUpTextsAreNotMade) {
    const std::atomic<bool> stop{true};
    EXPECT_THROW(AllWordTexts(kNames, 2, &stop), AllWordTexts::Abandoned);
    const std::atomic<bool> go{false};
    EXPECT_EQ(AllWordTexts(kNames, 2, &go)[Typed("n")[0]], "n");
}

// The search takes a typed character from the space to DEL as its own byte without
// looking it up: that must be the text the table gives it, and the same on any number
// of threads.
TEST(FindPrefilter, TypedPrintableCharactersAreTheirOwnText) {
    const AllWordTexts one(kNames, 1), several(kNames, 5);
    for (std::uint16_t w = 0x20; w < 0x80; ++w) EXPECT_EQ(one[w], std::string(1, static_cast<char>(w))) << w;
    for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
        const auto word = static_cast<std::uint16_t>(w);
        ASSERT_EQ(one[word], several[word]) << w;
        ASSERT_EQ(one.ByteSetOf(word), AllWordTexts::ByteSet(one[word])) << w;
    }
    EXPECT_EQ(one.Silent(), several.Silent());
}

}  // namespace
}  // namespace quillkit_cli

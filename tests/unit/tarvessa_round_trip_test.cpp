// Generated macros through text and through a document and back: the words must come
// back as they were, apart from the layout changes the text reader makes (0x000D reads
// back as 0x000A, tabs at the end of a line are dropped) and the final zero word, which
// the exact tests of the text output pin down. The seed is printed on failure.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "cli/tarvessa_test_util.h"
#include "common/tool_frame.h"
#include "converter/tarvessa.h"
#include "support/read_back.h"
#include "support/macro_builder.h"

namespace quillkit::testing {
namespace {

using Words = std::vector<std::uint16_t>;

// Runs the converter in this process, its banner and warnings captured.
void Convert(const std::vector<std::string>& args) {
    StreamCapture capture;
    try {
        converter::Run(args);
    } catch (const FatalStop& stop) {
        FAIL() << stop.message;
    }
}

std::uint32_t BaseSeed() {
    return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// Any word a macro may hold, with the awkward ones often: named and unnamed keys and
// commands, variables, Alt keys in both cases, extended characters of every class,
// plain characters of every code, braces and names typed as text, tabs and line ends.
Words RandomBody(std::mt19937& random) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Words words;
    int length = 1 + pick(400);
    while (static_cast<int>(words.size()) < length) {
        switch (pick(14)) {
            case 0: words.push_back(static_cast<std::uint16_t>(0x8000 + pick(0x80))); break;
            case 1: words.push_back(static_cast<std::uint16_t>(0xFC00 + pick(0x48))); break;
            case 2: words.push_back(static_cast<std::uint16_t>(0x8100 + pick(2) * 0x100 + pick(255))); break;
            case 3: words.push_back(static_cast<std::uint16_t>(0xFD00 + pick(3) * 0x100 + pick(256))); break;
            case 4: words.push_back(static_cast<std::uint16_t>(0xF800 + pick(4) * 0x100 + pick(255))); break;
            case 5: words.push_back(static_cast<std::uint16_t>(((1 + pick(8)) << 8) + pick(255))); break;
            case 6: words.push_back(static_cast<std::uint16_t>(((0x83 + pick(0x70)) << 8) + pick(255))); break;
            case 7: words.push_back(static_cast<std::uint16_t>(pick(256))); break;
            case 8: words.push_back(static_cast<std::uint16_t>("{}~ \t\n\r"[pick(7)])); break;
            case 9: words.push_back(static_cast<std::uint16_t>(0x20 + pick(95))); break;
            case 10: words.push_back(static_cast<std::uint16_t>(pick(2) ? 0x000A : 0x0009)); break;
            case 11: {
                const char* texts[] = {"{Home}", "{VAR 1}", "{ALT xy}", "{(*}", "{\\\\1,2}", "{\\9}", "File", "{;}", "{*)}"};
                for (const char* t = texts[pick(9)]; *t; ++t) words.push_back(static_cast<unsigned char>(*t));
                break;
            }
            case 12: words.push_back(0x8010); break;
            default: words.push_back(0x0020); break;
        }
    }
    // A first 0x0002 is not part of a body; the words 0x80FF and F8FF..FBFF have no name
    // and no numeric form.
    if (words.front() == 0x0002) words.front() = 'x';
    for (std::uint16_t& w : words)
        if (w == 0x80FF || ((w >> 8) >= 0xF8 && (w >> 8) <= 0xFB && (w & 0xFF) == 0xFF)) w = 'y';
    if (pick(2)) words.push_back(0);
    return words;
}

TEST(TarvessaRoundTrip, MacroToTextToMacroKeepsTheWords) {
    const std::vector<std::vector<std::string>> kSwitches = {{}, {"/s"}, {"/s#"}, {"/n"}, {"/s{", "/n"}, {"/s\\10"}};
    std::uint32_t seed = BaseSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    TempDir dir;
    for (int i = 0; i < 60; ++i) {
        Words body = RandomBody(random);
        const std::vector<std::string>& switches = kSwitches[static_cast<std::size_t>(i) % kSwitches.size()];
        dir.Write("M.WPM", MacroBuilder().Words(body).Bytes());
        std::vector<std::string> toText = {"/i" + dir / "M.WPM", "/o" + dir / "M.TXT", "/m" + ShippedMrs()};
        std::vector<std::string> toMacro = {"/i" + dir / "M.TXT", "/o" + dir / "B.WPM", "/m" + ShippedMrs()};
        toText.insert(toText.end(), switches.begin(), switches.end());
        toMacro.insert(toMacro.end(), switches.begin(), switches.end());
        Convert(toText);
        Convert(toMacro);
        // Both sides alike: the writer may keep a tab or a 0x000D the reader would drop.
        ASSERT_EQ(AsReadBack(BodyWords(dir.Read("B.WPM"))), AsReadBack(body)) << "macro " << i << "\n"
                                                                                << dir.Read("M.TXT");
    }
}

// The words a document carries back: printable characters but "{", typed spaces, tabs,
// line ends, control characters but 10..13, keys and commands with names of their own,
// variables, Alt keys with an upper-case letter or digit, and extended characters other
// than (6, 32), which is the document's macro space.
Words RandomDocumentBody(std::mt19937& random) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Words words = {'x'};   // a first "F", "D", "{" or line end would be read as a header
    int length = pick(300);
    while (static_cast<int>(words.size()) < length) {
        switch (pick(9)) {
            case 0: {
                std::uint16_t key = static_cast<std::uint16_t>(0x8000 + pick(0x75));
                if (key != 0x8057 && key != 0x806F && key != 0x8074) words.push_back(key);
                break;
            }
            case 1: words.push_back(static_cast<std::uint16_t>(0xFC01 + pick(0x3F))); break;
            case 2: words.push_back(static_cast<std::uint16_t>((pick(2) ? 0xFF00 : 0xFD00) + pick(256))); break;
            case 3: words.push_back(static_cast<std::uint16_t>(0xFE00 + "ABCXYZ019"[pick(9)])); break;
            case 4: {
                std::uint16_t w = static_cast<std::uint16_t>(((1 + pick(0x7F)) << 8) + pick(256));
                if (w != 0x0620) words.push_back(w);
                break;
            }
            case 5: words.push_back(static_cast<std::uint16_t>("\t\n \x01\x1F\x7F}~"[pick(8)])); break;
            default: {
                std::uint16_t c = static_cast<std::uint16_t>(0x20 + pick(95));
                if (c != '{') words.push_back(c);
                break;
            }
        }
    }
    words.push_back(0);
    return words;
}

TEST(TarvessaRoundTrip, MacroToDocumentToMacroKeepsTheWords) {
    std::uint32_t seed = BaseSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    TempDir dir;
    for (int i = 0; i < 30; ++i) {
        Words body = RandomDocumentBody(random);
        dir.Write("M.WPM", MacroBuilder().Words(body).Bytes());
        Convert({"/i" + dir / "M.WPM", "/w" + dir / "M.DOC", "/m" + ShippedMrs()});
        Convert({"/i" + dir / "M.DOC", "/o" + dir / "B.WPM", "/m" + ShippedMrs()});
        ASSERT_EQ(BodyWords(dir.Read("B.WPM")), body) << "macro " << i;
    }
}

}  // namespace
}  // namespace quillkit::testing

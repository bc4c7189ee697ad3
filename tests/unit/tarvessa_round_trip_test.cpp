// Macros through text and through a document and back: the words must come back exactly
// as they were (a body that does not end in its zero word gets one from the reader),
// and where the body ends in it, the macro file comes back byte for byte. The seed of
// the generated macros is printed on failure.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "cli/tarvessa_test_util.h"
#include "common/code_page.h"
#include "common/tool_frame.h"
#include "converter/tarvessa.h"
#include "support/benchmark_macro.h"
#include "support/macro_builder.h"
#include "support/read_back.h"

namespace quillkit::testing {
namespace {

using Words = std::vector<std::uint16_t>;

// Runs the converter in this process, its banner and warnings captured; the warnings.
std::string Convert(const std::vector<std::string>& args) {
    StreamCapture capture;
    try {
        converter::Run(args);
    } catch (const FatalStop& stop) {
        ADD_FAILURE() << stop.message;
    }
    return capture.StdOut();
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
            case 10: words.push_back(static_cast<std::uint16_t>(pick(3) == 0 ? 0x000D : pick(2) ? 0x000A : 0x0009)); break;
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

// Every space character setting of interest: the dot, the ordinary space, a printable
// one, the low-ASCII switch, and the awkward ones (a brace, a line break, a tab, the
// tilde, NUL, the end-of-file mark).
const std::vector<std::vector<std::string>> kSwitches = {
    {}, {"/s"}, {"/s#"}, {"/n"}, {"/s{", "/n"}, {"/s}"}, {"/s\\10"}, {"/s\\13"}, {"/s\\9"}, {"/s~"}, {"/s\\0"},
    {"/s\\26"}};

// Converts the macro to text and the text back, with the switches; the macro written back
// (and the warnings of reading the text back, when asked).
std::string ThroughText(const TempDir& dir, const std::string& macro, const std::vector<std::string>& switches,
                        std::string* readWarnings = nullptr) {
    dir.Write("M.WPM", macro);
    std::vector<std::string> toText = {"/i" + dir / "M.WPM", "/o" + dir / "M.TXT", "/m" + ShippedMrs()};
    std::vector<std::string> toMacro = {"/i" + dir / "M.TXT", "/o" + dir / "B.WPM", "/m" + ShippedMrs()};
    toText.insert(toText.end(), switches.begin(), switches.end());
    toMacro.insert(toMacro.end(), switches.begin(), switches.end());
    Convert(toText);
    std::string warnings = Convert(toMacro);
    if (readWarnings) *readWarnings = warnings;
    return dir.Read("B.WPM");
}

std::string AsString(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(TarvessaRoundTrip, MacroToTextToMacroKeepsTheWords) {
    std::uint32_t seed = BaseSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    TempDir dir;
    for (int i = 0; i < 72; ++i) {
        Words body = RandomBody(random);
        const std::vector<std::string>& switches = kSwitches[static_cast<std::size_t>(i) % kSwitches.size()];
        std::string back = ThroughText(dir, AsString(MacroBuilder().Words(body).Bytes()), switches);
        ASSERT_EQ(BodyWords(back), Terminated(body)) << "macro " << i << "\n" << dir.Read("M.TXT");
    }
}

// Tabs and 0x000D words where the reader would lose them (before a line end, at the end
// of the body, on the first body line, around a comment), under every space character:
// the macro comes back byte for byte.
TEST(TarvessaRoundTrip, TabsAndReturnsAtLineEndsComeBackExactly) {
    const Words kBodies[] = {
        {'a', 0x0009, 0x000A, 'b', 0x0009, 0},
        {'a', 0x0009, 0x0009, 0x000D, 0x0009, 0x000D, 'b', 0},
        {0x0009, 0x000A, 0x0009, 0x0009, 0x000A, 0x000D, 0},
        {0x000D, 'x', 0x000D, 0x000D, 0},
        {0x0020, 0x0009, 0x0020, 0x000D, 0x0009, 0xFC0B, 'c', '~', 0x0009, 0},
        {'a', 0x0009, 0, 0x000D, 0, 0x0009, 0, 0},
        {0x8010, 0x0009, 0x000D, 0x8010, 0x0009, 0},
    };
    // A long line (after the first) broken just after a tab and just after a typed
    // space: under /s their spaces stand inside the line, before the break.
    std::vector<Words> bodies(std::begin(kBodies), std::end(kBodies));
    for (std::uint16_t space : {0x0009, 0x0020}) {
        Words longLine = {'x', 0x000A};
        longLine.insert(longLine.end(), space == 0x0009 ? 196 : 199, 'a');
        longLine.insert(longLine.end(), {space, 'b', 0x000A, 0});
        bodies.push_back(longLine);
    }
    TempDir dir;
    for (const Words& body : bodies) {
        std::string macro = AsString(MacroBuilder().Words(body).Bytes());
        for (const auto& switches : kSwitches) {
            SCOPED_TRACE(switches.empty() ? "no switch" : switches.front());
            EXPECT_EQ(ThroughText(dir, macro, switches), macro) << dir.Read("M.TXT");
        }
    }
}

// Typed characters that the reader would take for a brace token that is no name read
// back silently: the text the converter writes never earns a warning of its own.
TEST(TarvessaRoundTrip, BraceShapedTextReadsBackWithoutAWarning) {
    const std::string kTexts[] = {
        "{}", "{|}", "a{x}b", "{" + std::string(16, 'q') + "}", "{" + std::string(17, 'q') + "}",
        "{Home x}", "{VAR x}", "{ALT xy}", "{123}", "{{Home}}", "{a{b}c}", "{{}}", "{(*}", "{x}{y}",
    };
    TempDir dir;
    for (const std::string& text : kTexts) {
        Words body;
        for (char c : text) body.push_back(static_cast<unsigned char>(c));
        // In the middle of a line, and on the first body line alone.
        Words inLine = {'a', 0x000A, 'b'};
        inLine.insert(inLine.end(), body.begin(), body.end());
        inLine.insert(inLine.end(), {'c', 0x000A, 0});
        for (const Words& words : {inLine, Terminated(body)}) {
            for (const std::vector<std::string>& switches : {std::vector<std::string>{}, {"/s"}, {"/n"}}) {
                SCOPED_TRACE(text + (switches.empty() ? "" : " " + switches.front()));
                std::string warnings;
                std::string back = ThroughText(dir, AsString(MacroBuilder().Words(words).Bytes()), switches, &warnings);
                EXPECT_EQ(BodyWords(back), words) << dir.Read("M.TXT");
                EXPECT_EQ(warnings, "") << dir.Read("M.TXT");
            }
        }
    }
}

// A description with WordPerfect characters in their 4-byte form (one of them the PC
// character 0xC0, the form's own mark) comes back as it was from the text and from the
// document.
TEST(TarvessaRoundTrip, DescriptionsWithExtendedCharactersComeBackExactly) {
    TempDir dir;
    std::string macro =
        AsString(MacroBuilder().Description("Caf\xC0\x29\x01\xC0 \xC0\x0D\x03\xC0\xC0\x26\x01\xC0").Words({'x', 0}).Bytes());
    EXPECT_EQ(ThroughText(dir, macro, {}), macro) << dir.Read("M.TXT");
    Convert({"/i" + dir / "M.WPM", "/w" + dir / "M.DOC", "/m" + ShippedMrs()});
    Convert({"/i" + dir / "M.DOC", "/o" + dir / "D.WPM", "/m" + ShippedMrs()});
    EXPECT_EQ(dir.Read("D.WPM"), macro);
}

// The benchmark's macro, which holds tabs before line ends, byte for byte: 50 MB as the
// benchmark writes it (5 MB in the sanitizer build, which runs some ten times slower).
TEST(TarvessaRoundTrip, TheBenchmarkMacroComesBackExactly) {
#if defined(__SANITIZE_ADDRESS__)
    constexpr std::size_t kBytes = 5'000'000;
#else
    constexpr std::size_t kBytes = 50'000'000;
#endif
    TempDir dir;
    WriteBenchmarkMacro(dir / "M.WPM", kBytes);
    Convert({"/i" + dir / "M.WPM", "/o" + dir / "M.TXT", "/m" + ShippedMrs()});
    Convert({"/i" + dir / "M.TXT", "/o" + dir / "B.WPM", "/m" + ShippedMrs()});
    EXPECT_TRUE(dir.Read("B.WPM") == dir.Read("M.WPM"));
}

// Every word that has a text of its own or a numeric form, in lines of 32: plain
// characters of every code, extended characters of every class, keys, commands,
// variables, Alt keys and the other parameterised forms.
Words EveryFormBody() {
    Words words = {'x'};
    auto add = [&words](std::uint16_t w) {
        words.push_back(w);
        if (words.size() % 32 == 0) words.push_back(0x000A);
    };
    for (int v = 1; v < 256; ++v) add(static_cast<std::uint16_t>(v));
    for (int c = 1; c <= 8; ++c)
        for (int v = 0; v < 255; ++v) add(static_cast<std::uint16_t>((c << 8) | v));
    for (int v = 0; v < 0x80; ++v) add(static_cast<std::uint16_t>(0x8000 | v));
    for (int v = 0; v < 0x48; ++v) add(static_cast<std::uint16_t>(0xFC00 | v));
    for (int c = 0xF8; c <= 0xFF; ++c)
        for (int v = 0; v < 255; v += 7) add(static_cast<std::uint16_t>((c << 8) | v));
    add(0);
    return words;
}

// Under /u the text is the code page 437 text in UTF-8: it reads back to the same macro,
// it is that text character for character with LF line ends, and reading it back (in
// either mode) warns of neither the character set nor spaces read as a tab.
TEST(TarvessaRoundTrip, Utf8TextIsTheCodePageTextInUtf8) {
    std::uint32_t seed = BaseSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    TempDir dir;
    // 0x0509 is written as the CR byte, which the reader would take as part of a line
    // end after it.
    std::vector<Words> bodies = {EveryFormBody(), {'a', 0x0509, 0x000A, 0x0509, 0x0509, 0x000A, 'b', 0x0509, 0}};
    for (int i = 0; i < 24; ++i) bodies.push_back(RandomBody(random));
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        std::vector<std::string> switches = kSwitches[i % kSwitches.size()];
        SCOPED_TRACE("macro " + std::to_string(i) + (switches.empty() ? "" : " " + switches.front()));
        std::string macro = AsString(MacroBuilder().Words(bodies[i]).Bytes());
        std::string warnings;
        std::string plainBack = ThroughText(dir, macro, switches, &warnings);
        std::string plainText = dir.Read("M.TXT");
        EXPECT_EQ(warnings.find("read as"), std::string::npos) << warnings;
        switches.push_back("/u");
        std::string utf8Back = ThroughText(dir, macro, switches, &warnings);
        std::string utf8Text = dir.Read("M.TXT");
        EXPECT_EQ(warnings.find("read as"), std::string::npos) << warnings;
        EXPECT_EQ(utf8Back, plainBack);
        EXPECT_EQ(BodyWords(utf8Back), Terminated(bodies[i])) << utf8Text;
        ASSERT_EQ(utf8Text.find("\r\n"), std::string::npos);
        std::string crLf;
        for (char c : utf8Text) crLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        EXPECT_EQ(Utf8ToCp437(crLf), plainText);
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

// The pieces of the UTF-8 mode: the transcoder of text output, the decoder of text
// input with the place of its first fault, and the encoder's note of spaces read as a
// tab.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/code_page.h"
#include "common/notation.h"
#include "common/tool_frame.h"
#include "support/memory_names.h"
#include "converter/utf8_output.h"

namespace quillkit::testing {
namespace {

struct Collect : OutputSink {
    std::string bytes;
    void Write(const void* data, std::size_t count) override { bytes.append(static_cast<const char*>(data), count); }
};

// Line ends and typed CRs, written in blocks that split them: the line end's CR is held
// across a block boundary, and a CR typed just before a line end keeps its place as ♪.
TEST(Utf8TextSink, LineEndsBecomeLfAndTypedCrsStay) {
    struct SinkCase {
        std::vector<std::string> blocks;
        std::string utf8;
    };
    const SinkCase kCases[] = {
        {{"a\r\nb\r\n"}, "a\nb\n"},
        {{"a\r", "\nb"}, "a\nb"},
        {{"\xFA\x82\xC9"}, "\xC2\xB7\xC3\xA9\xE2\x95\x94"},
        {{"a\rb\r\n"}, "a\rb\n"},
        {{"a\r", "\r", "\nb"}, "a\xE2\x99\xAA\nb"},
        {{"a\r\r\r\n"}, "a\r\xE2\x99\xAA\n"},
        {{"end\r"}, "end\r"},
        {{"\x7F\x01\x1A"}, "\x7F\x01\x1A"},
    };
    for (const SinkCase& c : kCases) {
        Collect file;
        converter::Utf8TextSink sink(file);
        for (const std::string& block : c.blocks) sink.Write(block.data(), block.size());
        sink.Finish();
        EXPECT_EQ(file.bytes, c.utf8) << c.blocks.front();
    }
}

TEST(DecodeUtf8ToCp437, StopsAtTheFirstCharacterWithoutAForm) {
    struct DecodeCase {
        std::string utf8;
        std::string cp437;        // what was decoded (up to the fault)
        std::string fault;        // DescribeUtf8Fault, empty for none
    };
    const DecodeCase kCases[] = {
        {"a\xC2\xB7" "b\xE2\x99\xAA", "a\xFA" "b\x0D", ""},
        {"ab\xE2\x80\x94z", "ab", "character 3: \xE2\x80\x94 (U+2014) has no code page 437 form"},
        {"\xC3\xA9\xE9", "\x82", "character 2: the byte 0xE9 is not UTF-8"},
        {"x\xC1\x81", "x", "character 2: the byte 0xC1 is not UTF-8"},        // overlong "A"
        {"x\xED\xA0\x80", "x", "character 2: the byte 0xED is not UTF-8"},    // a surrogate
        {"\xF0\x9F\x98\x80", "", "character 1: \xF0\x9F\x98\x80 (U+1F600) has no code page 437 form"},
        {"\xE2\x95", "", "character 1: the byte 0xE2 is not UTF-8"},          // cut short
    };
    for (const DecodeCase& c : kCases) {
        std::string out;
        std::optional<Utf8Fault> fault = DecodeUtf8ToCp437(c.utf8, out);
        EXPECT_EQ(out, c.cp437) << c.utf8;
        EXPECT_EQ(fault ? DescribeUtf8Fault(*fault) : std::string(), c.fault) << c.utf8;
    }
}

// The encoder notes a run of one to three ordinary spaces between two characters of a
// text token, which it reads as a tab while spaces are layout.
TEST(ShortSpaceRun, OneToThreeSpacesBetweenCharactersOfATextToken) {
    struct SpaceCase {
        const char* line;   // as the reader hands it on: indentation already tabs
        bool noted;
        std::uint8_t spaceChar = kDefaultSpaceChar;
    };
    const SpaceCase kCases[] = {
        {"Hello World\r\n", true},
        {"a   b\r\n", true},
        {"a    b\r\n", false},          // four spaces: the text writer's own tab
        {"a        b\r\n", false},      // two tabs
        {"{Home}  x\r\n", false},       // after a brace token
        {"x  {Enter}\r\n", false},      // before one
        {"x  {17 characters long}\r\n", true},   // no brace token: the "{" is text
        {"\tx\r\n", false},
        {"a\xFA" "b\r\n", false},
        {"a }  b\r\n", true},           // a "}" that closes nothing is text
        {"a\t b\r\n", false},
        {"a \r\n", false},
        {"{(*}a b{*)}\r\n", false},     // text in a block comment is dropped
        {"a b\r\n", false, ' '},        // spaces typed under /s
    };
    MemoryNames names({{0x8008, "Home"}, {0x8019, "Enter"}});
    for (const SpaceCase& c : kCases) {
        NotationSettings settings;
        settings.spaceChar = c.spaceChar;
        NotationEncoder encoder(names, settings);
        std::vector<std::uint16_t> words;
        StreamCapture capture;
        encoder.EncodeTokens(c.line, words);
        EXPECT_EQ(encoder.TakeShortSpaceRun(), c.noted) << c.line;
        EXPECT_FALSE(encoder.TakeShortSpaceRun()) << c.line;
    }
}

}  // namespace
}  // namespace quillkit::testing

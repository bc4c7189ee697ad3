/*
 * Checks text conversion between code page 437 and UTF-8, the search for the first character that
 * cannot be converted, and upper-casing within the code page.
 */
#include "common/code_page.h"

#include <gtest/gtest.h>

namespace quillkit {
namespace {

TEST(CodePage, EveryByteFrom128RoundTripsThroughUtf8) {
    for (int b = 128; b < 256; ++b) {
        std::string byte(1, static_cast<char>(b));
        auto back = Utf8ToCp437(Cp437ToUtf8(byte));
        // Must stop the test on failure, since the next line reads the value.
        ASSERT_TRUE(back.has_value()) << b;
        EXPECT_EQ(*back, byte) << b;
    }
}

// One character without a form makes the whole conversion fail; no partial text comes back.
TEST(CodePage, TypedTextBecomesCodePage437) {
    EXPECT_EQ(Utf8ToCp437("caf\xc3\xa9"), std::optional<std::string>("caf\x82"));       // é
    EXPECT_EQ(Utf8ToCp437("\xe2\x98\xba"), std::optional<std::string>("\x01"));          // ☺
    EXPECT_EQ(Utf8ToCp437("a\tb"), std::optional<std::string>("a\tb"));                  // ASCII stays
    EXPECT_EQ(Utf8ToCp437("\xe2\x82\xac"), std::nullopt);                                // € has no form
    EXPECT_EQ(Utf8ToCp437("\xc3"), std::nullopt);                                        // cut short
    EXPECT_EQ(Cp437ToUnicode(0xCD), U'\u2550');
    EXPECT_EQ(Cp437ToUnicode(0xFA), U'\u00B7');
}

// An empty result means that everything can be converted. The snowman has no form either, but the
// euro sign stands before it.
TEST(CodePage, TheFirstCharacterWithoutAFormIsNamed) {
    EXPECT_EQ(FirstCharacterWithoutCp437("caf\xc3\xa9 \xe2\x82\xac and \xe2\x98\x83"), "\xe2\x82\xac");
    EXPECT_EQ(FirstCharacterWithoutCp437("ok \xff x"), "\xff");   // not UTF-8: the byte
    EXPECT_EQ(FirstCharacterWithoutCp437("caf\xc3\xa9"), "");
}

// The last byte, \xa0, stays as it is, because code page 437 has a small a with acute but no
// capital.
TEST(CodePage, UpperCasingUsesTheCodePagePairs) {
    EXPECT_EQ(UpperCp437(std::string("abz\x81\x82\x84\x86\x87\x91\x94\xa4\xa0")),
              std::string("ABZ\x9a\x90\x8e\x8f\x80\x92\x99\xa5\xa0"));
}

}  // namespace
}  // namespace quillkit

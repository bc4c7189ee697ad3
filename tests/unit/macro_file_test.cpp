/*
 * Exercises the reading and writing of macro files: the 16-byte prefix, the index block that
 * locates the description, and the body of 16-bit words. Most cases build their bytes with
 * MacroBuilder, store them in a TempDir through OpenBytes and hand the open file to the function
 * under test. Bodies are read whole with ReadBody or piece by piece through MacroBodyReader, whose
 * Ahead must leave the reader where it was. The BinaryFile tests leave the format aside and check
 * which paths open at all, with real FIFOs, directories and file modes.
 */
#include "common/macro_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/fatal_message.h"
#include "support/macro_builder.h"
#include "support/test_files.h"

namespace quillkit {
namespace {

using testing::FatalMessageOf;
using testing::MacroBuilder;
using testing::TempDir;

// Each call writes the same m.wpm, so a test that opens several files in one directory finishes
// with the first before it opens the next. The file is moved out because *file is not a plain
// local name, and returning it as it stands would ask for a copy.
BinaryFile OpenBytes(const TempDir& dir, const std::string& bytes) {
    dir.Write("m.wpm", bytes);
    auto file = OpenForRead(dir / "m.wpm");
    EXPECT_TRUE(file.has_value());
    return std::move(*file);
}

TEST(MacroFileTest, DocumentHeaderByteForByte) {
    // The offsets add up row by row: 16 bytes of prefix, 10 of block header and four entries of 10
    // bytes put the first packet at 66. Its 8 bytes put the second at 74, whose 2 bytes end the
    // header at 76, the body offset stored in the prefix. Numbers lie low byte first.
    const std::uint8_t kExpected[76] = {
        0xFF, 'W', 'P', 'C', 76, 0, 0, 0, 1, 10, 0, 0, 0, 0, 0, 0,     // prefix
        0xFB, 0xFF, 5, 0, 50, 0, 0, 0, 0, 0,                           // index block header
        6, 0, 8, 0, 0, 0, 66, 0, 0, 0,                                 // type 6, length 8, at 66
        8, 0, 2, 0, 0, 0, 74, 0, 0, 0,                                 // type 8, length 2, at 74
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    // two empty entries
        8, 0, 124, 0, 123, 0, 0, 0,                                    // packet of type 6
        0, 0,                                                          // packet of type 8
    };
    auto header = BuildDocumentHeader();
    EXPECT_EQ(std::vector<std::uint8_t>(header.begin(), header.end()),
              std::vector<std::uint8_t>(kExpected, kExpected + 76));
}

TEST(MacroFileTest, WrittenHeaderMatchesAHandBuiltMacro) {
    auto built = BuildMacroHeader(1, 1, 1, "Demo");
    auto expected = MacroBuilder().Description("Demo").Product(1, 1, 1).Bytes();
    EXPECT_EQ(built, expected);
    auto empty = BuildMacroHeader(9, 0, 0, "");
    EXPECT_EQ(empty.size(), 57u);   // an empty description still has its NUL
    EXPECT_EQ(empty, MacroBuilder().Description("").Product(9, 0, 0).Bytes());
}

TEST(MacroFileTest, DescriptionComesFromTheIndexBlock) {
    TempDir dir;
    auto file = OpenBytes(dir, MacroBuilder().Description("Letter opener").String());
    EXPECT_EQ(ReadDescription(file), "Letter opener");

    // A packet placed after the body (57 bytes of header, two words), as another writer may do.
    auto movedFile = OpenBytes(dir, MacroBuilder()
                                        .Description("")
                                        .Words({'a', 0})
                                        .DescriptionPacket(6, 61)
                                        .Trailing(std::string("Moved\0", 6))
                                        .String());
    // The two words take four bytes, so the packet begins at 57 + 4 = 61. Its length of 6 counts
    // the closing NUL, which is not part of the text returned.
    EXPECT_EQ(ReadDescription(movedFile), "Moved");
}

TEST(MacroFileTest, MalformedDescriptionsNeverReadOutsideTheFile) {
    TempDir dir;
    // The closing byte is dropped by count, not by looking for a NUL: a claimed length of 5000
    // runs out after the five bytes left in the file, so the NUL stays in the result. In 32 bits
    // 56 + 0xFFFFFFFF would wrap to 55, a case the last row covers.
    struct Case {
        std::uint32_t length, offset;
        std::string expected;
    } kCases[] = {
        {0, 56, ""},                       // length 0 and 1 are empty
        {1, 56, ""},
        {5000, 56, std::string("Demo\0", 5)},   // longer than the file: what is there
        {5, 0xFFFFFFF0u, ""},               // offset past the end
        {0xFFFFFFFFu, 56, std::string("Demo\0", 5)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.length);
        auto file = OpenBytes(dir, MacroBuilder().DescriptionPacket(c.length, c.offset).String());
        EXPECT_EQ(ReadDescription(file), c.expected);
    }
    std::string longText(300, 'd');
    auto longFile = OpenBytes(dir, MacroBuilder().Description(longText).String());
    EXPECT_EQ(ReadDescription(longFile), std::string(255, 'd'));
}

TEST(MacroFileTest, AShortIndexBlockIsAnError) {
    TempDir dir;
    // Forty bytes hold the whole prefix but stop inside the index block, which reaches to 56.
    auto file = OpenBytes(dir, MacroBuilder().String().substr(0, 40));
    EXPECT_EQ(FatalMessageOf([&] { ReadDescription(file); }), "Error reading MacroFile");
}

TEST(MacroFileTest, BodyReadsToTheEndSkippingALeadWordAndAnOddByte) {
    TempDir dir;
    // The default header takes 61 bytes: 56 up to the description, then Demo with its NUL. The
    // zero word between the letters stays in the result, so a zero does not end the body.
    auto plain = OpenBytes(dir, MacroBuilder().Words({'a', 0, 'b'}).Trailing("\x07").String());
    EXPECT_EQ(ReadBody(plain, 61), (std::vector<std::uint16_t>{'a', 0, 'b'}));
    // 0x0002 is dropped only as the first word; the same word later on is kept.
    auto lead = OpenBytes(dir, MacroBuilder().Words({0x0002, 'a', 0x0002}).String());
    EXPECT_EQ(ReadBody(lead, 61), (std::vector<std::uint16_t>{'a', 0x0002}));
    auto past = OpenBytes(dir, MacroBuilder().Words({'a'}).String());
    EXPECT_TRUE(ReadBody(past, 0xFFFFFFFFu).empty());   // an offset beyond the data: empty body
}

TEST(MacroFileTest, BodyIsReadInChunksOfAThousandWords) {
    TempDir dir;
    std::vector<std::uint16_t> words(2500);
    // Counting from 3 keeps 0x0002 out of the first place, where it would be skipped and upset the
    // chunk sizes.
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint16_t>(i + 3);
    auto file = OpenBytes(dir, MacroBuilder().Words(words).String());
    MacroBodyReader reader(file, 61);
    EXPECT_EQ(reader.NextChunk().size(), 1000u);
    EXPECT_EQ(reader.NextChunk().size(), 1000u);
    EXPECT_EQ(reader.NextChunk().size(), 500u);
    EXPECT_TRUE(reader.NextChunk().empty());
}

// A look-ahead sees the words after the last one taken, across the end of the chunk,
// up to the end of the body (an odd last byte ignored), and taking goes on unchanged.
TEST(MacroFileTest, LookAheadReadsAcrossChunksWithoutTakingWords) {
    TempDir dir;
    std::vector<std::uint16_t> words = {0x0002};   // the lead word is no part of the body
    for (std::uint16_t i = 0; i < 2100; ++i) words.push_back(static_cast<std::uint16_t>(i + 3));
    auto file = OpenBytes(dir, MacroBuilder().Words(words).Trailing("\x07").String());
    MacroBodyReader reader(file, 61);
    // Makes a fresh Ahead on each call, starting at the reader's present place. When fewer than
    // count words are left, Next fails and the shorter list is returned.
    auto aheadFrom = [&reader](std::size_t count) {
        MacroBodyReader::Ahead ahead(reader);
        std::vector<std::uint16_t> seen;
        std::uint16_t w = 0;
        while (seen.size() < count && ahead.Next(w)) seen.push_back(w);
        return seen;
    };
    EXPECT_EQ(aheadFrom(2), (std::vector<std::uint16_t>{3, 4}));   // before the first word is taken
    std::uint16_t w = 0;
    // The 998 words taken carry the values 3 to 1000. That leaves 2100 - 998 = 1102 words, from
    // 1001 to 2102, so the next look-ahead has to cross chunks.
    for (int i = 0; i < 998; ++i) ASSERT_TRUE(reader.Next(w));
    EXPECT_EQ(w, 1000);
    std::vector<std::uint16_t> rest = aheadFrom(5000);
    ASSERT_EQ(rest.size(), 1102u);
    EXPECT_EQ(rest.front(), 1001);
    EXPECT_EQ(rest.back(), 2102);
    std::vector<std::uint16_t> taken;
    while (reader.Next(w)) taken.push_back(w);
    EXPECT_EQ(taken, rest);
    EXPECT_TRUE(aheadFrom(1).empty());
}

// A caller that takes whole chunks starts the look-ahead at a word of its own choosing:
// the words after the first `at` of the chunk given last, on across the next chunks,
// and taking chunks goes on unchanged afterwards.
TEST(MacroFileTest, LookAheadFromAWordOfTheChunkTaken) {
    TempDir dir;
    std::vector<std::uint16_t> words;
    for (std::uint16_t i = 0; i < 2100; ++i) words.push_back(static_cast<std::uint16_t>(i + 3));
    auto file = OpenBytes(dir, MacroBuilder().Words(words).String());
    MacroBodyReader reader(file, 61, 2000);
    ASSERT_EQ(reader.NextChunk().size(), 1000u);
    // 0 sees the whole chunk again, 998 only its last two words, and 1000 none of it, so that
    // reading starts in the next chunk. For 998 the first word seen is 1001.
    for (std::size_t at : {std::size_t{0}, std::size_t{998}, std::size_t{1000}}) {
        MacroBodyReader::Ahead ahead(reader, at);
        std::vector<std::uint16_t> seen;
        std::uint16_t w = 0;
        while (ahead.Next(w)) seen.push_back(w);
        ASSERT_EQ(seen.size(), 2100 - at) << at;
        EXPECT_EQ(seen.front(), at + 3) << at;
    }
    // The look-aheads have read past this point three times, yet the next chunk taken is still the
    // second, beginning with 1000 + 3.
    EXPECT_EQ(reader.NextChunk().front(), 1003);
}

TEST(MacroFileTest, ClassifiesInputsByTheirPrefix) {
    TempDir dir;
    struct Case {
        std::string bytes;
        InputKind kind;
        // Where the file must stand afterwards: at 0 for text, just past the 16-byte prefix for a
        // macro, at the prefix's body offset for a document.
        std::uint64_t position;
    } kCases[] = {
        {"short", InputKind::Text, 0},
        {"plain text that is long enough", InputKind::Text, 0},
        {MacroBuilder().String(), InputKind::Macro, 16},
        {MacroBuilder().FileType(10).Product(1, 0, 1).BodyOffset(20).String(), InputKind::Document, 20},
    };
    for (const auto& c : kCases) {
        auto file = OpenBytes(dir, c.bytes);
        auto classified = ClassifyInput(file, "IN");
        EXPECT_EQ(classified.kind, c.kind);
        EXPECT_EQ(file.Position(), c.position);
    }
    auto refused = OpenBytes(dir, MacroBuilder().FileType(254).String());
    EXPECT_EQ(FatalMessageOf([&] { ClassifyInput(refused, "IN.WPM"); }), "Input file (IN.WPM) is invalid type");
    // A macro of a later version is left to the name table's match; a document is not.
    auto later = OpenBytes(dir, MacroBuilder().Product(1, 2, 0).String());
    EXPECT_EQ(ClassifyInput(later, "IN").kind, InputKind::Macro);
}

TEST(MacroFileTest, WhatEveryToolReadsAsAMacro) {
    // TestMacro gives the verdict and fills the prefix; MacroDamage then words the damage from
    // that prefix and the file size, with an empty text where there is none. The limit for the
    // body is the end of the index block: an offset of 56 passes and 40 does not. A body or
    // description beyond the end of the file is no damage.
    struct Case {
        const char* what;
        std::string bytes;
        MacroTest test;
        const char* damage;
    } kCases[] = {
        {"a macro the suite writes", MacroBuilder().String(), MacroTest::Macro, ""},
        {"an empty description at 56", MacroBuilder().Description("").BodyOffset(56).String(), MacroTest::Macro, ""},
        {"a body beyond the end of the file", MacroBuilder().BodyOffset(5000).String(), MacroTest::Macro, ""},
        {"a description past the end of the file", MacroBuilder().DescriptionPacket(20, 9000).String(),
         MacroTest::Macro, ""},
        {"no macro", MacroBuilder().FileType(10).String(), MacroTest::NotMacro, ""},
        {"a prefix cut short", MacroBuilder().String().substr(0, 12), MacroTest::NotMacro, ""},
        {"password-protected", MacroBuilder().EncryptionKey(7).String(), MacroTest::Encrypted, ""},
        {"an index block cut short", MacroBuilder().String().substr(0, 40), MacroTest::Damaged,
         "its index block is cut short"},
        {"a body inside the index block", MacroBuilder().BodyOffset(40).String(), MacroTest::Damaged,
         "its body begins inside its index block"},
        {"a body inside the prefix", MacroBuilder().BodyOffset(4).String(), MacroTest::Damaged,
         "its body begins inside its index block"},
    };
    TempDir dir;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto file = OpenBytes(dir, c.bytes);
        WpPrefix prefix;
        EXPECT_EQ(TestMacro(file, prefix), c.test);
        if (c.test != MacroTest::NotMacro) {
            EXPECT_EQ(MacroDamage(prefix, c.bytes.size()), c.damage);
        }
    }
}

TEST(MacroFileTest, TableMatchAllowsOnlyAHigherMinorVersion) {
    WpPrefix macro;
    macro.productType = 1;
    macro.majorVersion = 1;
    macro.minorVersion = 1;
    // The first three arguments are the table's product, major and minor version. Against a macro
    // of 1, 1, 1 a table minor of 2 serves and one of 0 does not, while product and major must be
    // equal.
    EXPECT_TRUE(TableMatchesMacro(1, 1, 1, macro));
    EXPECT_TRUE(TableMatchesMacro(1, 1, 2, macro));
    EXPECT_FALSE(TableMatchesMacro(1, 1, 0, macro));
    EXPECT_FALSE(TableMatchesMacro(1, 2, 1, macro));
    EXPECT_FALSE(TableMatchesMacro(9, 1, 1, macro));
}

TEST(BinaryFileTest, OnlyRegularFilesOpenAndReadOnlyFilesOpenForReading) {
    TempDir dir;
    dir.Write("ro.wpm", "x");
    chmod((dir / "ro.wpm").c_str(), 0444);
    // RO.WPM finds ro.wpm, so letter case does not count in this lookup.
    EXPECT_TRUE(OpenForRead(dir / "RO.WPM").has_value());
    EXPECT_TRUE(OpenForReadShared(dir / "ro.wpm").has_value());
    mkfifo((dir / "fifo").c_str(), 0644);
    // A plain open of a FIFO for reading waits for a writer, and a plain open of a directory for
    // reading succeeds, so each needs its own precaution.
    EXPECT_FALSE(OpenForRead(dir / "fifo").has_value());   // and does not hang
    EXPECT_FALSE(OpenForRead(dir.Path()).has_value());
    EXPECT_FALSE(OpenForRead(dir / "missing").has_value());
}

TEST(BinaryFileTest, FilesOfAnOpenDirectoryOpenByTheirNames) {
    TempDir dir;
    mkdir((dir / "Macros").c_str(), 0755);
    mkdir((dir / "Macros/sub").c_str(), 0755);
    dir.Write("Macros/a.wpm", "abc");
    mkfifo((dir / "Macros/fifo").c_str(), 0644);
    // The directory is found in spite of its case and the trailing backslash; names looked up
    // inside it get no such help.
    auto macros = OpenDirectory(dir / "MACROS\\");
    ASSERT_TRUE(macros.has_value());
    auto file = OpenForReadIn(*macros, "a.wpm");
    ASSERT_TRUE(file.has_value());
    char bytes[4] = {};
    EXPECT_EQ(file->Read(bytes, sizeof bytes), 3u);
    EXPECT_FALSE(OpenForReadIn(*macros, "A.WPM").has_value());   // the exact name only
    EXPECT_FALSE(OpenForReadIn(*macros, "sub").has_value());
    EXPECT_FALSE(OpenForReadIn(*macros, "fifo").has_value());    // and does not hang
    // Taken as regular on the caller's word, a FIFO still opens without hanging.
    EXPECT_TRUE(OpenForReadIn(*macros, "fifo", true).has_value());
    EXPECT_FALSE(OpenDirectory(dir / "Macros/a.wpm").has_value());
    EXPECT_FALSE(OpenDirectory(dir / "nowhere").has_value());
}

}  // namespace
}  // namespace quillkit

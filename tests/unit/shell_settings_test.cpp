// The settings record: its layout byte for byte, its initial values, and its one image
// in the shell's program file.
#include <cstddef>

#include <gtest/gtest.h>

#include "shell/shell_settings.h"
#include "support/test_files.h"

namespace shell {
namespace {

// Pairs a field's name, used only in failure traces, with the offset and size the compiler really
// gave it, for comparison with the stored numbers.
struct FieldAt {
    const char* name;
    std::size_t offset;
    std::size_t size;
};

// Expands to the three initializers of one FieldAt, which is why each use stands in its own
// braces.
#define FIELD(member) #member, offsetof(ShellSettings, member), sizeof(ShellSettings::member)

// Matched with kStored purely by position, so a new or moved field needs its entry at the same
// place in both tables. The compile-time check compares only their lengths, not their order.
const FieldAt kLayout[] = {
    {FIELD(cloneMarker)}, {FIELD(unused9)}, {FIELD(quellimInputFile)},
    {"quellimVar", offsetof(ShellSettings, quellimVar), sizeof(ShellSettings::quellimVar)},
    {FIELD(tarvessaInputType)}, {FIELD(tarvessaOutputType)}, {FIELD(tarvessaMrsChoice)},
    {FIELD(tarvessaInputFile)}, {FIELD(tarvessaOutputFile)}, {FIELD(tarvessaMrsFile)},
    {FIELD(tarvessaMacroSpace)}, {FIELD(tarvessaLowAscii)}, {FIELD(tarvessaDump)}, {FIELD(tarvessaDumpOutput)},
    {FIELD(dunmorexInputFile)}, {FIELD(dunmorexShellMacDir)}, {FIELD(dunmorexOutputTo)},
    {FIELD(sporraldInputFile)}, {FIELD(sporraldOutputFile)}, {FIELD(sporraldKeepFile)},
    {FIELD(sporraldCrushVars)}, {FIELD(sporraldCrushLabs)}, {FIELD(sporraldChangesFile)},
    {FIELD(frelnickInputFile)}, {FIELD(frelnickTarget)}, {FIELD(unused2069)},
    {FIELD(glimmarTextToFind)}, {FIELD(glimmarFileSpec)}, {FIELD(glimmarOutputFile)},
    {FIELD(glimmarCaseSensitive)}, {FIELD(glimmarFull)}, {FIELD(glimmarMrsChoice)}, {FIELD(glimmarMrsFile)},
    {FIELD(pellocInputFile)}, {FIELD(pellocOutputFile)}, {FIELD(pellocMrsChoice)}, {FIELD(pellocMrsFile)},
    {FIELD(pellocMacroSpace)}, {FIELD(pellocLowAscii)},
};

// The stored offsets and sizes, written out as the record is documented.
const std::pair<std::size_t, std::size_t> kStored[] = {
    {0, 9}, {9, 1}, {10, 80}, {90, 1010}, {1100, 1}, {1101, 1}, {1102, 1}, {1103, 80}, {1183, 80},
    {1263, 80}, {1343, 1}, {1344, 1}, {1345, 1}, {1346, 80}, {1426, 80}, {1506, 80}, {1586, 80},
    {1666, 80}, {1746, 80}, {1826, 80}, {1906, 1}, {1907, 1}, {1908, 80}, {1988, 80}, {2068, 1},
    {2069, 1}, {2070, 101}, {2171, 80}, {2251, 80}, {2331, 1}, {2332, 1}, {2333, 1}, {2334, 80},
    {2414, 80}, {2494, 80}, {2574, 1}, {2575, 80}, {2655, 1}, {2656, 1},
};

TEST(ShellSettings, EveryFieldLiesAtItsStoredOffset) {
    static_assert(std::size(kLayout) == std::size(kStored));
    for (std::size_t i = 0; i < std::size(kLayout); ++i) {
        SCOPED_TRACE(kLayout[i].name);
        EXPECT_EQ(kLayout[i].offset, kStored[i].first);
        EXPECT_EQ(kLayout[i].size, kStored[i].second);
    }
    // The last field is one byte at 2656, so a size of 2657 means there is no padding at the end.
    // Inside the array, each Value100 takes 101 bytes, a length byte and 100 characters: 90 + 9 *
    // 101 = 999.
    EXPECT_EQ(sizeof(ShellSettings), 2657u);
    EXPECT_EQ(offsetof(ShellSettings, quellimVar) + 9 * sizeof(Value100), 999u);
}

// The shipped record, byte by byte.
std::string ShippedRecord() {
    // Starting from zero bytes makes each string not written below empty, since its length byte is
    // 0, and each number 0.
    std::string bytes(kSettingsSize, '\0');
    auto put = [&](std::size_t at, const std::string& s) { bytes.replace(at, s.size(), s); };
    // The literal is split because a hex escape takes in all hex digits that follow: "\x08CLONE"
    // would read the C as part of the number. The same holds for each "\x03" "CON".
    put(0, "\x08" "CLONE IT");
    put(1100, "\x01");
    put(1343, "\xFA\x01");
    put(1586, "\x03" "CON");
    // Three neighbouring fields in one write: both crush settings at 1, then the changes file with
    // length 3 and text CON.
    put(1906, "\x01\x01\x03" "CON");
    put(2068, "\x01");
    put(2251, "\x03" "CON");
    put(2494, "\x03" "CON");
    put(2655, "\xFA\x01");
    return bytes;
}

// Holds only while nothing has changed the shared Settings() earlier in the same process; a test
// that edits it must put the initial values back.
TEST(ShellSettings, StartsWithTheShippedValues) {
    const std::uint8_t* record = RecordBytes(Settings());
    EXPECT_EQ(std::string(record, record + kSettingsSize), ShippedRecord());
    EXPECT_EQ(Settings().dunmorexOutputTo.Value(), "CON");
    EXPECT_EQ(Settings().quellimVar[9].Value(), "");
}

TEST(ShellSettings, TheProgramFileHoldsTheRecordOnceMarkerFirst) {
    std::string program = quillkit::testing::ReadFileBytes(quillkit::testing::ProgramFile("brankoth"));
    std::string marker = ShippedRecord().substr(0, kCloneMarkerSize);
    std::size_t at = program.find(marker);
    ASSERT_NE(at, std::string::npos);
    // A second match would leave it unclear which copy is the record, so the marker with its
    // length byte may occur only once in the program.
    EXPECT_EQ(program.find(marker, at + 1), std::string::npos);
    EXPECT_EQ(program.substr(at, kSettingsSize), ShippedRecord());
}

TEST(ShellSettings, AStringLongerThanItsCapacityIsCut) {
    ShortString<8> s{};
    s.Assign("ABCDEFGHIJ");
    EXPECT_EQ(s.length, 8);
    EXPECT_EQ(s.Value(), "ABCDEFGH");
    // A shorter text after a longer one checks that Value() stops at the new length and shows
    // nothing of the earlier eight characters.
    s.Assign("XY");
    EXPECT_EQ(s.Value(), "XY");
}

}  // namespace
}  // namespace shell

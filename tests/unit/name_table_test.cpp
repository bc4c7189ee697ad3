/*
 * Checks KeyNameTable, which loads the names of macro words from an MRS or an MRQ file and answers
 * both ways: NameOf from word to name, WordOf from name to word. The tests compose a file with
 * MrsBuilder or MrqBuilder, store it in a TempDir, load it through LoadMessage and then query the
 * table, or compare the message of a refused file. Further tests hold the two shipped files
 * against the text in data/wp51-names.txt and run the program that makes such files from text.
 */
#include "common/name_table.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/macro_file.h"
#include "common/tool_frame.h"
#include "support/name_file_builder.h"
#include "support/test_files.h"

namespace quillkit {
namespace {

using testing::MrqBuilder;
using testing::MrsBuilder;
using testing::TempDir;

using Name = std::optional<std::string>;

// Loads a name file; the fatal message, or "" when the load succeeded.
std::string LoadMessage(KeyNameTable& table, const NameFileChoice& choice, NameForm form,
                        const WpPrefix* macro = nullptr) {
    try {
        // A null macro means that no version match is made. Only FatalStop is turned into text
        // here; another exception passes on to the test framework and fails the test.
        table.Load(choice, form, macro);
    } catch (const FatalStop& stop) {
        return stop.message;
    }
    return "";
}

// Expects the load to succeed, so tests of a refusal call LoadMessage themselves. NameForm::Both
// fills the table for both directions, and a test passes a narrower form to see one of them alone.
std::unique_ptr<KeyNameTable> LoadMrs(const TempDir& dir, const std::string& bytes,
                                      NameForm form = NameForm::Both) {
    dir.Write("WP.MRS", bytes);
    auto table = std::make_unique<KeyNameTable>();
    EXPECT_EQ(LoadMessage(*table, NameFileChoice::Mrs(dir / "WP.MRS"), form), "");
    return table;
}

// Keeps the same contract as LoadMrs for the other format; the NameFileChoice decides which kind
// of file is read.
std::unique_ptr<KeyNameTable> LoadMrq(const TempDir& dir, const std::string& bytes,
                                      NameForm form = NameForm::Both) {
    dir.Write("NAMES.MRQ", bytes);
    auto table = std::make_unique<KeyNameTable>();
    EXPECT_EQ(LoadMessage(*table, NameFileChoice::Mrq(dir / "NAMES.MRQ"), form), "");
    return table;
}

// Sets the macro's identity and version and leaves the remaining fields as WpPrefix initialises
// them. The match against a table needs product, major and minor version.
WpPrefix MacroPrefix(std::uint8_t product, std::uint8_t major, std::uint8_t minor) {
    WpPrefix p;
    p.magic = kWpMagic;
    p.fileType = kFileTypeMacro;
    p.productType = product;
    p.majorVersion = major;
    p.minorVersion = minor;
    return p;
}

// An empty name is an expected answer too: the word must decode to nothing.
struct DecodeCase {
    std::uint16_t word;
    Name name;
};

void ExpectDecodes(const KeyNameTable& table, const std::vector<DecodeCase>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(table.NameOf(c.word), c.name) << std::hex << "word " << c.word;
    }
}

// ---- MRS files ----

TEST(MrsLoad, FiveListsGiveThreeClassNamesCommandsAndTheFirstKeyList) {
    TempDir dir;
    // Five lists yield three class names, the commands and key list 0x80. No class names are set
    // here, so the builder's own are used; they belong to 0xFF, 0xFE and 0xFD in that order.
    auto table = LoadMrs(dir, MrsBuilder()
                                  .Product(1, 1, 1)
                                  .Lists(5)
                                  .Commands({"INVALID", "ASSIGN"})
                                  .Keys80({"Compose", "^A"})
                                  .String());
    EXPECT_EQ(table->ProductType(), 1);
    EXPECT_EQ(table->MajorVersion(), 1);
    EXPECT_EQ(table->MinorVersion(), 1);
    ExpectDecodes(*table, {
                              {0xFF05, "VAR "},        // a class name names every value
                              {0xFE41, "ALT "},
                              {0xFD00, "KEY MACRO "},
                              {0xFB41, std::nullopt},  // a class the file does not name
                              {0xF800, std::nullopt},
                              {0xFC00, "INVALID"},
                              {0xFC01, "ASSIGN"},
                              {0xFC02, std::nullopt},  // beyond the count
                              {0x8001, "^A"},
                              {0x8002, std::nullopt},
                              {0x8100, std::nullopt},
                              {0x8201, std::nullopt},
                              {0x0041, std::nullopt},
                              {0x4141, std::nullopt},
                          });
    // Where NameOf answers with nothing, ClassName gives the text Unknown, so its result alone
    // does not tell whether a class is named.
    EXPECT_EQ(table->ClassName(0xFB), "Unknown");
    EXPECT_EQ(table->WordOf("assign"), 0xFC01);
    // A class name leads to the class with value 0. Its trailing blank is part of the name, as the
    // next check shows, while letter case does not count.
    EXPECT_EQ(table->WordOf("var "), 0xFF00);
    EXPECT_EQ(table->WordOf("VAR"), std::nullopt);
    EXPECT_EQ(table->WordOf("^a"), 0x8001);
}

TEST(MrsLoad, FourListsHaveNoSecondHeaderAndEmptyKeyLists81And82) {
    TempDir dir;
    // Without the second header the first class record follows list header 1 at once;
    // reading a second header would swallow it and shift every name after it.
    auto table = LoadMrs(dir, MrsBuilder()
                                  .Lists(4)
                                  .Commands({"INVALID", "ASSIGN"})
                                  .Keys80({"Compose"})
                                  .Keys81({"Never"})
                                  .String());
    ExpectDecodes(*table, {{0xFF00, "VAR "}, {0xFE00, "ALT "}, {0xFD00, "KEY MACRO "},
                           {0xFB00, std::nullopt}, {0xFC01, "ASSIGN"}, {0x8000, "Compose"},
                           {0x8101, std::nullopt}});
    // The builder was given the name Never for class 0x81, yet with four lists the counts of 0x81
    // and 0x82 are 0 and looking up the name finds nothing.
    EXPECT_EQ(table->ListCount(0x81), 0);
    EXPECT_EQ(table->ListCount(0x82), 0);
    EXPECT_EQ(table->WordOf("Compose"), 0x8000);
    EXPECT_EQ(table->WordOf("Never"), std::nullopt);
}

TEST(MrsLoad, SevenListsGiveFiveClassNamesAndAllThreeKeyLists) {
    TempDir dir;
    auto table = LoadMrs(dir, MrsBuilder()
                                  .Lists(7)
                                  .ClassNames({"VAR ", "ALT ", "KEY MACRO ", "SHFT ", "CTRL "})
                                  .Commands({"INVALID"})
                                  .Keys80({"Compose"})
                                  .Keys81({"K0", "K1"})
                                  .Keys82({"J0", "J1", "J2"})
                                  .String());
    // The class names go to 0xFF, 0xFE, 0xFD and then 0xFB and 0xFA. 0xFC is passed over because
    // it is the class of the commands, which have a list of their own.
    ExpectDecodes(*table, {{0xFF00, "VAR "}, {0xFE00, "ALT "}, {0xFD00, "KEY MACRO "},
                           {0xFB41, "SHFT "}, {0xFA41, "CTRL "}, {0xF941, std::nullopt},
                           {0xF841, std::nullopt}, {0xFC00, "INVALID"},
                           {0x8100, std::nullopt},  // value 0 of 0x81 and 0x82 is never a key
                           {0x8101, "K1"}, {0x8200, std::nullopt}, {0x8202, "J2"}, {0x8203, std::nullopt}});
    // ... though the list holds it, for the lister that names it like any other.
    EXPECT_EQ(table->ListName(0x8100), "K0");
    EXPECT_EQ(table->ListName(0x8200), "J0");
    EXPECT_EQ(table->WordOf("shft "), 0xFB00);
    EXPECT_EQ(table->WordOf("CTRL "), 0xFA00);
    // The rule about value 0 holds for NameOf and not for WordOf: K0 leads to 0x8100, although
    // 0x8100 decodes to nothing.
    EXPECT_EQ(table->WordOf("k0"), 0x8100);
    EXPECT_EQ(table->WordOf("J2"), 0x8202);
}

TEST(MrsLoad, ByCodeAndByNameFormsFillOnlyWhatTheyAreFor) {
    TempDir dir;
    auto bytes = MrsBuilder().Commands({"INVALID", "ASSIGN"}).String();
    // A table loaded for one direction answers the other with nothing, not with an error, so a
    // caller must choose the form that fits its questions.
    auto byCode = LoadMrs(dir, bytes, NameForm::ByCode);
    EXPECT_EQ(byCode->NameOf(0xFC01), "ASSIGN");
    EXPECT_EQ(byCode->WordOf("ASSIGN"), std::nullopt);
    auto byName = LoadMrs(dir, bytes, NameForm::ByName);
    EXPECT_EQ(byName->NameOf(0xFC01), std::nullopt);
    EXPECT_EQ(byName->WordOf("ASSIGN"), 0xFC01);
}

TEST(MrsLoad, ANameIsCutToItsRecordAndNamesBeyondAByteAreNeverGivenAnotherWord) {
    TempDir dir;
    std::vector<std::string> commands;
    // 300 commands are more than the 256 values of one class. Command i has the word 0xFC00 + i,
    // so 255 gives 0xFCFF, the last of the class, and the 44 from 256 on would run into 0xFD.
    for (int i = 0; i < 300; ++i) commands.push_back("C" + IntToStr(i));
    commands[1] = "ABCDEFGHIJKLMNOPQRST";   // the length byte says 20, the record holds 15
    auto table = LoadMrs(dir, MrsBuilder().Commands(commands).Keys80({"Compose"}).String());
    EXPECT_EQ(table->NameOf(0xFC01), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(table->NameOf(0xFCFF), "C255");
    // Command 256 would be the word 0xFD00, the Key Macro class: it is not taken.
    EXPECT_EQ(table->WordOf("C256"), std::nullopt);
    // The class name must hold 0xFD00 in both directions, by name here and by code in the next
    // check.
    EXPECT_EQ(table->WordOf("KEY MACRO "), 0xFD00);
    EXPECT_EQ(table->NameOf(0xFD00), "KEY MACRO ");
    // The key list still begins after all 300 command records.
    EXPECT_EQ(table->NameOf(0x8000), "Compose");
}

// One refused file, for the MRS and the MRQ tests alike.
struct MrsFailure {
    const char* what;
    std::string bytes;   // empty: the file does not exist
    std::string message; // after the file name
};

TEST(MrsLoad, BadFilesAreRefusedWithTheirMessage) {
    // A small whole file. The rows copy it with MrsBuilder(good) before altering it, so the damage
    // of one row does not reach the next, and its size gives the place to cut one byte off the
    // last record.
    MrsBuilder good = MrsBuilder().Commands({"INVALID", "ASSIGN"}).Keys80({"Compose"});
    std::size_t size = good.Bytes().size();
    // List counts of 0, 3 and 10 are refused, whereas 4, 5 and 7 load in other tests. Counts that
    // claim more records than the file holds, up to 65535 in each list, must end as a read error
    // and not as a partly filled table.
    const MrsFailure cases[] = {
        {"a missing file", "", "Error reading "},
        {"a prefix cut short", MrsBuilder(good).CutTo(10).String(), "Error reading "},
        {"a macro, not an MRS file", MrsBuilder().FileType(1).String(), " is not an MRS file"},
        {"no magic", std::string(64, 'x'), " is not an MRS file"},
        {"the list header beyond the end", MrsBuilder().BodyOffset(5000).CutTo(100).String(), "Error reading "},
        {"the second header missing", MrsBuilder().Lists(5).SecondHeader(false).CutTo(40).String(),
         "Error reading "},
        {"the last record cut short", MrsBuilder(good).CutTo(size - 1).String(), "Error reading "},
        {"more names claimed than held", MrsBuilder(good).ClaimedCounts(60000, 1).String(), "Error reading "},
        {"every count at its largest",
         MrsBuilder(good).ClaimedCounts(65535, 65535, 65535, 65535).String(), "Error reading "},
        {"fewer than four lists", MrsBuilder().Lists(3).String(), " has an unsupported list header (3 lists)"},
        {"no lists", MrsBuilder().Lists(0).String(), " has an unsupported list header (0 lists)"},
        {"more lists than class names", MrsBuilder().Lists(10).String(),
         " has an unsupported list header (10 lists)"},
    };
    for (const auto& c : cases) {
        // Each form fills a different part of the table, so both are run: a form that read less of
        // the file than the other could let damage pass unnoticed.
        for (NameForm form : {NameForm::ByCode, NameForm::ByName}) {
            TempDir dir;
            // The directory is new on each pass and nothing is written for empty bytes, which is
            // what makes the file missing in that row.
            if (!c.bytes.empty()) dir.Write("BAD.MRS", c.bytes);
            std::string name = dir / "BAD.MRS";
            // rfind from position 0 asks whether the message starts with Error. Such a message is
            // followed by the file name; the others begin with a blank and come after it, as in
            // BAD.MRS is not an MRS file.
            std::string expected = c.message.rfind("Error", 0) == 0 ? c.message + name : name + c.message;
            KeyNameTable table;
            EXPECT_EQ(LoadMessage(table, NameFileChoice::Mrs(name), form), expected) << c.what;
        }
    }
}

TEST(MrsLoad, ATableIsMatchedAgainstAMacroOnlyWhenAMacroIsGiven) {
    struct Case {
        std::uint8_t product, major, minor;
        bool matches;
    };
    // The rows give the version of the macro, while the table stays at 1, 1, 1. A macro of minor 0
    // is served and one of minor 2 is not; a different major version is refused whether it is
    // higher or lower.
    const Case cases[] = {
        {1, 1, 1, true},  {1, 1, 0, true},   // a table of a higher minor version serves
        {1, 1, 2, false}, {2, 1, 1, false}, {1, 2, 1, false}, {1, 0, 1, false},
    };
    TempDir dir;
    dir.Write("WP.MRS", MrsBuilder().Product(1, 1, 1).String());
    // The list header of this one is broken: the match is checked before it is read.
    dir.Write("CUT.MRS", MrsBuilder().Product(1, 1, 1).CutTo(20).String());
    for (const auto& c : cases) {
        WpPrefix macro = MacroPrefix(c.product, c.major, c.minor);
        KeyNameTable table;
        EXPECT_EQ(LoadMessage(table, NameFileChoice::Mrs(dir / "WP.MRS"), NameForm::ByCode, &macro),
                  c.matches ? "" : kTableMismatchMessage);
        // On a match the load goes on and fails at the cut header. On a mismatch the version
        // message must win although the file is broken too, which fixes the order of the two
        // checks.
        KeyNameTable cut;
        EXPECT_EQ(LoadMessage(cut, NameFileChoice::Mrs(dir / "CUT.MRS"), NameForm::ByCode, &macro),
                  c.matches ? "Error reading " + (dir / "CUT.MRS") : kTableMismatchMessage);
    }
    KeyNameTable unchecked;
    dir.Write("WP60.MRS", MrsBuilder().Product(1, 2, 0).String());
    // With no macro given, a table of 1, 2, 0 loads without complaint. The caller can still ask
    // MatchesMacro afterwards, which refuses a macro of 1, 1, 1 because the major versions differ.
    EXPECT_EQ(LoadMessage(unchecked, NameFileChoice::Mrs(dir / "WP60.MRS"), NameForm::ByName), "");
    EXPECT_FALSE(unchecked.MatchesMacro(MacroPrefix(1, 1, 1)));
}

TEST(MrsLoad, AWriterHoldingTheFileKeepsTheTableOutAndReadersDoNot) {
    TempDir dir;
    dir.Write("WP.MRS", MrsBuilder().Commands({"INVALID"}).String());
    // flock ties a lock to the open file description, so this descriptor can conflict with the
    // loader's own although both belong to one process. The shared lock plays another reader, the
    // exclusive one a writer.
    int fd = ::open((dir / "WP.MRS").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);

    ASSERT_EQ(::flock(fd, LOCK_SH), 0);
    KeyNameTable shared;
    EXPECT_EQ(LoadMessage(shared, NameFileChoice::Mrs(dir / "WP.MRS"), NameForm::ByCode), "");

    // Turning the shared lock into an exclusive one waits for other holders. The table loaded
    // above is still alive, so this call returns only because that table no longer holds a lock on
    // the file.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // With the exclusive lock held, the load must come back with the ordinary read error. Waiting
    // for the lock would hang the test, since this same thread has to release it.
    KeyNameTable locked;
    EXPECT_EQ(LoadMessage(locked, NameFileChoice::Mrs(dir / "WP.MRS"), NameForm::ByCode),
              "Error reading " + (dir / "WP.MRS"));
    ::close(fd);
}

TEST(MrsLoad, TheNameIsFoundWhateverItsCase) {
    TempDir dir;
    // The file is stored in small letters and asked for in capitals, which on a case-sensitive
    // file system takes a search through the directory.
    dir.Write("wp.mrs", MrsBuilder().Commands({"INVALID"}).String());
    KeyNameTable table;
    EXPECT_EQ(LoadMessage(table, NameFileChoice::Mrs(dir / "WP.MRS"), NameForm::ByCode), "");
    EXPECT_EQ(table.NameOf(0xFC00), "INVALID");
}

// ---- MRQ files ----

TEST(MrqLoad, RecordsInAnyOrderFillTheListsAndTheTree) {
    TempDir dir;
    // Counts gives the sizes of the lists 0xFC, 0x80 and 0x81, here 4, 2 and 2. The word in a
    // record decides its slot, so the order of the records is free.
    auto table = LoadMrq(dir, MrqBuilder()
                                  .Version(254)
                                  .Counts(4, 2, 2)
                                  .Record("Compose", 0x8000)
                                  .Record("ASSIGN", 0xFC01)
                                  .Record("VAR ", 0xFF00)
                                  .Record("ALT ", 0xFE41)      // a class record of any value
                                  .Record("INVALID", 0xFC00)
                                  .Record("K0", 0x8100)
                                  .Record("Far", 0xFC07)       // beyond the count of 4
                                  .Record("Alpha", 0x4141)     // class 0x41: no list
                                  .Record("ABCDEFGHIJKLMNOPQRST", 0x8001)
                                  .String());
    // The version is one number with a decimal digit for each part: 254 gives product 2, major 5
    // and minor 4.
    EXPECT_EQ(table->ProductType(), 2);
    EXPECT_EQ(table->MajorVersion(), 5);
    EXPECT_EQ(table->MinorVersion(), 4);
    // A class record names the whole class: ALT is stored with 0xFE41 and answers for 0xFE00 too.
    // The name of 20 letters is cut to 16 characters, one more than an MRS record keeps.
    ExpectDecodes(*table, {{0xFC00, "INVALID"}, {0xFC01, "ASSIGN"},
                           {0xFC02, std::nullopt},   // a slot the file leaves unfilled
                           {0xFC07, std::nullopt}, {0x8000, "Compose"}, {0x8001, "ABCDEFGHIJKLMNOP"},
                           {0xFF09, "VAR "}, {0xFE00, "ALT "}, {0xFD00, std::nullopt},
                           {0x8100, std::nullopt}, {0x4141, std::nullopt}});
    EXPECT_EQ(table->ListName(0x8100), "K0");
    EXPECT_EQ(table->ClassName(0xFD), "Unknown");
    // By name every record counts, whatever its class or value.
    EXPECT_EQ(table->WordOf("alpha"), 0x4141);
    // The word comes back as the record gave it. So 0xFC07 is found by name though it has no slot
    // in the list, and ALT leads to 0xFE41, where a class name from an MRS file leads to value 0.
    EXPECT_EQ(table->WordOf("FAR"), 0xFC07);
    EXPECT_EQ(table->WordOf("alt "), 0xFE41);
    EXPECT_EQ(table->WordOf("abcdefghijklmnop"), 0x8001);
}

TEST(MrqLoad, OfTwoNamesDifferingInCaseTheFirstIsFoundAndBothDecode) {
    TempDir dir;
    auto table = LoadMrq(dir, MrqBuilder()
                                  .Counts(3, 0)
                                  .Record("Home", 0xFC02)
                                  .Record("HOME", 0xFC01)
                                  .Record("\x82t\x82", 0xFC00)   // "été" in code page 437
                                  .Record("\x90T\x90", 0x8000)   // "ÉTÉ": equal by name
                                  .String());
    // HOME is spelled exactly like the second record, but Home was entered first and the two are
    // equal by name, so the answer is 0xFC02. By code nothing is lost, and 0xFC01 still decodes to
    // HOME.
    EXPECT_EQ(table->WordOf("HOME"), 0xFC02);
    EXPECT_EQ(table->WordOf("home"), 0xFC02);
    EXPECT_EQ(table->NameOf(0xFC01), "HOME");
    EXPECT_EQ(table->WordOf("\x90T\x90"), 0xFC00);

    std::vector<std::string> names;
    table->ForEachName([&](const std::string& name, std::uint16_t) { names.push_back(name); });
    // The walk covers the names kept for lookup, so each pair appears once, in the spelling that
    // came first.
    EXPECT_EQ(names, (std::vector<std::string>{"Home", "\x82t\x82"}));
}

TEST(MrqLoad, NamesAreFoundAndWalkedInTheOrderOfCompareNames) {
    // Names that only the whole of their 16 bytes, their length or an unsigned byte tell
    // apart: a NUL inside a name, a name that begins another, a difference past the
    // eighth character, characters from 128 up and their case pairs.
    const std::vector<std::string> names = {
        "abcdefghijklmnop", "ABCDEFGHIJKLMNOq", "abcdefgh", "abcdefghi", "abcdefgH\x01",
        std::string("a\0b", 3), std::string("a\0", 2), "a", "A\x01", "\x82t\x82", "z", "\xFF", "",
    };
    MrqBuilder builder;
    builder.Counts(static_cast<std::uint16_t>(names.size() + 2), 0);
    // The low byte of the word is the index in names, so a wrong answer shows which other name was
    // found.
    for (std::size_t i = 0; i < names.size(); ++i) builder.Record(names[i], static_cast<std::uint16_t>(0xFC00 + i));
    // Repeats in another case: the first name keeps its word.
    builder.Record("ABCDEFGHIJKLMNOP", 0x8001).Record("\x90T\x90", 0x8002);
    TempDir dir;
    auto table = LoadMrq(dir, builder.String());

    std::vector<std::string> sorted = names;
    // The expected order is taken from CompareNames itself. No two of these names are equal under
    // it, so the sort has a single result, and the two repeats added above must be absent from the
    // walk.
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) { return CompareNames(a, b) < 0; });
    std::vector<std::string> walked;
    table->ForEachName([&](const std::string& name, std::uint16_t) { walked.push_back(name); });
    EXPECT_EQ(walked, sorted);
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(table->WordOf(names[i]), 0xFC00 + i) << i;
    // Stored names are cut to 16 characters, but a name asked for is not: the 17 letters up to q
    // find nothing although their first 16 are stored. A NUL counts as a character, so an a with
    // two of them differs from an a with one.
    const std::pair<std::string, std::optional<std::uint16_t>> lookups[] = {
        {"ABCDEFGHIJKLMNOP", 0xFC00}, {"abcdefghijklmnoQ", 0xFC01}, {"ABCDEFGH\x01", 0xFC04},
        {"\x90T\x90", 0xFC09},      {"Z", 0xFC0A},               {"abcdefghijklmnopq", std::nullopt},
        {"b", std::nullopt},         {std::string("a\0\0", 3), std::nullopt}, {"abcdefghij", std::nullopt},
    };
    for (const auto& [name, word] : lookups) EXPECT_EQ(table->WordOf(name), word) << name;
}

TEST(MrqLoad, BadFilesAreRefusedWithTheirMessage) {
    // A record takes 19 bytes and the header five records, 95 bytes. In the rows below, 76 bytes
    // leave only four records and 94 cut the fifth by one byte.
    MrqBuilder good = MrqBuilder().Counts(1, 0).Record("INVALID", 0xFC00);
    std::string bytes = good.String();
    // Version 25600 would mean product 25600 / 100 = 256, one more than the prefix's byte can
    // hold, so the file is refused and the product is not wrapped to 0.
    const MrsFailure cases[] = {
        {"a missing file", "", "Error reading "},
        {"fewer than five header records", bytes.substr(0, 4 * 19), "Error reading "},
        {"a header record cut short", bytes.substr(0, 5 * 19 - 1), "Error reading "},
        {"the last record cut short", bytes.substr(0, bytes.size() - 1), "Error reading "},
        {"a product that no prefix can hold", MrqBuilder().Version(25600).String(), " is not an MRQ file"},
    };
    for (const auto& c : cases) {
        for (NameForm form : {NameForm::ByCode, NameForm::ByName}) {
            TempDir dir;
            if (!c.bytes.empty()) dir.Write("BAD.MRQ", c.bytes);
            std::string name = dir / "BAD.MRQ";
            std::string expected = c.message.rfind("Error", 0) == 0 ? c.message + name : name + c.message;
            KeyNameTable table;
            EXPECT_EQ(LoadMessage(table, NameFileChoice::Mrq(name), form), expected) << c.what;
        }
    }
    TempDir dir;
    // Version 111 makes a table of 1, 1, 1, whose minor version is too low for the macro of 1, 1,
    // 2. The match is thus made for MRQ files as well.
    dir.Write("EMPTY.MRQ", MrqBuilder().Version(111).String());
    WpPrefix macro = MacroPrefix(1, 1, 2);
    KeyNameTable table;
    EXPECT_EQ(LoadMessage(table, NameFileChoice::Mrq(dir / "EMPTY.MRQ"), NameForm::ByCode, &macro),
              kTableMismatchMessage);
}

TEST(NameFileChoice, TheMrqFileWinsWhenChosen) {
    TempDir dir;
    dir.Write("NAMES.MRQ", MrqBuilder().Counts(1, 0).Record("FROM MRQ", 0xFC00).String());
    dir.Write("WP.MRS", MrsBuilder().Commands({"FROM MRS"}).String());
    KeyNameTable table;
    // Both files exist and both paths are set, so useMrq alone decides between them.
    NameFileChoice choice{dir / "WP.MRS", dir / "NAMES.MRQ", true};
    EXPECT_EQ(LoadMessage(table, choice, NameForm::ByCode), "");
    EXPECT_EQ(table.NameOf(0xFC00), "FROM MRQ");
    EXPECT_TRUE(table.IsMrq());
    choice.useMrq = false;
    // This load goes into the table that already holds the MRQ names and must replace them: 0xFC00
    // now decodes to FROM MRS, and FileName follows.
    EXPECT_EQ(LoadMessage(table, choice, NameForm::ByCode), "");
    EXPECT_EQ(table.NameOf(0xFC00), "FROM MRS");
    EXPECT_EQ(table.FileName(), dir / "WP.MRS");
    // A loaded table can be handed on whole.
    KeyNameTable moved = std::move(table);
    EXPECT_EQ(moved.NameOf(0xFC00), "FROM MRS");
}

// ---- The shipped WordPerfect 5.1 table ----

struct ShippedName {
    std::uint16_t word;
    std::string name;
};

// Reads data/wp51-names.txt on its own terms: four hex digits, a blank, the name
// between the first and the last double quote.
std::vector<ShippedName> ReadShippedText() {
    std::ifstream in(std::string(QUILLKIT_SOURCE_DIR) + "/data/wp51-names.txt");
    // Kept in the order of the text, since of several names equal but for case the first is the
    // one that a lookup finds.
    std::vector<ShippedName> names;
    std::string line;
    while (std::getline(in, line)) {
        // The length is tested first so that indexes 4 and 5 exist; lines of another shape are
        // passed over. In FC01 "ASSIGN" the name starts at 6 and the last quote is at 12, which
        // gives six characters. Searching from the end lets a name contain a quote itself.
        if (line.size() < 7 || line[4] != ' ' || line[5] != '"') continue;
        names.push_back({static_cast<std::uint16_t>(std::stoul(line.substr(0, 4), nullptr, 16)),
                         line.substr(6, line.rfind('"') - 6)});
    }
    return names;
}

std::string AsciiUpper(std::string s) {
    // toupper is defined for the values of unsigned char. A plain char from 128 up may be
    // negative, so it is converted first.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST(ShippedTable, IsWholeInBothFiles) {
    std::vector<ShippedName> shipped = ReadShippedText();
    // Three class names, 64 commands and 117 keys make 184 entries. The test stops here when the
    // count is wrong, because the rest takes this list as its measure.
    ASSERT_EQ(shipped.size(), 3u + 64u + 117u);
    std::map<std::string, std::uint16_t> firstByName;   // the text's order is the load order
    // emplace leaves an existing key alone, so the first of several names equal but for case keeps
    // its word, just as a lookup in the table must have it.
    for (const auto& s : shipped) firstByName.emplace(AsciiUpper(s.name), s.word);

    std::string dataDir = std::string(QUILLKIT_BUILD_DIR) + "/data/";
    // The two files must give the same answers in spite of their different layouts, so one set of
    // checks runs on each.
    for (const NameFileChoice& choice : {NameFileChoice::Mrs(dataDir + "quillkit-wp51.mrs"),
                                         NameFileChoice::Mrq(dataDir + "quillkit-wp51.mrq")}) {
        SCOPED_TRACE(choice.FileName());
        KeyNameTable table;
        ASSERT_EQ(LoadMessage(table, choice, NameForm::Both), "");
        EXPECT_EQ(table.ProductType(), 1);
        EXPECT_EQ(table.MajorVersion(), 1);
        EXPECT_EQ(table.MinorVersion(), 1);
        EXPECT_EQ(table.ListCount(0xFC), 64);
        EXPECT_EQ(table.ListCount(0x80), 117);
        EXPECT_EQ(table.ListCount(0x81), 0);
        EXPECT_EQ(table.ListCount(0x82), 0);
        for (const auto& s : shipped) {
            EXPECT_EQ(table.NameOf(s.word), s.name) << std::hex << s.word;
            // By code the exact spelling must come back, but by name the word may be that of an
            // earlier entry which differs only in case; firstByName holds that word.
            EXPECT_EQ(table.WordOf(s.name), firstByName.at(AsciiUpper(s.name))) << s.name;
        }
        // The repeated names all find the first one loaded, the command INVALID.
        for (const char* repeated : {"INVALID", "Invalid", "invalid"}) {
            EXPECT_EQ(table.WordOf(repeated), 0xFC00) << repeated;
        }
        EXPECT_EQ(table.WordOf(" "), 0x8062);
        EXPECT_EQ(table.WordOf("-"), 0x8061);
        EXPECT_EQ(table.WordOf("VAR "), 0xFF00);
        EXPECT_EQ(table.WordOf("VAR"), std::nullopt);
        EXPECT_EQ(table.NameOf(0xFF07), "VAR ");
        EXPECT_EQ(table.NameOf(0xFB41), std::nullopt);

        // The name dump's walk: every name once, in order without regard to case.
        std::vector<std::string> walked;
        table.ForEachName([&](const std::string& name, std::uint16_t) { walked.push_back(AsciiUpper(name)); });
        // firstByName has one key for each name that differs in more than case, so equal sizes
        // show that the repeats were left out and nothing else was.
        EXPECT_EQ(walked.size(), firstByName.size());
        EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()));

        WpPrefix macro = MacroPrefix(1, 1, 1);
        EXPECT_TRUE(table.MatchesMacro(macro));
    }
}

// ---- The generator of the shipped files ----

testing::ProgramResult MakeNameFiles(const TempDir& dir, const std::string& text) {
    // Runs the generator from the build directory on the given text, with the MRS path before the
    // MRQ path. The result carries the exit status and the error text; the files written stay in
    // dir for the test to read.
    dir.Write("names.txt", text);
    return testing::RunProgram(std::string(QUILLKIT_BUILD_DIR) + "/data/make_name_files",
                               {dir / "names.txt", dir / "out.mrs", dir / "out.mrq"});
}

TEST(MakeNameFiles, WritesTheLayoutsByteForByte) {
    TempDir dir;
    // The input mixes a comment, a CRLF line end, a blank line, commands out of order, a quote
    // inside a name and a name that is a single blank.
    auto r = MakeNameFiles(dir,
                           "# a small table\r\n"
                           "product 1\nversion 1.1\n\n"
                           "FF00 \"VAR \"\nFE00 \"ALT \"\nFD00 \"KEY MACRO \"\n"
                           "FC01 \"ASSIGN\"\nFC00 \"INVALID\"\n8000 \"a\"b\"\n8001 \" \"\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // In an MRS list the place of a name gives its value, so the commands are put in order:
    // INVALID for FC00 comes before ASSIGN for FC01, the reverse of the input.
    EXPECT_EQ(dir.Read("out.mrs"),
              MrsBuilder().Lists(5).Commands({"INVALID", "ASSIGN"}).Keys80({"a\"b", " "}).String());
    // An MRQ record carries its own word, so the order of the input is kept. Product 1 and version
    // 1.1 become 111, and the counts cover the two commands and two keys but not the three class
    // names.
    EXPECT_EQ(dir.Read("out.mrq"), MrqBuilder()
                                       .Version(111)
                                       .Counts(2, 2)
                                       .Record("VAR ", 0xFF00)
                                       .Record("ALT ", 0xFE00)
                                       .Record("KEY MACRO ", 0xFD00)
                                       .Record("ASSIGN", 0xFC01)
                                       .Record("INVALID", 0xFC00)
                                       .Record("a\"b", 0x8000)
                                       .Record(" ", 0x8001)
                                       .String());
}

TEST(MakeNameFiles, RefusesATableItCannotWriteFaithfully) {
    const std::string head = "product 1\nversion 1.1\nFF00 \"VAR \"\nFE00 \"ALT \"\nFD00 \"KEY MACRO \"\n";
    // A gap is refused because place gives value in an MRS list: without FC01, the name for FC02
    // would be read as FC01. The limit of 15 characters is that of the MRS record, though an MRQ
    // record has room for 16; the one text feeds both.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {head + "FC00 \"INVALID\"\nFC02 \"BELL\"\n", "the list has a gap: FC01 is not named"},
        {head + "FC00 \"SIXTEEN CHARACTE\"\n", "a name holds at most 15 characters"},
        {head + "FC00 \"INVALID\nFC01 \"ASSIGN\"\n", "expected four hexadecimal digits"},
        {head + "FC00 \"INVALID\"\nFC00 \"AGAIN\"\n", "the word is already named on line 6"},
        {head + "4141 \"Alpha\"\n", "only classes FC, 80, 81, 82 and F8..FF have names"},
        {"product 1\nversion 1.1\nFF00 \"VAR \"\n", "the classes FF, FE and FD must be named"},
        {"FF00 \"VAR \"\nFE00 \"ALT \"\nFD00 \"KEY MACRO \"\n", "the product and the version must be given"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        auto r = MakeNameFiles(dir, c.text);
        EXPECT_EQ(r.status, 1) << c.text;
        // The message is looked for inside the error text, which may hold more than the message
        // itself.
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace quillkit

/*
 * Checks the mapping between one-byte PC codes and pairs of character set and number, in both
 * directions, against a listing kept here as text. The listing is parsed into entries, which first
 * serve to check each code there and back and then to tell which of all possible pairs must have
 * no code. The last test covers descriptions, where such a pair is embedded in the text as four
 * bytes.
 */
#include "common/char_map.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace quillkit {
namespace {

// The whole table, PC code > set,number, written out as the character map lists it.
const char kListing[] =
    "1>5,7 2>5,8 3>5,0 4>5,1 5>5,2 6>5,3 7>4,0 8>5,18 9>4,1 10>5,19 11>5,4 12>5,5 13>5,9 "
    "14>5,10 15>5,6 16>6,27 17>6,28 18>6,26 19>5,13 20>4,5 21>4,6 22>5,11 23>5,15 24>6,23 "
    "25>6,24 26>6,21 27>6,22 28>5,17 29>6,25 30>6,29 31>6,30 127>5,12 128>1,38 129>1,71 "
    "130>1,41 131>1,29 132>1,31 133>1,33 134>1,35 135>1,39 136>1,43 137>1,45 138>1,47 "
    "139>1,53 140>1,51 141>1,55 142>1,30 143>1,34 144>1,40 145>1,37 146>1,36 147>1,61 "
    "148>1,63 149>1,65 150>1,69 151>1,73 152>1,139 153>1,62 154>1,70 155>4,19 156>4,11 "
    "157>4,12 158>4,13 159>4,14 160>1,27 161>1,49 162>1,59 163>1,67 164>1,57 165>1,56 "
    "166>4,15 167>4,16 168>4,8 169>5,16 170>6,20 171>4,17 172>4,18 173>4,7 174>4,9 175>4,10 "
    "176>3,0 177>3,1 178>3,2 179>3,9 180>3,16 181>3,40 182>3,44 183>3,35 184>3,31 185>3,27 "
    "186>3,20 187>3,22 188>3,23 189>3,36 190>3,32 191>3,11 192>3,13 193>3,17 194>3,15 "
    "195>3,14 196>3,8 197>3,18 198>3,38 199>3,42 200>3,24 201>3,21 202>3,28 203>3,26 "
    "204>3,25 205>3,19 206>3,29 207>3,45 208>3,41 209>3,43 210>3,39 211>3,37 212>3,33 "
    "213>3,30 214>3,34 215>3,46 216>3,47 217>3,12 218>3,10 219>3,3 220>3,7 221>3,4 222>3,6 "
    "223>3,5 224>8,1 225>1,23 226>8,6 227>8,33 228>8,36 229>8,37 230>8,25 231>8,41 232>8,44 "
    "233>8,17 234>8,50 235>8,9 236>6,19 237>8,45 238>8,11 239>6,16 240>6,14 241>6,1 242>6,3 "
    "243>6,2 244>7,0 245>7,1 246>6,8 247>6,13 248>6,36 249>6,31 250>6,32 251>7,4 252>4,21 "
    "253>4,20 254>4,2 255>0,255 ";

// Wider than a byte, because reading from a stream into an 8-bit type would take a single
// character and not a number.
struct Entry {
    unsigned pc, set, number;
};

// An entry is added only after all five parts of it were read, so the blank at the end of the
// listing ends the loop without adding the last entry twice.
std::vector<Entry> ListedEntries() {
    std::vector<Entry> entries;
    std::istringstream in(kListing);
    Entry e;
    char arrow, comma;
    while (in >> e.pc >> arrow >> e.set >> comma >> e.number) entries.push_back(e);
    return entries;
}

// The way back works only because no two codes share a pair.
TEST(WpCharMap, EveryListedCodeMapsAndMapsBack) {
    std::vector<Entry> entries = ListedEntries();
    // Codes 1 to 31 and 127 to 255, 31 + 129 in all. A slip in the listing that stops the parsing
    // early shows up here.
    ASSERT_EQ(entries.size(), 160u);
    for (const Entry& e : entries) {
        auto pc = static_cast<std::uint8_t>(e.pc);
        WpChar wp = WpCharMap::PcToWp(pc);
        EXPECT_EQ(wp.set, e.set) << e.pc;
        EXPECT_EQ(wp.number, e.number) << e.pc;
        EXPECT_EQ(WpCharMap::WpToPc(wp.set, wp.number), pc) << e.pc;
        // The set is the high byte: code 128 is (1,38), so its word is 256 + 38 = 294.
        EXPECT_EQ(WpCharMap::PcToWpWord(pc), e.set * 256 + e.number) << e.pc;
    }
}

// 168 is also the proper code of (4,8), so a caller cannot tell from the result alone whether a
// pair was found.
TEST(WpCharMap, PairsWithoutEntryGiveTheInvertedQuestionMark) {
    std::set<std::pair<unsigned, unsigned>> listed;
    for (const Entry& e : ListedEntries()) listed.insert({e.set, e.number});
    // Every pair of every set: listed pairs give their code, all others 168.
    for (unsigned set = 0; set < 256; ++set)
        for (unsigned number = 0; number < 256; ++number) {
            std::uint8_t pc = WpCharMap::WpToPc(static_cast<std::uint8_t>(set), static_cast<std::uint8_t>(number));
            // Listed pairs are passed over, as the test above has checked them.
            if (!listed.count({set, number})) {
                EXPECT_EQ(pc, 168) << set << "," << number;
            }
        }
    EXPECT_EQ(WpCharMap::WpToPc(1, 38), 128);
    EXPECT_EQ(WpCharMap::PcToWp(128), (WpChar{1, 38}));
    EXPECT_EQ(WpCharMap::WpToPc(2, 5), 168);     // a set the table never uses
    EXPECT_EQ(WpCharMap::WpToPc(0, 65), 168);    // set 0 yields only 255
    EXPECT_EQ(WpCharMap::WpToPc(0, 255), 255);
    EXPECT_EQ(WpCharMap::WpToPc(4, 8), 168);     // the entry of 168 itself
    EXPECT_EQ(WpCharMap::WpToPc(0x90, 1), 168);  // a class outside the character sets
}

// These codes do not come back: A becomes (0,65), but that pair gives 168 on the way to PC codes.
TEST(WpCharMap, CodesWithoutEntryStayInSetZero) {
    EXPECT_EQ(WpCharMap::PcToWp('A'), (WpChar{0, 'A'}));
    EXPECT_EQ(WpCharMap::PcToWp(0), (WpChar{0, 0}));
    // Between two C0 bytes the number comes first and the set second, the reverse of the order in
    // a WpChar: 26 is 38, then set 1.
    EXPECT_EQ(WpCharMap::PcToWpBytes(128), std::string("\xC0\x26\x01\xC0", 4));
}

struct DescriptionCase {
    std::string in;
    std::string out;
};

// The text is replaced in one pass from left to right, four bytes becoming one. Bytes missing at
// the end count as 0, and the closing C0 may be missing there too.
TEST(WpCharMap, MapDescriptionReplacesFourByteCharacters) {
    using namespace std::string_literals;
    // In the last case (3,13) gives 192, which is C0 again. Reading the output once more would
    // swallow "abc" as the rest of another character. The literal is split before "abcd" because
    // those letters would otherwise be read as hex digits of the escape.
    const DescriptionCase cases[] = {
        {"Plain text", "Plain text"},
        {"Caf\xC0\x29\x01\xC0!"s, "Caf\x82!"s},                                   // (1,41) is 130
        {"\xC0\x26\x01\xC0\xC0\x26\x01\xC0"s, "\x80\x80"s},
        {"ab\xC0\x26\x01"s, "ab\x80"s},             // near the end: takes what follows it
        {"ab\xC0\xFF"s, "ab\xFF"s},                  // number 255, set missing (0): 255
        {"ab\xC0"s, "ab\xA8"s},                      // nothing follows: (0,0) gives 168
        {"\xC0\x02\x05\xC0xyz"s, "\x05xyz"s},       // (5,2) is the club symbol, PC code 5
        // A produced box corner (192 is (3,13)) is a character, not the start of another.
        {"\xC0\x0D\x03\xC0" "abcd"s, "\xC0" "abcd"s},
    };
    for (const DescriptionCase& c : cases) EXPECT_EQ(WpCharMap::MapDescription(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace quillkit

/*
 * Translates characters between PC codes and WordPerfect pairs through two constant tables, one
 * for codes 1..31 and one for 127..255. PcToWp reads the tables directly, and the word and 4-byte
 * forms are built from its result. The way back uses a ReverseMap that is filled from PcToWp on
 * the first call of WpToPc, so a changed table entry carries over to both directions.
 * MapDescription sends the pairs it finds in a text through WpToPc.
 */
#include "common/char_map.h"

#include <array>

namespace quillkit {

namespace {

// The pairs for PC codes 1..31, in order.
constexpr WpChar kLowCodes[31] = {
    {5, 7},  {5, 8},  {5, 0},  {5, 1},  {5, 2},  {5, 3},  {4, 0},  {5, 18},
    {4, 1},  {5, 19}, {5, 4},  {5, 5},  {5, 9},  {5, 10}, {5, 6},  {6, 27},
    {6, 28}, {6, 26}, {5, 13}, {4, 5},  {4, 6},  {5, 11}, {5, 15}, {6, 23},
    {6, 24}, {6, 21}, {6, 22}, {5, 17}, {6, 25}, {6, 29}, {6, 30},
};

// The pairs for PC codes 127..255, in order.
constexpr WpChar kHighCodes[129] = {
    {5, 12},
    {1, 38}, {1, 71}, {1, 41}, {1, 29}, {1, 31}, {1, 33}, {1, 35}, {1, 39},    // 128
    {1, 43}, {1, 45}, {1, 47}, {1, 53}, {1, 51}, {1, 55}, {1, 30}, {1, 34},    // 136
    {1, 40}, {1, 37}, {1, 36}, {1, 61}, {1, 63}, {1, 65}, {1, 69}, {1, 73},    // 144
    {1, 139}, {1, 62}, {1, 70}, {4, 19}, {4, 11}, {4, 12}, {4, 13}, {4, 14},   // 152
    {1, 27}, {1, 49}, {1, 59}, {1, 67}, {1, 57}, {1, 56}, {4, 15}, {4, 16},    // 160
    {4, 8},  {5, 16}, {6, 20}, {4, 17}, {4, 18}, {4, 7},  {4, 9},  {4, 10},    // 168
    {3, 0},  {3, 1},  {3, 2},  {3, 9},  {3, 16}, {3, 40}, {3, 44}, {3, 35},    // 176
    {3, 31}, {3, 27}, {3, 20}, {3, 22}, {3, 23}, {3, 36}, {3, 32}, {3, 11},    // 184
    {3, 13}, {3, 17}, {3, 15}, {3, 14}, {3, 8},  {3, 18}, {3, 38}, {3, 42},    // 192
    {3, 24}, {3, 21}, {3, 28}, {3, 26}, {3, 25}, {3, 19}, {3, 29}, {3, 45},    // 200
    {3, 41}, {3, 43}, {3, 39}, {3, 37}, {3, 33}, {3, 30}, {3, 34}, {3, 46},    // 208
    {3, 47}, {3, 12}, {3, 10}, {3, 3},  {3, 7},  {3, 4},  {3, 6},  {3, 5},     // 216
    {8, 1},  {1, 23}, {8, 6},  {8, 33}, {8, 36}, {8, 37}, {8, 25}, {8, 41},    // 224
    {8, 44}, {8, 17}, {8, 50}, {8, 9},  {6, 19}, {8, 45}, {8, 11}, {6, 16},    // 232
    {6, 14}, {6, 1},  {6, 3},  {6, 2},  {7, 0},  {7, 1},  {6, 8},  {6, 13},    // 240
    {6, 36}, {6, 31}, {6, 32}, {7, 4},  {4, 21}, {4, 20}, {4, 2},  {0, 255},   // 248
};

// WordPerfect to PC: for each pair of sets 1..8 the PC code, 0 where there is none.
// Set 0 and the entry of 168 are left out: WpToPc gives them through its own rules.
class ReverseMap {
public:
    ReverseMap() {
        codes_.fill(0);
        for (unsigned pc = 1; pc < 256; ++pc) {
            if (pc >= 32 && pc < 127) continue;
            WpChar wp = WpCharMap::PcToWp(static_cast<std::uint8_t>(pc));
            // Code 255 is the pair (0, 255), and set 0 has no row here, so Index would wrap below
            // zero for it. Leaving out 168 costs nothing, since WpToPc turns the 0 that stays
            // there into 168.
            if (wp.set == 0 || pc == WpCharMap::kNoPcChar) continue;
            codes_[Index(wp.set, wp.number)] = static_cast<std::uint8_t>(pc);
        }
    }
    std::uint8_t Find(std::uint8_t set, std::uint8_t number) const {
        if (set < 1 || set > kSets) return 0;
        return codes_[Index(set, number)];
    }

private:
    static constexpr unsigned kSets = 8;
    // A set has 256 slots: (1, 38) is slot 38 and (8, 255) is slot 2047, the last. The set must be
    // 1..8; Find checks that and the tables keep to it.
    static std::size_t Index(std::uint8_t set, std::uint8_t number) { return (set - 1u) * 256u + number; }
    std::array<std::uint8_t, kSets * 256> codes_;
};

}  // namespace

WpChar WpCharMap::PcToWp(std::uint8_t pc) {
    if (pc >= 1 && pc <= 31) return kLowCodes[pc - 1];
    if (pc >= 127) return kHighCodes[pc - 127];
    return WpChar{0, pc};
}

std::uint16_t WpCharMap::PcToWpWord(std::uint8_t pc) {
    WpChar wp = PcToWp(pc);
    return static_cast<std::uint16_t>(wp.set << 8 | wp.number);
}

std::string WpCharMap::PcToWpBytes(std::uint8_t pc) {
    WpChar wp = PcToWp(pc);
    std::string bytes;
    bytes += static_cast<char>(kExtendedCharMark);
    // The number goes before the set here, the other way round from the word: code 128, the pair
    // (1, 38), gives C0 26 01 C0, while its word is 0x0126.
    bytes += static_cast<char>(wp.number);
    bytes += static_cast<char>(wp.set);
    bytes += static_cast<char>(kExtendedCharMark);
    return bytes;
}

std::uint8_t WpCharMap::WpToPc(std::uint8_t set, std::uint8_t number) {
    static const ReverseMap reverse;
    if (set == 0) return number == 255 ? 255 : kNoPcChar;
    std::uint8_t pc = reverse.Find(set, number);
    return pc != 0 ? pc : kNoPcChar;
}

std::string WpCharMap::MapDescription(std::string_view description) {
    std::string mapped(description);
    std::size_t from = 0;
    for (;;) {
        std::size_t at = mapped.find(static_cast<char>(kExtendedCharMark), from);
        if (at == std::string::npos) break;
        auto byteAt = [&](std::size_t i) -> std::uint8_t {
            return i < mapped.size() ? static_cast<std::uint8_t>(mapped[i]) : 0;
        };
        std::uint8_t pc = WpToPc(byteAt(at + 2), byteAt(at + 1));
        // The count of 4 is cut to what the text still holds, so a lone 0xC0 at the end reads as
        // the pair (0, 0) and becomes 168.
        mapped.replace(at, 4, 1, static_cast<char>(pc));
        // Going on after the result keeps a produced 0xC0, as (3, 13) gives, from being read as
        // the start of another character.
        from = at + 1;
    }
    return mapped;
}

}  // namespace quillkit

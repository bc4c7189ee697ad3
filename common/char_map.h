// The one correspondence between the PC code page (code page 437) and WordPerfect's
// extended characters, pairs of a character set and a character number. Text written
// into a macro or document goes PC to WordPerfect; a body or description shown as text
// goes back. WordPerfect characters without a PC form show as 168, the inverted
// question mark.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillkit {

struct WpChar {
    std::uint8_t set = 0;
    std::uint8_t number = 0;
    bool operator==(const WpChar&) const = default;
};

class WpCharMap {
public:
    // The pair for a PC code 1..31 (the PC's graphic symbols, not control functions)
    // or 127..255. Codes that have no entry (0 and 32..126) come back as set 0 with the
    // code as the number.
    static WpChar PcToWp(std::uint8_t pc);
    // The macro word of PcToWp: set * 256 + number.
    static std::uint16_t PcToWpWord(std::uint8_t pc);
    // The 4-byte form of documents and descriptions: 0xC0, number, set, 0xC0.
    static std::string PcToWpBytes(std::uint8_t pc);

    // The PC code whose entry is (set, number). Set 0 yields 255 for number 255 only;
    // every pair without an entry yields 168 (so does (4,8), the entry of 168 itself).
    static std::uint8_t WpToPc(std::uint8_t set, std::uint8_t number);

    // A description with its 4-byte extended characters (0xC0, number, set, 0xC0)
    // replaced by their PC characters. A 0xC0 among the last three bytes takes what
    // follows it (missing bytes count as 0) and the replacement continues after the
    // character it produced, so a produced 0xC0 (a box corner) stays as it is.
    static std::string MapDescription(std::string_view description);

    static constexpr std::uint8_t kNoPcChar = 168;
    static constexpr std::uint8_t kExtendedCharMark = 0xC0;
};

}  // namespace quillkit

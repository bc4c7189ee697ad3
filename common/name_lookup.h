// What the text notation needs of a name table: the name of a word when decoding a
// body, the word of a name when encoding text, and the product type (type 2 tables
// read the Var and Alt classes by the suffix character).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillkit {

class NameLookup {
public:
    virtual ~NameLookup() = default;
    // The name of a key or command word (classes 0x80, 0x81, 0x82, 0xFC) whose value is
    // below its list's count (and not 0 in the lists 0x81 and 0x82); for a word of a
    // class 0xF8..0xFF, the class name unless it is still "Unknown"; else nothing.
    virtual std::optional<std::string> NameOf(std::uint16_t word) const = 0;
    // The name of a key or command word by its index alone: as NameOf, but value 0 of
    // the lists 0x81 and 0x82 is named like any other value below the list's count.
    virtual std::optional<std::string> ListName(std::uint16_t word) const { return NameOf(word); }
    // The word of a name, compared without regard to letter case; the first name
    // loaded wins; nothing when the table does not hold the name.
    virtual std::optional<std::uint16_t> WordOf(std::string_view name) const = 0;
    virtual std::uint8_t ProductType() const = 0;
};

}  // namespace quillkit

// A name table held in memory, for tests of the notation: a few words and names written
// in the test, looked up the way a loaded name table looks them up.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/name_lookup.h"

namespace quillkit::testing {

class MemoryNames : public NameLookup {
public:
    // Words of the classes 0xF8..0xFF name their class (the word is the class's base,
    // 0xFF00 say, and the name keeps its trailing space or hyphen); other words name
    // themselves. By name, letter case is ignored and the first entry of a name wins.
    MemoryNames(std::initializer_list<std::pair<std::uint16_t, std::string>> entries, std::uint8_t productType = 1);

    void Add(std::uint16_t word, const std::string& name);

    std::optional<std::string> NameOf(std::uint16_t word) const override;
    // Value 0 of the lists 0x81 and 0x82 too, when the test gave it a name.
    std::optional<std::string> ListName(std::uint16_t word) const override;
    std::optional<std::uint16_t> WordOf(std::string_view name) const override;
    std::uint8_t ProductType() const override { return productType_; }

private:
    std::map<std::uint16_t, std::string> byCode_;
    std::vector<std::pair<std::string, std::uint16_t>> byName_;   // upper-cased, in order of loading
    std::uint8_t productType_;
};

}  // namespace quillkit::testing

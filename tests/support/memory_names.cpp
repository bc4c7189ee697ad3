#include "support/memory_names.h"

#include "common/code_page.h"

namespace quillkit::testing {

MemoryNames::MemoryNames(std::initializer_list<std::pair<std::uint16_t, std::string>> entries,
                         std::uint8_t productType)
    : productType_(productType) {
    for (const auto& [word, name] : entries) Add(word, name);
}

void MemoryNames::Add(std::uint16_t word, const std::string& name) {
    std::uint16_t key = (word >> 8) >= 0xF8 && (word >> 8) != 0xFC ? static_cast<std::uint16_t>(word & 0xFF00) : word;
    byCode_.emplace(key, name);
    byName_.emplace_back(UpperCp437(name), word);
}

std::optional<std::string> MemoryNames::NameOf(std::uint16_t word) const {
    std::uint8_t wordClass = static_cast<std::uint8_t>(word >> 8);
    if ((wordClass == 0x81 || wordClass == 0x82) && (word & 0xFF) == 0) return std::nullopt;
    std::uint16_t key = wordClass >= 0xF8 && wordClass != 0xFC ? static_cast<std::uint16_t>(word & 0xFF00) : word;
    auto found = byCode_.find(key);
    if (found == byCode_.end() || found->second == "Unknown") return std::nullopt;
    return found->second;
}

std::optional<std::uint16_t> MemoryNames::WordOf(std::string_view name) const {
    std::string upper = UpperCp437(std::string(name));
    for (const auto& [entry, word] : byName_)
        if (entry == upper) return word;
    return std::nullopt;
}

}  // namespace quillkit::testing

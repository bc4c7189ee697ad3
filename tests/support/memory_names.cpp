/*
 * Answers name lookups from entries given by a test, keeping two indexes that Add() fills
 * together. Lookups by word go through a map whose keys are reduced by CodeKey(); lookups by name
 * scan a list in loading order.
 */
#include "support/memory_names.h"

#include "common/code_page.h"
#include "common/macro_word.h"

namespace quillkit::testing {

namespace {

// A parameter class has one name for all its values: its word with value 0 is the key.
std::uint16_t CodeKey(std::uint16_t word) {
    return IsParamKind(MacroWord(word).Kind()) ? static_cast<std::uint16_t>(word & 0xFF00) : word;
}

}  // namespace

MemoryNames::MemoryNames(std::initializer_list<std::pair<std::uint16_t, std::string>> entries,
                         std::uint8_t productType)
    : productType_(productType) {
    for (const auto& [word, name] : entries) Add(word, name);
}

void MemoryNames::Add(std::uint16_t word, const std::string& name) {
    // emplace keeps an earlier name for the same key, so a later Add() cannot rename a word,
    // though its name still finds the word through byName_.
    byCode_.emplace(CodeKey(word), name);
    byName_.emplace_back(UpperCp437(name), word);
}

std::optional<std::string> MemoryNames::NameOf(std::uint16_t word) const {
    std::uint8_t wordClass = static_cast<std::uint8_t>(word >> 8);
    // Value 0 of these two lists has no name here even if one was added; ListName() can still
    // return it.
    if ((wordClass == 0x81 || wordClass == 0x82) && (word & 0xFF) == 0) return std::nullopt;
    auto found = byCode_.find(CodeKey(word));
    if (found == byCode_.end() || found->second == "Unknown") return std::nullopt;
    return found->second;
}

std::optional<std::string> MemoryNames::ListName(std::uint16_t word) const {
    if (!IsListKind(MacroWord(word).Kind())) return std::nullopt;
    // Looks up the full word, and unlike NameOf() does not filter out the name "Unknown".
    auto found = byCode_.find(word);
    if (found == byCode_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::uint16_t> MemoryNames::WordOf(std::string_view name) const {
    std::string upper = UpperCp437(std::string(name));
    for (const auto& [entry, word] : byName_)
        if (entry == upper) return word;
    return std::nullopt;
}

}  // namespace quillkit::testing

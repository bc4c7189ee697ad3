#include "crusher/name_index.h"

#include "common/code_page.h"

namespace crusher {

namespace {

// A plain character's upper case: a to z and code page 437's own letters.
const std::array<std::uint8_t, 256> kUpper = [] {
    std::array<std::uint8_t, 256> upper{};
    for (std::size_t c = 0; c < upper.size(); ++c) upper[c] = quillkit::UpperCp437(static_cast<std::uint8_t>(c));
    return upper;
}();

constexpr std::size_t kNameWords = kKeyWords - 1;   // the last word is the kind
constexpr std::uint64_t kVariableKind = 1, kLabelKind = 2;

std::uint16_t WordAt(const NameKey& key, std::size_t i) {
    return static_cast<std::uint16_t>(key.parts[i / 4] >> (16 * (i % 4)));
}

}  // namespace

NameKey NameKey::Of(const std::uint16_t* words, std::size_t length, bool isVariable) {
    NameKey key;
    if (length > kNameWords) length = kNameWords;
    for (std::size_t i = 0; i < length; ++i) {
        std::uint16_t w = words[i];
        if (w < 0x100) w = kUpper[w];
        key.parts[i / 4] |= static_cast<std::uint64_t>(w) << (16 * (i % 4));
    }
    key.parts[3] |= (isVariable ? kVariableKind : kLabelKind) << 48;
    return key;
}

std::string NameKey::TreeKey() const {
    std::string key;
    for (std::size_t i = 0; i < kNameWords; ++i) {
        const std::uint16_t w = WordAt(*this, i);
        if (w == 0) break;
        key += static_cast<char>(w & 0xFF);
        key += static_cast<char>(w >> 8);
    }
    return key;
}

NameIndex::NameIndex() : entries_(256) {}

void NameIndex::Grow() {
    std::vector<Entry> old(entries_.size() * 2);
    old.swap(entries_);
    const std::size_t mask = entries_.size() - 1;
    for (const Entry& entry : old) {
        if (!entry.used) continue;
        std::size_t at = Hash(entry.key) & mask;
        while (entries_[at].used) at = (at + 1) & mask;
        entries_[at] = entry;
    }
}

}  // namespace crusher

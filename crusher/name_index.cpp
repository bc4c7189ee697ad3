/*
 * Packs a name of up to 15 words, with its kind, into a fixed-size key, and keeps the
 * open-addressed table that is searched by such keys. Both ways of building a key must give the
 * same bits for the same name, since the hash is taken from the key. TreeKey turns a key back into
 * a byte string, and Grow moves the entries to a larger table by their hash.
 */
#include "crusher/name_index.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Words past the fifteenth are dropped, so longer names that agree up to there share a key. Word
// 5, for example, goes to parts[1], shifted by 16 bits.
NameKey NameKey::Of(const std::uint16_t* words, std::size_t length, bool isVariable) {
    NameKey key;
    if (length > kNameWords) length = kNameWords;
    for (std::size_t i = 0; i < length; ++i) {
        std::uint16_t w = words[i];
        if (w < 0x100) w = kUpper[w];
        key.parts[i / 4] |= static_cast<std::uint64_t>(w) << (16 * (i % 4));
    }
    // The cap on length leaves the top 16 bits zero, so the kind can be ORed in and a variable
    // never equals a label of the same name.
    key.parts[3] |= (isVariable ? kVariableKind : kLabelKind) << 48;
    return key;
}

#if defined(__SSE2__)
NameKey NameKey::OfReadable(const std::uint16_t* words, std::size_t length, bool isVariable) {
    if (length > kNameWords) length = kNameWords;
    // Sixteen words at once: those beyond the name are masked to zero, a to z are
    // upper-cased in place, and a name with a plain character above 127 takes the table.
    alignas(16) static constexpr std::uint16_t kLanes[2 * kKeyWords] = {
        0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
        0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    __m128i low, high, lowMask, highMask;
    // Sixteen words are read whatever the length, so the caller must have that many readable from
    // words on.
    std::memcpy(&low, words, sizeof low);
    std::memcpy(&high, words + 8, sizeof high);
    // The window starts length lanes before the zeros: for length 3 it begins at lane 13, giving
    // three full lanes and then zeros.
    std::memcpy(&lowMask, kLanes + kKeyWords - length, sizeof lowMask);
    std::memcpy(&highMask, kLanes + kKeyWords - length + 8, sizeof highMask);
    low = _mm_and_si128(low, lowMask);
    high = _mm_and_si128(high, highMask);
    const __m128i above127 = _mm_set1_epi16(0x7F), below256 = _mm_set1_epi16(0x100);
    const __m128i highCharacters =
        _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi16(low, above127), _mm_cmplt_epi16(low, below256)),
                     _mm_and_si128(_mm_cmpgt_epi16(high, above127), _mm_cmplt_epi16(high, below256)));
    if (_mm_movemask_epi8(highCharacters) != 0) return Of(words, length, isVariable);
    const __m128i beforeA = _mm_set1_epi16('a' - 1), afterZ = _mm_set1_epi16('z' + 1), caseBit = _mm_set1_epi16(0x20);
    auto upper = [&](__m128i v) {
        const __m128i lower = _mm_and_si128(_mm_cmpgt_epi16(v, beforeA), _mm_cmplt_epi16(v, afterZ));
        return _mm_sub_epi16(v, _mm_and_si128(lower, caseBit));
    };
    low = upper(low);
    high = upper(high);
    NameKey key;
    std::memcpy(key.parts.data(), &low, sizeof low);
    std::memcpy(key.parts.data() + 2, &high, sizeof high);
    key.parts[3] |= (isVariable ? kVariableKind : kLabelKind) << 48;
    return key;
}
#else
NameKey NameKey::OfReadable(const std::uint16_t* words, std::size_t length, bool isVariable) {
    return Of(words, length, isVariable);
}
#endif

// Low byte first, up to the first zero word. The kind is left out, so a variable and a label
// spelled alike give the same string.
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

// The size must stay a power of two, as size - 1 serves as the mask; doubling keeps it so.
NameIndex::NameIndex() : entries_(256) {}

// The table keeps the size it has grown to.
void NameIndex::Clear() {
    std::fill(entries_.begin(), entries_.end(), Entry{});
    count_ = 0;
}

void NameIndex::Grow() {
    std::vector<Entry> old(entries_.size() * 2);
    old.swap(entries_);
    const std::size_t mask = entries_.size() - 1;
    for (const Entry& entry : old) {
        if (!entry.used) continue;
        // Doubling leaves free slots, so the probe ends; it wraps from the last slot to the first.
        std::size_t at = Hash(entry.key) & mask;
        while (entries_[at].used) at = (at + 1) & mask;
        entries_[at] = entry;
    }
}

}  // namespace crusher

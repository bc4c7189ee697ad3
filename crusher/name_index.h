// What each crushed name of a body is written as, found again with one probe: a flat
// table of keys with open addressing. The key is the name as far as it counts (7 words
// of a variable, 15 of a label), its plain characters upper-cased, in 16 words; the
// words after the name are zero (no word of a name is) and the last word tells a
// variable from a label. The name trees keep the long names in the order of the
// listing; this table only spares a body that uses its names often the walk of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace crusher {

inline constexpr std::size_t kKeyWords = 16;
// The generator's names have at most three letters.
inline constexpr std::size_t kLongestShortName = 3;

struct NameKey {
    // Word i in bits 16 * (i % 4) and up of part i / 4.
    std::array<std::uint64_t, kKeyWords / 4> parts{};

    bool operator==(const NameKey& other) const {
        return ((parts[0] ^ other.parts[0]) | (parts[1] ^ other.parts[1]) | (parts[2] ^ other.parts[2]) |
                (parts[3] ^ other.parts[3])) == 0;
    }

    // The key of a name of `length` words (at most 15; the caller cuts it).
    static NameKey Of(const std::uint16_t* words, std::size_t length, bool isVariable);
    // The same, for a name whose first 16 words may all be read (the words after the
    // name are not part of the key).
    static NameKey OfReadable(const std::uint16_t* words, std::size_t length, bool isVariable);
    // The key as the name trees hold it: each word as two bytes, value byte first.
    std::string TreeKey() const;
};

class NameIndex {
public:
    struct Entry {
        NameKey key;
        std::uint16_t shortName[kLongestShortName] = {};
        std::uint8_t shortLength = 0;
        bool used = false;
        bool kept = false;   // written as it is, cut to the length that counts
        std::uint32_t listed = 0;   // in a pass that leaves short names open: its place in the list
    };

    NameIndex();
    // The entry of key when it is there; else the free place where it goes, with `used`
    // false, which stays valid until the caller fills it in and calls Add.
    Entry& Find(const NameKey& key) {
        if (2 * (count_ + 1) > entries_.size()) Grow();
        const std::size_t mask = entries_.size() - 1;
        for (std::size_t at = Hash(key) & mask;; at = (at + 1) & mask) {
            Entry& entry = entries_[at];
            if (!entry.used || entry.key == key) return entry;
        }
    }
    void Add(Entry& place, const NameKey& key) {
        place.key = key;
        place.used = true;
        ++count_;
    }
    std::size_t Size() const { return count_; }
    // Forgets every entry (the table keeps its size).
    void Clear();

private:
    static std::size_t Hash(const NameKey& key) {
        // Two folded 64-bit products, as the fast string hashes do. The name's first
        // word (the low bits of the first part) and the kind (the high bits of the last)
        // are never zero, and the constants are zero there, so neither product is zero.
        constexpr std::uint64_t k0 = 0xA0761D6478BD0000ull, k1 = 0xE7037ED1A0B442EBull;
        constexpr std::uint64_t k2 = 0x8EBC6AF09C88C6E3ull, k3 = 0x0000589965CC7537ull;
        return static_cast<std::size_t>(Fold(key.parts[0] ^ k0, key.parts[1] ^ k1) ^
                                        Fold(key.parts[2] ^ k2, key.parts[3] ^ k3));
    }
    static std::uint64_t Fold(std::uint64_t a, std::uint64_t b) {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
    }
    void Grow();

    std::vector<Entry> entries_;   // a power of two in size, at most half used
    std::size_t count_ = 0;
};

}  // namespace crusher

/*
 * Builds the two kinds of name file, MRS and MRQ, as bytes for tests. Setters store names, counts
 * and overrides, and each Bytes() writes the file from front to back, sharing the little-endian
 * and fixed-width name helpers. An MRS file has a prefix, one or two list headers and then 16-byte
 * names; an MRQ file has no prefix and consists of 19-byte records, each a name field and a word.
 * Counts can be made to disagree with the names that follow.
 */
#include "support/name_file_builder.h"

#include <algorithm>
#include <utility>

namespace quillkit::testing {

namespace {

void Append16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A length byte, then the characters that fit, padded with zeros to the field size
// (16 in an MRS record, 17 in an MRQ record before its word).
void AppendName(std::vector<std::uint8_t>& b, const std::string& name, std::size_t size) {
    // The length byte records the full length even when the name is cut: a 20-character name in a
    // 16-byte field stores 20, then its first 15 characters. "Tab" stores 3, its letters and 12
    // zeros.
    b.push_back(static_cast<std::uint8_t>(name.size()));
    std::size_t fit = std::min(name.size(), size - 1);
    b.insert(b.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(fit));
    b.insert(b.end(), size - 1 - fit, 0);
}

}  // namespace

MrsBuilder& MrsBuilder::Product(std::uint8_t productType, std::uint8_t major, std::uint8_t minor) {
    product_ = productType;
    major_ = major;
    minor_ = minor;
    return *this;
}
MrsBuilder& MrsBuilder::FileType(std::uint8_t fileType) {
    fileType_ = fileType;
    return *this;
}
MrsBuilder& MrsBuilder::Lists(std::uint16_t lists) {
    lists_ = lists;
    return *this;
}
// Overrides the choice that Bytes() otherwise derives from the list count, so the header can be
// present or absent against that count.
MrsBuilder& MrsBuilder::SecondHeader(bool present) {
    secondHeader_ = present;
    return *this;
}
MrsBuilder& MrsBuilder::ClassNames(const std::vector<std::string>& names) {
    classNames_ = names;
    return *this;
}
MrsBuilder& MrsBuilder::Commands(const std::vector<std::string>& names) {
    commands_ = names;
    return *this;
}
MrsBuilder& MrsBuilder::Keys80(const std::vector<std::string>& names) {
    keys80_ = names;
    return *this;
}
MrsBuilder& MrsBuilder::Keys81(const std::vector<std::string>& names) {
    keys81_ = names;
    return *this;
}
MrsBuilder& MrsBuilder::Keys82(const std::vector<std::string>& names) {
    keys82_ = names;
    return *this;
}
// Replaces all four counts at once; the names written stay those given to the list setters.
MrsBuilder& MrsBuilder::ClaimedCounts(std::uint16_t commands, std::uint16_t keys80, std::uint16_t keys81,
                                      std::uint16_t keys82) {
    claimed_ = std::vector<std::uint16_t>{commands, keys80, keys81, keys82};
    return *this;
}
MrsBuilder& MrsBuilder::BodyOffset(std::uint32_t offset) {
    bodyOffset_ = offset;
    return *this;
}
MrsBuilder& MrsBuilder::CutTo(std::size_t size) {
    cutTo_ = size;
    return *this;
}

std::vector<std::uint8_t> MrsBuilder::Bytes() const {
    std::vector<std::uint8_t> b = {0xFF, 'W', 'P', 'C'};
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(bodyOffset_ >> (8 * i)));
    b.insert(b.end(), {product_, fileType_, major_, minor_, 0, 0, 0, 0});
    // The prefix is 16 bytes long by now. An offset of 32 adds 16 zeros before the lists, while an
    // offset below 16 is stored in the prefix but leaves the lists at 16.
    if (bodyOffset_ > b.size()) b.resize(bodyOffset_, 0);

    auto count = [](const std::vector<std::string>& v) { return static_cast<std::uint16_t>(v.size()); };
    // The order is commands, keys 80, keys 81, keys 82, and the headers below pick counts by this
    // position. Class names have no count here.
    std::vector<std::uint16_t> counts =
        claimed_ ? *claimed_
                 : std::vector<std::uint16_t>{count(commands_), count(keys80_), count(keys81_), count(keys82_)};
    // List header 1: L0, L1 commands, L2, L3 keys of 0x80, L4..L7.
    for (std::uint16_t w : {lists_, counts[0], std::uint16_t{0}, counts[1]}) Append16(b, w);
    b.insert(b.end(), 8, 0);
    // Without an explicit choice, a list count of 4 leaves the second header out and 5 brings it
    // in.
    bool second = secondHeader_.value_or(lists_ > 4);
    if (second) {
        // List header 2: M1 keys of 0x81, M3 keys of 0x82.
        for (std::uint16_t w : {std::uint16_t{0}, counts[2], std::uint16_t{0}, counts[3]}) Append16(b, w);
        b.insert(b.end(), 8, 0);
    }
    // The records carry no list marker, so this order alone tells a reader which list a name
    // belongs to.
    for (const auto* list : {&classNames_, &commands_, &keys80_}) {
        for (const auto& name : *list) AppendName(b, name, 16);
    }
    // Names for keys 81 and 82 are dropped when there is no second header to count them.
    if (second) {
        for (const auto* list : {&keys81_, &keys82_}) {
            for (const auto& name : *list) AppendName(b, name, 16);
        }
    }
    // The cut comes last so that it can fall anywhere, even inside the prefix or a name; a size
    // beyond the end adds nothing.
    if (cutTo_ && *cutTo_ < b.size()) b.resize(*cutTo_);
    return b;
}

std::string MrsBuilder::String() const {
    auto b = Bytes();
    return std::string(b.begin(), b.end());
}

MrqBuilder& MrqBuilder::Version(std::uint16_t word) {
    version_ = word;
    return *this;
}
// These go into the header records as given; Bytes() does not compare them with the number of
// Record() calls.
MrqBuilder& MrqBuilder::Counts(std::uint16_t commands, std::uint16_t keys80, std::uint16_t keys81,
                               std::uint16_t keys82) {
    counts_[0] = commands;
    counts_[1] = keys80;
    counts_[2] = keys81;
    counts_[3] = keys82;
    return *this;
}
// Records keep call order, and a repeated name is written again rather than replaced.
MrqBuilder& MrqBuilder::Record(const std::string& name, std::uint16_t word) {
    records_.emplace_back(name, word);
    return *this;
}
MrqBuilder& MrqBuilder::Trailing(const std::string& bytes) {
    trailing_ += bytes;
    return *this;
}

std::vector<std::uint8_t> MrqBuilder::Bytes() const {
    std::vector<std::uint8_t> b;
    // The strings of the five header records are not read; they say what the word is.
    AppendName(b, "Version", 17);
    Append16(b, version_);
    const char* labels[] = {"Commands", "Keys 80", "Keys 81", "Keys 82"};
    // With the version record these make five headers of 17 + 2 = 19 bytes, so the first name
    // record starts at byte 95.
    for (int i = 0; i < 4; ++i) {
        AppendName(b, labels[i], 17);
        Append16(b, counts_[i]);
    }
    for (const auto& [name, word] : records_) {
        AppendName(b, name, 17);
        Append16(b, word);
    }
    // Added after the last record as raw bytes, so the file can end in a partial record.
    b.insert(b.end(), trailing_.begin(), trailing_.end());
    return b;
}

std::string MrqBuilder::String() const {
    auto b = Bytes();
    return std::string(b.begin(), b.end());
}

}  // namespace quillkit::testing

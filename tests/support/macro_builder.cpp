/*
 * Builds a macro file in memory: a prefix, an index block, the description and then a body of
 * 16-bit words. The chained setters record values and collect body words in call order; Bytes()
 * lays the whole file out from them and String() gives the same bytes as text. The overrides alter
 * what the header claims without moving any data, so a test can make header and contents disagree.
 * The free functions prepare word lists for Words() and for comparing results.
 */
#include "support/macro_builder.h"

#include "common/wp_prefix.h"

namespace quillkit::testing {

MacroBuilder& MacroBuilder::Description(const std::string& text) {
    description_ = text;
    return *this;
}
MacroBuilder& MacroBuilder::Product(std::uint8_t productType, std::uint8_t major, std::uint8_t minor) {
    product_ = productType;
    major_ = major;
    minor_ = minor;
    return *this;
}
MacroBuilder& MacroBuilder::FileType(std::uint8_t fileType) {
    fileType_ = fileType;
    return *this;
}
MacroBuilder& MacroBuilder::EncryptionKey(std::uint16_t key) {
    encryptionKey_ = key;
    return *this;
}
MacroBuilder& MacroBuilder::Words(std::initializer_list<std::uint16_t> words) {
    words_.insert(words_.end(), words.begin(), words.end());
    return *this;
}
MacroBuilder& MacroBuilder::Words(const std::vector<std::uint16_t>& words) {
    words_.insert(words_.end(), words.begin(), words.end());
    return *this;
}
MacroBuilder& MacroBuilder::Text(const std::string& text) {
    // The unsigned loop variable keeps high characters from being sign-extended: byte 0xE9 becomes
    // word 0x00E9, not 0xFFE9.
    for (unsigned char c : text) words_.push_back(c);
    return *this;
}
// Changes the header field alone; the body words still follow the description directly.
MacroBuilder& MacroBuilder::BodyOffset(std::uint32_t offset) {
    bodyOffset_ = offset;
    return *this;
}
MacroBuilder& MacroBuilder::DescriptionPacket(std::uint32_t length, std::uint32_t offset) {
    packetLength_ = length;
    packetOffset_ = offset;
    return *this;
}
// Kept apart from the words, so these bytes end the file even if Words() is called later, and
// their count may be odd.
MacroBuilder& MacroBuilder::Trailing(const std::string& bytes) {
    trailing_ += bytes;
    return *this;
}

std::vector<std::uint8_t> MacroBuilder::Bytes() const {
    // One more than the text, for the closing zero that the zero-filled buffer supplies. With
    // "Demo" n is 5, so the body starts at 56 + 5 = 61.
    std::uint32_t n = static_cast<std::uint32_t>(description_.size() + 1);
    std::vector<std::uint8_t> b(56 + n, 0);
    b[0] = 0xFF;
    b[1] = 'W';
    b[2] = 'P';
    b[3] = 'C';
    WriteLe32(&b[4], bodyOffset_.value_or(56 + n));
    b[8] = product_;
    b[9] = fileType_;
    b[10] = major_;
    b[11] = minor_;
    WriteLe16(&b[12], encryptionKey_);
    WriteLe16(&b[16], 0xFFFB);
    WriteLe16(&b[18], 4);
    // The index block's 40 bytes run from 16 to 55, which is why the description sits at 56.
    WriteLe16(&b[20], 40);
    WriteLe16(&b[26], 1);
    WriteLe32(&b[28], packetLength_.value_or(n));
    WriteLe32(&b[32], packetOffset_.value_or(56));
    for (std::size_t i = 0; i < description_.size(); ++i) b[56 + i] = static_cast<std::uint8_t>(description_[i]);
    for (std::uint16_t w : words_) {
        b.push_back(static_cast<std::uint8_t>(w));
        b.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    b.insert(b.end(), trailing_.begin(), trailing_.end());
    return b;
}

std::string MacroBuilder::String() const {
    auto b = Bytes();
    return std::string(b.begin(), b.end());
}

std::vector<std::uint16_t> Typed(const std::string& text) {
    std::vector<std::uint16_t> words;
    for (unsigned char c : text) words.push_back(c);
    return words;
}

std::vector<std::uint16_t> Join(std::initializer_list<std::vector<std::uint16_t>> parts) {
    std::vector<std::uint16_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The low byte goes first, as in Bytes(): 0xFC01 becomes 01 FC.
std::string WordBytes(const std::vector<std::uint16_t>& words) {
    std::string s;
    for (std::uint16_t w : words) {
        s += static_cast<char>(w & 0xFF);
        s += static_cast<char>(w >> 8);
    }
    return s;
}

}  // namespace quillkit::testing

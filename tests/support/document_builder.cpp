/*
 * Assembles a test document as a string: a fixed header followed by content bytes. The content
 * methods append to one string, so the order of their calls is the order in the file. The header
 * setters just record a value that String() patches into a fresh copy of the header, so they can
 * come anywhere in the chain. String() leaves the builder unchanged and can be called again after
 * more content is added.
 */
#include "support/document_builder.h"

#include <algorithm>

namespace quillkit::testing {

namespace {

// The 76-byte header the converter writes: prefix, index block, packets 6 and 8.
std::string StandardHeader() {
    // The packet offsets must agree with the layout: the index block fills bytes 16 to 65, so
    // packet 6 (8 bytes) starts at 66 and packet 8 (2 bytes) at 74, ending the header at 76.
    const unsigned char bytes[76] = {
        0xFF, 'W', 'P', 'C', 76, 0, 0, 0, 1, 10, 0, 0, 0, 0, 0, 0,
        0xFB, 0xFF, 5, 0, 50, 0, 0, 0, 0, 0,
        6, 0, 8, 0, 0, 0, 66, 0, 0, 0,
        8, 0, 2, 0, 0, 0, 74, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        8, 0, 124, 0, 123, 0, 0, 0,
        0, 0,
    };
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace

DocumentBuilder& DocumentBuilder::BodyOffset(std::uint32_t offset) {
    bodyOffset_ = offset;
    return *this;
}
DocumentBuilder& DocumentBuilder::Version(std::uint8_t major, std::uint8_t minor) {
    major_ = major;
    minor_ = minor;
    return *this;
}
DocumentBuilder& DocumentBuilder::EncryptionKey(std::uint16_t key) {
    encryptionKey_ = key;
    return *this;
}
DocumentBuilder& DocumentBuilder::Text(const std::string& text) {
    content_ += text;
    return *this;
}
DocumentBuilder& DocumentBuilder::HardReturn() { return Raw("\x0A"); }
DocumentBuilder& DocumentBuilder::BoldOn() { return Raw("\xC3\x0C\xC3"); }
DocumentBuilder& DocumentBuilder::BoldOff() { return Raw("\xC4\x0C\xC4"); }
// The number is stored before the set, the reverse of the parameters: Extended(1, 38) appends C0
// 26 01 C0.
DocumentBuilder& DocumentBuilder::Extended(std::uint8_t set, std::uint8_t number) {
    content_ += '\xC0';
    content_ += static_cast<char>(number);
    content_ += static_cast<char>(set);
    content_ += '\xC0';
    return *this;
}
DocumentBuilder& DocumentBuilder::MacroSpace() { return Extended(6, 0x20); }
// The explicit length 9 is needed because the first zero would otherwise end the string after C1.
DocumentBuilder& DocumentBuilder::Tab() { return Raw(std::string("\xC1\0\0\0\0\0\0\0\xC1", 9)); }
DocumentBuilder& DocumentBuilder::VariableCode(std::uint8_t code, std::uint16_t length) {
    return VariableCodeClaiming(code, length, length);
}
DocumentBuilder& DocumentBuilder::VariableCodeClaiming(std::uint8_t code, std::uint16_t claimed, std::size_t present) {
    content_ += static_cast<char>(code);
    content_ += '\x01';
    content_ += static_cast<char>(claimed & 0xFF);
    content_ += static_cast<char>(claimed >> 8);
    // Filler that reads as text if the reader failed to pass over it.
    content_ += std::string(present, 'z');
    return *this;
}
DocumentBuilder& DocumentBuilder::Raw(const std::string& bytes) {
    content_ += bytes;
    return *this;
}

std::string DocumentBuilder::String() const {
    std::string header = StandardHeader();
    if (bodyOffset_) {
        // The prefix fields patched below need 16 bytes, so an offset of 4 goes into the field as
        // 4 while the content still begins at 16.
        header.resize(*bodyOffset_ < 16 ? 16 : *bodyOffset_, '\0');
        for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<char>((*bodyOffset_ >> (8 * i)) & 0xFF);
        if (*bodyOffset_ > 16) std::fill(header.begin() + 16, header.end(), '\0');
    }
    header[10] = static_cast<char>(major_);
    header[11] = static_cast<char>(minor_);
    header[12] = static_cast<char>(encryptionKey_ & 0xFF);
    header[13] = static_cast<char>(encryptionKey_ >> 8);
    return header + content_;
}

}  // namespace quillkit::testing

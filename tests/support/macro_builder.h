// Builds macro files in tests from a few readable lines, so each test shows the bytes
// that matter: MacroBuilder().Description("Demo").Words({0xFC01, '1', '~'}).Bytes().
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace quillkit::testing {

class MacroBuilder {
public:
    MacroBuilder& Description(const std::string& text);
    MacroBuilder& Product(std::uint8_t productType, std::uint8_t major, std::uint8_t minor);
    MacroBuilder& FileType(std::uint8_t fileType);
    // The key of a file saved with a password (0, none, by default).
    MacroBuilder& EncryptionKey(std::uint16_t key);
    MacroBuilder& Words(std::initializer_list<std::uint16_t> words);
    MacroBuilder& Words(const std::vector<std::uint16_t>& words);
    // Text typed as plain characters, one word a byte.
    MacroBuilder& Text(const std::string& text);
    // Overrides the fields a malformed file gets wrong.
    MacroBuilder& BodyOffset(std::uint32_t offset);
    MacroBuilder& DescriptionPacket(std::uint32_t length, std::uint32_t offset);
    // Bytes appended after the body (an odd trailing byte, say).
    MacroBuilder& Trailing(const std::string& bytes);

    std::vector<std::uint8_t> Bytes() const;
    std::string String() const;

private:
    std::string description_ = "Demo";
    std::uint8_t product_ = 1, major_ = 1, minor_ = 1, fileType_ = 1;
    std::uint16_t encryptionKey_ = 0;
    std::vector<std::uint16_t> words_;
    std::optional<std::uint32_t> bodyOffset_;
    std::optional<std::uint32_t> packetLength_, packetOffset_;
    std::string trailing_;
};

// Little-endian bytes of words.
std::string WordBytes(const std::vector<std::uint16_t>& words);

// Text typed as plain characters, one word a byte (a blank is a typed space), and
// pieces of a body joined in order: Join({{0xFC01}, Typed("x~")}).
std::vector<std::uint16_t> Typed(const std::string& text);
std::vector<std::uint16_t> Join(std::initializer_list<std::vector<std::uint16_t>> parts);

}  // namespace quillkit::testing

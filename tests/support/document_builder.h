// Builds WordPerfect 5 documents in tests from a few readable lines, byte by byte and
// independently of the converter:
//
//     DocumentBuilder().Text("File           demo").HardReturn().BoldOn().Text("{Home}")
//                      .BoldOff().Extended(1, 38).String();
//
// The document begins with the 16-byte prefix (file type 10) and, unless BodyOffset
// moves it, the converter's own 76-byte header; the content follows at bodyOffset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quillkit::testing {

class DocumentBuilder {
public:
    // The text starts at this offset; the bytes between the prefix and it are zero.
    DocumentBuilder& BodyOffset(std::uint32_t offset);
    // The prefix's file format version (0.0, as WordPerfect 5 writes, by default) and
    // the key of a document saved with a password (0, none).
    DocumentBuilder& Version(std::uint8_t major, std::uint8_t minor);
    DocumentBuilder& EncryptionKey(std::uint16_t key);
    DocumentBuilder& Text(const std::string& text);
    DocumentBuilder& HardReturn();                       // 0x0A
    DocumentBuilder& BoldOn();                           // C3 0C C3
    DocumentBuilder& BoldOff();                          // C4 0C C4
    DocumentBuilder& Extended(std::uint8_t set, std::uint8_t number);   // C0 number set C0
    DocumentBuilder& MacroSpace();                       // C0 20 06 C0
    DocumentBuilder& Tab();                              // C1, seven bytes, C1
    // A variable-length code: the code byte, a subgroup, the 16-bit length n and n bytes.
    DocumentBuilder& VariableCode(std::uint8_t code, std::uint16_t length);
    // A variable-length code whose length field claims more bytes than follow.
    DocumentBuilder& VariableCodeClaiming(std::uint8_t code, std::uint16_t claimed, std::size_t present);
    DocumentBuilder& Raw(const std::string& bytes);

    std::string String() const;

private:
    std::optional<std::uint32_t> bodyOffset_;
    std::uint8_t major_ = 0, minor_ = 0;
    std::uint16_t encryptionKey_ = 0;
    std::string content_;
};

}  // namespace quillkit::testing

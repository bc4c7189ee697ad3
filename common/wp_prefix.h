// The 16-byte prefix that begins every WordPerfect Corporation file, and the fixed
// 76-byte header of the WordPerfect 5 document the converter writes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillkit {

inline constexpr std::array<std::uint8_t, 4> kWpMagic = {0xFF, 'W', 'P', 'C'};
inline constexpr std::size_t kWpPrefixSize = 16;

inline constexpr std::uint8_t kFileTypeMacro = 1;
inline constexpr std::uint8_t kFileTypeDocument = 10;
inline constexpr std::uint8_t kFileTypeMrs = 25;
inline constexpr std::uint8_t kFileTypeRefused = 254;

struct WpPrefix {
    std::array<std::uint8_t, 4> magic{};
    std::uint32_t bodyOffset = 0;
    std::uint8_t productType = 0;
    std::uint8_t fileType = 0;
    std::uint8_t majorVersion = 0;
    std::uint8_t minorVersion = 0;
    std::uint16_t encryptionKey = 0;
    std::uint16_t reserved = 0;

    // Reads the fields from 16 bytes (the caller has checked that 16 were read).
    static WpPrefix FromBytes(const std::uint8_t* bytes);
    std::array<std::uint8_t, kWpPrefixSize> ToBytes() const;
};

bool IsWpFile(const WpPrefix& prefix);
bool IsMrsFile(const WpPrefix& prefix);
// A macro prefix: 16 bytes read, the magic, and file type 1.
bool IsMacroFile(const WpPrefix& prefix, std::size_t bytesRead);

inline constexpr std::size_t kDocumentHeaderSize = 76;
std::array<std::uint8_t, kDocumentHeaderSize> BuildDocumentHeader();

// Little-endian helpers for the file formats.
inline std::uint16_t ReadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t ReadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void WriteLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void WriteLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace quillkit

/*
 * Converts the file prefix between its 16 bytes and its fields, tells file kinds by it, and builds
 * the fixed header of a document. FromBytes and ToBytes use the same offsets, so a change to one
 * needs the same change in the other. Numbers of two and four bytes go through the little-endian
 * helpers, whatever the machine's byte order.
 */
#include "common/wp_prefix.h"

#include <algorithm>

namespace quillkit {

WpPrefix WpPrefix::FromBytes(const std::uint8_t* bytes) {
    WpPrefix prefix;
    std::copy(bytes, bytes + 4, prefix.magic.begin());
    prefix.bodyOffset = ReadLe32(bytes + 4);
    prefix.productType = bytes[8];
    prefix.fileType = bytes[9];
    prefix.majorVersion = bytes[10];
    prefix.minorVersion = bytes[11];
    prefix.encryptionKey = ReadLe16(bytes + 12);
    prefix.reserved = ReadLe16(bytes + 14);
    return prefix;
}

std::array<std::uint8_t, kWpPrefixSize> WpPrefix::ToBytes() const {
    std::array<std::uint8_t, kWpPrefixSize> bytes{};
    std::copy(magic.begin(), magic.end(), bytes.begin());
    WriteLe32(bytes.data() + 4, bodyOffset);
    bytes[8] = productType;
    bytes[9] = fileType;
    bytes[10] = majorVersion;
    bytes[11] = minorVersion;
    WriteLe16(bytes.data() + 12, encryptionKey);
    WriteLe16(bytes.data() + 14, reserved);
    return bytes;
}

bool IsWpFile(const WpPrefix& prefix) { return prefix.magic == kWpMagic; }

bool IsMrsFile(const WpPrefix& prefix) { return IsWpFile(prefix) && prefix.fileType == kFileTypeMrs; }

// The count is tested too, so a file shorter than a prefix is refused even when its first bytes
// match.
bool IsMacroFile(const WpPrefix& prefix, std::size_t bytesRead) {
    return bytesRead >= kWpPrefixSize && IsWpFile(prefix) && prefix.fileType == kFileTypeMacro;
}

std::array<std::uint8_t, kDocumentHeaderSize> BuildDocumentHeader() {
    std::array<std::uint8_t, kDocumentHeaderSize> h{};
    std::copy(kWpMagic.begin(), kWpMagic.end(), h.begin());
    WriteLe32(&h[4], kDocumentHeaderSize);
    h[8] = 1;
    h[9] = kFileTypeDocument;
    // Index block: header, then a packet of type 6 at 66 and one of type 8 at 74.
    WriteLe16(&h[16], 0xFFFB);
    WriteLe16(&h[18], 5);
    // The numbers here must agree with each other: 16 + 50 = 66, 66 + 8 = 74 and 74 + 2 = 76, the
    // end of the header.
    WriteLe16(&h[20], 50);
    WriteLe16(&h[26], 6);
    WriteLe32(&h[28], 8);
    WriteLe32(&h[32], 66);
    WriteLe16(&h[36], 8);
    WriteLe32(&h[38], 2);
    WriteLe32(&h[42], 74);
    WriteLe16(&h[66], 8);
    WriteLe16(&h[68], 124);
    WriteLe16(&h[70], 123);
    return h;
}

}  // namespace quillkit

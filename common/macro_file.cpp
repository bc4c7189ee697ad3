/*
 * Reads, checks and builds the header of a macro file, and hands out its body as 16-bit
 * little-endian words. The header is a prefix, an index block and a description packet; the prefix
 * says where the body starts. ReadPrefix feeds both TestMacro and ClassifyInput, which decide
 * whether a file can be used before its body is touched. The body can be taken from memory,
 * streamed in chunks with a look-ahead, or read by word index, and each way drops one
 * kBodyLeadWord at the start, so the words line up between them.
 */
#include "common/macro_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/tool_frame.h"

namespace quillkit {

// The buffer starts zeroed, so a short file gives a prefix whose missing fields are zero. Only
// bytesRead tells that apart from real zeros, so callers must test it. The file is left just after
// the bytes read.
WpPrefix ReadPrefix(BinaryFile& file, std::size_t& bytesRead) {
    std::uint8_t bytes[kWpPrefixSize] = {};
    file.Seek(0);
    bytesRead = file.Read(bytes, sizeof bytes);
    return WpPrefix::FromBytes(bytes);
}

// A missing index block is fatal here, but a packet too short to hold text is not: it gives an
// empty description.
std::string ReadDescription(BinaryFile& file) {
    std::optional<DescriptionPacket> packet = ReadDescriptionPacket(file);
    if (!packet) FatalError("Error reading MacroFile");
    return packet->text;
}

std::optional<DescriptionPacket> ReadDescriptionPacket(BinaryFile& file) {
    // The index block follows the prefix; a file too short for either cannot hold it.
    std::uint8_t index[kIndexBlockSize];
    file.Seek(kWpPrefixSize);
    if (file.Read(index, sizeof index) < sizeof index) return std::nullopt;
    DescriptionPacket packet;
    packet.length = ReadLe32(index + 12);
    packet.offset = ReadLe32(index + 16);
    // The length counts one byte more than the text, as BuildMacroHeader writes it. A length of 0
    // or 1 therefore means no text, and returning here also keeps the subtraction below from
    // wrapping.
    if (packet.length < 2) return packet;
    std::size_t wanted = std::min<std::size_t>(packet.length - 1, kDescriptionCapacity);
    packet.text.assign(wanted, '\0');
    file.Seek(packet.offset);
    // Shrinks the text to what the file really held, so a packet running past the end gives a
    // shortened description rather than trailing zero bytes.
    packet.text.resize(file.Read(packet.text.data(), wanted));
    return packet;
}

std::optional<DescriptionPacket> DescriptionPacketIn(const std::uint8_t* file, std::size_t size) {
    if (size < kWpPrefixSize + kIndexBlockSize) return std::nullopt;
    const std::uint8_t* index = file + kWpPrefixSize;
    DescriptionPacket packet;
    packet.length = ReadLe32(index + 12);
    const std::uint32_t offset = ReadLe32(index + 16);
    // The offset is tested before it is subtracted from the size below, where a larger offset
    // would wrap to a huge count.
    if (packet.length < 2 || offset >= size) return packet;
    const std::size_t wanted = std::min<std::size_t>({packet.length - 1, kDescriptionCapacity, size - offset});
    packet.text.assign(reinterpret_cast<const char*>(file) + offset, wanted);
    return packet;
}

// A body offset at or past the end gives no words, and an odd last byte is dropped. With size 107
// and bodyOffset 100 there are 7 bytes, so 3 words, or 2 when the first is the lead word.
std::vector<std::uint16_t> BodyWordsIn(const std::uint8_t* file, std::size_t size, std::uint32_t bodyOffset) {
    std::vector<std::uint16_t> words;
    if (bodyOffset >= size) return words;
    const std::size_t count = (size - bodyOffset) / 2;
    const std::uint8_t* at = file + bodyOffset;
    std::size_t first = 0;
    if (count > 0 && (at[0] | at[1] << 8) == kBodyLeadWord) first = 1;
    words.resize(count - first);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(words.data(), at + 2 * first, 2 * words.size());
    } else {
        for (std::size_t i = first; i < count; ++i)
            words[i - first] = static_cast<std::uint16_t>(at[2 * i] | at[2 * i + 1] << 8);
    }
    return words;
}

// The chunk size is rounded down to an even number and is at least 2 (4097 becomes 4096, 1 becomes
// 2), because an odd chunk would split a word between two reads.
MacroBodyReader::MacroBodyReader(BinaryFile& file, std::uint32_t bodyOffset, std::size_t chunkBytes)
    : file_(file), chunkBytes_(chunkBytes < 2 ? 2 : chunkBytes & ~std::size_t{1}), nextOffset_(bodyOffset) {}

// Answers true when the read came up short, which marks the end of the file. A body that exactly
// fills its last chunk is only found to have ended by one more read that gets nothing.
bool MacroBodyReader::ReadChunkAt(std::uint64_t offset, std::vector<std::uint16_t>& words,
                                  std::uint64_t& bytesRead) {
    // The reader and its look-ahead share one file, and filePosition_ records where the last read
    // here left it. Sequential reads skip the seek; moving the file by other means between calls
    // would make that skip wrong.
    if (offset != filePosition_) file_.Seek(offset);
    std::size_t got = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // The words' bytes are already in the machine's order: read straight into them.
        words.resize(chunkBytes_ / 2);
        got = file_.Read(words.data(), chunkBytes_);
        words.resize(got / 2);
    } else {
        std::vector<std::uint8_t> bytes(chunkBytes_);
        got = file_.Read(bytes.data(), bytes.size());
        words.resize(got / 2);
        for (std::size_t i = 0; i < words.size(); ++i) words[i] = ReadLe16(bytes.data() + 2 * i);
    }
    // Counts bytes, not words, so an odd last byte left out of the words is still included in the
    // position.
    filePosition_ = offset + got;
    bytesRead = got;
    return got < chunkBytes_;
}

// The result refers to the reader's own buffer, which the next call overwrites. An empty chunk
// means the end of the body, and callers such as ReadBody stop on it.
const std::vector<std::uint16_t>& MacroBodyReader::NextChunk() {
    at_ = 0;
    // The chunk keeps its size from one read to the next, so the next read goes into
    // it without filling it first.
    if (ended_) {
        chunk_.clear();
        return chunk_;
    }
    std::uint64_t got = 0;
    ended_ = ReadChunkAt(nextOffset_, chunk_, got);
    nextOffset_ += got;
    if (first_ && !chunk_.empty()) {
        first_ = false;
        // Only the start of the body can hold the lead word; the same value later on is ordinary
        // content and is kept.
        if (chunk_.front() == kBodyLeadWord) chunk_.erase(chunk_.begin());
        // A lone lead word must not look like the end of the body.
        if (chunk_.empty() && !ended_) return NextChunk();
    }
    return chunk_;
}

// Starts at the reader's current position but advances its own copy, so looking ahead takes no
// words from the reader.
MacroBodyReader::Ahead::Ahead(MacroBodyReader& reader) : reader_(reader), at_(reader.at_) {
    // Before the first word is taken, the first chunk (with its lead word dropped) is
    // the one to look into.
    if (reader_.first_ && reader_.chunk_.empty()) {
        reader_.NextChunk();
        at_ = 0;
    }
}

MacroBodyReader::Ahead::Ahead(MacroBodyReader& reader, std::size_t at) : reader_(reader), at_(at) {}

// Goes first through the rest of the reader's chunk, then through chunks of its own. While it is
// still in the reader's chunk, at_ is an index into that buffer, so the reader must not load
// another chunk in the meantime.
bool MacroBodyReader::Ahead::Next(std::uint16_t& word) {
    if (!beyond_) {
        if (at_ < reader_.chunk_.size()) {
            word = reader_.chunk_[at_++];
            return true;
        }
        // From here on it works on copies of the reader's end flag and next offset. The reader's
        // chunk stays as it was, and its next read seeks back if the look-ahead moved the file.
        beyond_ = true;
        ended_ = reader_.ended_;
        offset_ = reader_.nextOffset_;
        at_ = 0;
    }
    while (at_ >= chunk_.size()) {
        if (ended_) return false;
        std::uint64_t got = 0;
        ended_ = reader_.ReadChunkAt(offset_, chunk_, got);
        offset_ += got;
        at_ = 0;
    }
    word = chunk_[at_++];
    return true;
}

// Moves the start past the lead word once, so index 0 is the first real word. With bodyOffset 100,
// a lead word and a file of 111 bytes, the start is 102 and the 9 bytes left make 4 words.
MacroBodyWords::MacroBodyWords(BinaryFile& file, std::uint32_t bodyOffset) : file_(file), start_(bodyOffset) {
    std::uint8_t lead[2] = {};
    if (file_.ReadAt(start_, lead, 2) == 2 && ReadLe16(lead) == kBodyLeadWord) start_ += 2;
    const std::uint64_t size = file_.Size();
    count_ = size > start_ ? (size - start_) / 2 : 0;
}

// Returns the number of words read, which is less than asked for near the end and 0 from count_
// onwards.
std::size_t MacroBodyWords::Read(std::uint64_t at, std::uint16_t* words, std::size_t count) const {
    if (at >= count_) return 0;
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, count_ - at));
    const std::size_t got = file_.ReadAt(start_ + 2 * at, words, 2 * count) / 2;
    if constexpr (std::endian::native != std::endian::little)
        for (std::size_t i = 0; i < got; ++i) words[i] = ReadLe16(reinterpret_cast<const std::uint8_t*>(words + i));
    return got;
}

std::vector<std::uint16_t> ReadBody(BinaryFile& file, std::uint32_t bodyOffset) {
    MacroBodyReader reader(file, bodyOffset);
    std::vector<std::uint16_t> body;
    for (;;) {
        const auto& chunk = reader.NextChunk();
        if (chunk.empty()) break;
        body.insert(body.end(), chunk.begin(), chunk.end());
    }
    return body;
}

// Lays out prefix, index block and description, with the body to follow directly. A 5-byte
// description gives a packet length of 6 and a body offset of kDescriptionOffset + 6.
std::vector<std::uint8_t> BuildMacroHeader(std::uint8_t productType, std::uint8_t majorVersion,
                                           std::uint8_t minorVersion, const std::string& description) {
    std::string text = CutTo(description, kDescriptionCapacity);
    auto packetLength = static_cast<std::uint32_t>(text.size() + 1);
    WpPrefix prefix;
    prefix.magic = kWpMagic;
    prefix.bodyOffset = static_cast<std::uint32_t>(kDescriptionOffset) + packetLength;
    prefix.productType = productType;
    prefix.fileType = kFileTypeMacro;
    prefix.majorVersion = majorVersion;
    prefix.minorVersion = minorVersion;
    auto prefixBytes = prefix.ToBytes();

    // Zero filling supplies the byte that ends the description and the index fields not written
    // below.
    std::vector<std::uint8_t> out(kDescriptionOffset + packetLength, 0);
    std::copy(prefixBytes.begin(), prefixBytes.end(), out.begin());
    std::uint8_t* index = out.data() + kWpPrefixSize;
    WriteLe16(index + 0, 0xFFFB);
    WriteLe16(index + 2, 4);
    WriteLe16(index + 4, kIndexBlockSize);
    WriteLe16(index + 10, 1);
    // These two fields, at 12 and 16, are the ones ReadDescriptionPacket and DescriptionPacketIn
    // read back.
    WriteLe32(index + 12, packetLength);
    WriteLe32(index + 16, kDescriptionOffset);
    std::copy(text.begin(), text.end(), out.begin() + kDescriptionOffset);
    return out;
}

std::string PasswordProtectedMessage(const std::string& what) {
    return what + " is password-protected: save it without a password first";
}

// An empty result means no damage was found; TestMacro and ClassifyInput rely on that.
std::string MacroDamage(const WpPrefix& prefix, std::uint64_t fileSize) {
    if (fileSize < kDescriptionOffset) return "its index block is cut short";
    if (prefix.bodyOffset < kDescriptionOffset) return "its body begins inside its index block";
    return std::string();
}

// Call this only when MacroDamage finds something, otherwise the message ends after its colon with
// no reason.
std::string DamagedMacroMessage(const std::string& what, const WpPrefix& prefix, std::uint64_t fileSize) {
    return what + " is damaged: " + MacroDamage(prefix, fileSize);
}

// Encryption is tested before damage, so a password-protected macro is reported as such even when
// its header would also count as damaged.
MacroTest TestMacro(const WpPrefix& prefix, std::size_t bytesRead, std::uint64_t fileSize) {
    if (!IsMacroFile(prefix, bytesRead)) return MacroTest::NotMacro;
    if (IsEncrypted(prefix)) return MacroTest::Encrypted;
    return MacroDamage(prefix, fileSize).empty() ? MacroTest::Macro : MacroTest::Damaged;
}

MacroTest TestMacro(BinaryFile& file, WpPrefix& prefix) {
    std::size_t got = 0;
    prefix = ReadPrefix(file, got);
    return TestMacro(prefix, got, file.Size());
}

// Leaves the file placed for the kind it returns: at the start for text, at the body for a
// document, just after the prefix for a macro. Input it cannot accept ends in FatalError, so
// callers get only usable kinds.
ClassifiedInput ClassifyInput(BinaryFile& file, const std::string& name) {
    std::size_t got = 0;
    WpPrefix prefix = ReadPrefix(file, got);
    const std::string input = "Input file (" + name + ")";
    if (got < kWpPrefixSize || !IsWpFile(prefix)) {
        // The magic with less than a prefix after it is a WordPerfect file cut short,
        // not a text that happens to begin with those bytes.
        if (got >= kWpMagic.size() && IsWpFile(prefix)) FatalError(input + " is too short for a WordPerfect file");
        // Its byte-order mark would be read as two characters and every other byte a NUL.
        const std::uint8_t first = prefix.magic[0], second = prefix.magic[1];
        if (got >= 2 && ((first == 0xFE && second == 0xFF) || (first == 0xFF && second == 0xFE)))
            FatalError(input + " is UTF-16 text: save it as code page 437 text first");
        file.Seek(0);
        return {InputKind::Text, prefix};
    }
    if (prefix.fileType == kFileTypeRefused) FatalError(input + " is invalid type");
    if (prefix.fileType != kFileTypeDocument && prefix.fileType != kFileTypeMacro)
        FatalError(input + " is neither a macro nor a WordPerfect 5 document (file type " +
                   IntToStr(prefix.fileType) + ")");
    // A document of a later version has its text in another form; its words would be
    // taken for codes and characters of the wrong meaning.
    if (prefix.fileType == kFileTypeDocument && prefix.majorVersion != kWp5DocumentMajorVersion)
        FatalError(input + " is a document of a later WordPerfect version (file format " +
                   IntToStr(prefix.majorVersion) + "." + IntToStr(prefix.minorVersion) +
                   "): save it as a WordPerfect 5 document first");
    // The body of a file saved with a password is cipher text.
    if (IsEncrypted(prefix)) FatalError(PasswordProtectedMessage(input));
    if (prefix.fileType == kFileTypeDocument) {
        file.Seek(prefix.bodyOffset);
        return {InputKind::Document, prefix};
    }
    // A macro that another tool would refuse is refused here too.
    if (!MacroDamage(prefix, file.Size()).empty()) FatalError("Error reading MacroFile");
    file.Seek(kWpPrefixSize);
    return {InputKind::Macro, prefix};
}

// Product and major version must be equal, but the table may have a later minor version than the
// macro: a 5.2 table serves a 5.1 macro, not a 5.3 one.
bool TableMatchesMacro(std::uint8_t tableProduct, std::uint8_t tableMajor, std::uint8_t tableMinor,
                       const WpPrefix& macro) {
    return tableProduct == macro.productType && tableMajor == macro.majorVersion &&
           tableMinor >= macro.minorVersion;
}

}  // namespace quillkit

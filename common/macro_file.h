// A macro file around its prefix: the index block that locates the description, the
// description packet, and the body of 16-bit words from bodyOffset to the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/binary_file.h"
#include "common/wp_prefix.h"

namespace quillkit {

inline constexpr std::size_t kIndexBlockSize = 40;
inline constexpr std::size_t kDescriptionOffset = kWpPrefixSize + kIndexBlockSize;  // 56
inline constexpr std::size_t kDescriptionCapacity = 255;
inline constexpr const char* kDefaultDescription = "No Description";
// A body may begin with this word; readers skip it.
inline constexpr std::uint16_t kBodyLeadWord = 0x0002;
inline constexpr std::size_t kBodyChunkBytes = 2000;

// Reads the prefix from the start of the file; bytesRead tells how much there was.
WpPrefix ReadPrefix(BinaryFile& file, std::size_t& bytesRead);

// Reads the description that the index block points to (at most 255 characters, as
// far as the file holds them). An index block cut short: "Error reading MacroFile".
std::string ReadDescription(BinaryFile& file);

// The description packet as the index block gives it: its length field (the characters
// and the NUL) and the description read from it. Nothing when the index block is cut
// short, so that each tool can report that in its own words.
struct DescriptionPacket {
    std::uint32_t length = 0;
    std::uint32_t offset = 0;   // where the index block puts it
    std::string text;
};
std::optional<DescriptionPacket> ReadDescriptionPacket(BinaryFile& file);
// The same from the bytes of a whole file held in memory (a packet that runs past
// them keeps what there is).
std::optional<DescriptionPacket> DescriptionPacketIn(const std::uint8_t* file, std::size_t size);

// The body words of a whole macro file held in memory, as MacroBodyReader reads them:
// from bodyOffset to the end, an odd last byte ignored, a first word 0x0002 skipped.
std::vector<std::uint16_t> BodyWordsIn(const std::uint8_t* file, std::size_t size, std::uint32_t bodyOffset);

// Reads a body in chunks of 2000 bytes from bodyOffset to the end of the file. An odd
// last byte is ignored; a first word 0x0002 is skipped; zero words do not end it.
class MacroBodyReader {
public:
    // chunkBytes (even) sets the size of the chunks; a listing of a long body reads it
    // in larger ones than the converter's 2000 bytes.
    MacroBodyReader(BinaryFile& file, std::uint32_t bodyOffset, std::size_t chunkBytes = kBodyChunkBytes);
    // The next chunk of words (empty at the end of the body).
    const std::vector<std::uint16_t>& NextChunk();
    bool Next(std::uint16_t& word) {
        if (at_ >= chunk_.size()) {
            NextChunk();
            if (chunk_.empty()) return false;
        }
        word = chunk_[at_++];
        return true;
    }

    // Reads the words after the last one taken without taking them: the rest of the
    // current chunk, then on from the file in chunks of its own, so a look-ahead sees
    // across refills in bounded memory. Taking words afterwards goes on where it left off.
    class Ahead {
    public:
        explicit Ahead(MacroBodyReader& reader);
        // For a caller that takes whole chunks (NextChunk): the words after the first
        // `at` words of the chunk given last.
        Ahead(MacroBodyReader& reader, std::size_t at);
        bool Next(std::uint16_t& word);

    private:
        MacroBodyReader& reader_;
        std::size_t at_;                      // in the reader's chunk, then in chunk_
        bool beyond_ = false;                 // reading chunks of its own
        std::vector<std::uint16_t> chunk_;
        std::uint64_t offset_ = 0;            // where the next chunk of its own begins
        bool ended_ = false;
    };

private:
    // Reads the chunk at offset into words (an odd last byte ignored); true when the
    // read was short, so that it was the last chunk.
    bool ReadChunkAt(std::uint64_t offset, std::vector<std::uint16_t>& words, std::uint64_t& bytesRead);

    BinaryFile& file_;
    std::size_t chunkBytes_;            // even, at least 2
    std::vector<std::uint16_t> chunk_;
    std::size_t at_ = 0;
    bool first_ = true;
    bool ended_ = false;
    std::uint64_t nextOffset_ = 0;      // where the next chunk begins
    std::uint64_t filePosition_ = ~std::uint64_t{0};   // where the file stands, when known
};

// The words of a body read at any place, from several threads at once, as
// MacroBodyReader reads them: from bodyOffset to the end, a first word 0x0002 skipped,
// an odd last byte ignored.
class MacroBodyWords {
public:
    MacroBodyWords(BinaryFile& file, std::uint32_t bodyOffset);
    std::uint64_t Count() const { return count_; }
    // Reads up to count words from word `at` on; the number read.
    std::size_t Read(std::uint64_t at, std::uint16_t* words, std::size_t count) const;

private:
    BinaryFile& file_;
    std::uint64_t start_ = 0;   // the first word's offset in the file
    std::uint64_t count_ = 0;
};

// Every word of a body, read through MacroBodyReader (small inputs and tests).
std::vector<std::uint16_t> ReadBody(BinaryFile& file, std::uint32_t bodyOffset);

// The prefix, index block and description packet of a macro the suite writes, with
// bodyOffset just after the packet. The description is written with its NUL.
std::vector<std::uint8_t> BuildMacroHeader(std::uint8_t productType, std::uint8_t majorVersion,
                                           std::uint8_t minorVersion, const std::string& description);

// The classes of input that the converter tells apart by the prefix.
enum class InputKind { Text, Document, Macro };

struct ClassifiedInput {
    InputKind kind;
    WpPrefix prefix;
};

// Reads the prefix and leaves the file where the content begins: offset 0 for text,
// bodyOffset for a document, just after the prefix for a macro. Refused, each with a
// message that begins "Input file (" + name + ")": file type 254 ("is invalid type"),
// any other WordPerfect file that is neither a macro nor a document, a document of a
// later WordPerfect version than 5, a password-protected macro or document, the magic
// with less than a whole prefix, and a text that begins with a UTF-16 byte-order mark.
ClassifiedInput ClassifyInput(BinaryFile& file, const std::string& name);

// A WordPerfect 5 document's prefix holds major version 0 (5.0 and 5.1 alike).
inline constexpr std::uint8_t kWp5DocumentMajorVersion = 0;

// A file saved with a password carries its key in the prefix; its body is cipher text,
// so no tool reads its words.
inline bool IsEncrypted(const WpPrefix& prefix) { return prefix.encryptionKey != 0; }
// what + " is password-protected: save it without a password first"
std::string PasswordProtectedMessage(const std::string& what);

// What a readable macro is, the one test every tool applies, so that a macro one tool
// reads every other reads too, and a macro a tool writes its readers take:
//   - the whole prefix, with the magic and file type 1 (IsMacroFile);
//   - the whole index block after it (the file holds at least 56 bytes);
//   - a body that begins after the index block: bodyOffset at 56 or beyond (beyond the
//     end of the file the body is empty);
//   - the description wherever the index block puts it, read as far as the file holds
//     it (a description line takes only what it can carry, see the converter).
// A password-protected macro is a macro whose body is cipher text: refused, or passed
// over by a tool that walks many files. A damaged one has a macro's prefix but fails
// the rest; MacroDamage tells how.
enum class MacroTest { Macro, Encrypted, NotMacro, Damaged };
MacroTest TestMacro(const WpPrefix& prefix, std::size_t bytesRead, std::uint64_t fileSize);
// The same for an open file, from its prefix (read here) and its size.
MacroTest TestMacro(BinaryFile& file, WpPrefix& prefix);
// How a damaged macro fails: "its index block is cut short" or "its body begins inside
// its index block"; empty for a readable one.
std::string MacroDamage(const WpPrefix& prefix, std::uint64_t fileSize);
// what + " is damaged: " + MacroDamage
std::string DamagedMacroMessage(const std::string& what, const WpPrefix& prefix, std::uint64_t fileSize);

// A table matches a macro when product and major version agree and the table's minor
// version is not lower than the macro's.
bool TableMatchesMacro(std::uint8_t tableProduct, std::uint8_t tableMajor, std::uint8_t tableMinor,
                       const WpPrefix& macro);
inline constexpr const char* kTableMismatchMessage =
    "MRS file and Macro do not match.  Check programs and versions";

}  // namespace quillkit

// The names of keys, commands and parameterised classes, read at run time from an MRS
// file (the word processor's macro resource file) or from an MRQ file of name records.
//
// Loading:
//
//     KeyNameTable table;
//     NameFileChoice choice{mrsName, mrqName, useMrq};      // /m, /a; the MRQ file wins
//     table.Load(choice, NameForm::ByCode, &macroPrefix);   // decode a body, matched
//     table.Load(choice, NameForm::ByName);                 // encode text, list names
//
// By code the table answers NameOf(word); by name it answers WordOf(name) and walks all
// names in name order (ForEachName). Passing a macro's prefix refuses a table of another
// product or version with kTableMismatchMessage. Every failure is a FatalError with the
// name file's own message ("Error reading " + name, name + " is not an MRS file", ...).
// The steps LoadHeader, LoadByCode, LoadByName and Close may also be called one by one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/binary_file.h"
#include "common/name_lookup.h"
#include "common/wp_prefix.h"

namespace quillkit {

// Names in memory hold at most 16 characters.
inline constexpr std::size_t kKeyNameCapacity = 16;
// The name of a class that the table does not set.
inline constexpr const char* kUnknownClassName = "Unknown";

// An MRS file's name records: a length byte and up to 15 characters in 16 bytes.
inline constexpr std::size_t kMrsRecordSize = 16;
inline constexpr std::size_t kMrsListHeaderSize = 16;
// An MRQ file's records: a length byte, up to 16 characters, and a 16-bit word.
inline constexpr std::size_t kMrqRecordSize = 19;
inline constexpr std::size_t kMrqHeaderRecords = 5;

// Compares two names as the name table does: a..z equal A..Z, and letters from 128 up
// are folded by code page 437's case pairs. Negative, 0 or positive.
int CompareNames(std::string_view a, std::string_view b);

// The names by name: every name with its word, in ascending name order (names compare
// without regard to letter case); of two equal names the first one added keeps its
// word. Names are gathered by Add and put in order by Finish, which WordOf and
// ForEachName need: a table's few hundred names are sorted once, as small keys,
// instead of being linked into a tree one by one. A name holds at most 16 characters
// (a longer one is cut).
class NameWordIndex {
public:
    void Reserve(std::size_t names);
    void Add(std::string_view name, std::uint16_t word);
    void Finish();
    void Clear();
    bool IsEmpty() const { return entries_.empty(); }
    std::optional<std::uint16_t> WordOf(std::string_view name) const;
    // Every name with its word, in ascending name order.
    void ForEachName(const std::function<void(const std::string& name, std::uint16_t word)>& visit) const;

private:
    // A name upper-cased as CompareNames does, its 16 bytes (zeros after its end) read
    // as two numbers, high byte first: the numbers and then the length compare as
    // CompareNames compares the names.
    struct Key {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        std::uint32_t length = 0;
        bool operator==(const Key&) const = default;
        auto operator<=>(const Key&) const = default;
    };
    static Key KeyOf(std::string_view name);
    struct Entry {
        Key key;
        std::uint32_t name;   // its place in names_, the order of adding
        std::uint16_t word;
    };
    std::vector<Entry> entries_;
    std::vector<std::string> names_;   // as added
};

// Which name file a run uses: the MRQ file when useMrq is set, otherwise the MRS file.
struct NameFileChoice {
    std::string mrsName;
    std::string mrqName;
    bool useMrq = false;

    static NameFileChoice Mrs(std::string name) { return {std::move(name), {}, false}; }
    static NameFileChoice Mrq(std::string name) { return {{}, std::move(name), true}; }
    const std::string& FileName() const { return useMrq ? mrqName : mrsName; }
};

enum class NameForm { ByCode, ByName, Both };

class KeyNameTable : public NameLookup {
public:
    KeyNameTable();
    KeyNameTable(KeyNameTable&&) noexcept;
    KeyNameTable& operator=(KeyNameTable&&) noexcept;
    ~KeyNameTable() override;

    // LoadHeader, then LoadByCode and/or LoadByName, then Close.
    void Load(const NameFileChoice& choice, NameForm form, const WpPrefix* macroToMatch = nullptr);

    // Opens the chosen file and reads the product, version and list counts; with a
    // macro's prefix, refuses a table that does not match it.
    void LoadHeader(const NameFileChoice& choice, const WpPrefix* macroToMatch = nullptr);
    // Fills the lists and class names (decoding bodies). Needs LoadHeader.
    void LoadByCode();
    // Fills the tree by name (encoding text, listing names). Needs LoadHeader.
    void LoadByName();
    // Closes the name file (and releases its shared lock).
    void Close();

    // NameLookup.
    std::optional<std::string> NameOf(std::uint16_t word) const override;
    std::optional<std::uint16_t> WordOf(std::string_view name) const override;
    std::uint8_t ProductType() const override { return productType_; }

    std::uint8_t MajorVersion() const { return majorVersion_; }
    std::uint8_t MinorVersion() const { return minorVersion_; }
    bool MatchesMacro(const WpPrefix& macro) const;

    // The name stored for a list word (classes 0x80, 0x81, 0x82, 0xFC) whose value is
    // below the list's count, value 0 of 0x81 and 0x82 included; nothing for a slot the
    // file left unfilled or a value beyond the count.
    std::optional<std::string> ListName(std::uint16_t word) const override;
    // The number of names in the list of class 0x80, 0x81, 0x82 or 0xFC (0 otherwise).
    std::uint16_t ListCount(std::uint8_t listClass) const;
    // The name of a class 0xF8..0xFF: "Unknown" unless the file set it.
    const std::string& ClassName(std::uint8_t wordClass) const;

    // Every name by name (after LoadByName), in ascending name order, with its word.
    void ForEachName(const std::function<void(const std::string& name, std::uint16_t word)>& visit) const;
    const NameWordIndex& Names() const { return names_; }

    // The file named by the choice that was loaded.
    const std::string& FileName() const { return fileName_; }
    bool IsMrq() const { return isMrq_; }

private:
    struct NameList {
        std::uint16_t count = 0;
        std::vector<std::optional<std::string>> slots;
    };
    NameList* ListOf(std::uint8_t listClass);
    const NameList* ListOf(std::uint8_t listClass) const;

    void ReadMrsHeader(const WpPrefix* macroToMatch);
    void ReadMrqHeader(const WpPrefix* macroToMatch);
    void ReadRecords(bool byCode, bool byName);
    void ReadMrsRecords(bool byCode, bool byName);
    void ReadMrqRecords(bool byCode, bool byName);
    void CheckMatch(const WpPrefix* macroToMatch) const;
    // "Error reading " and the file name; reason, when not 0, is the errno of a failed open.
    [[noreturn]] void ReadError(int reason = 0) const;

    std::string fileName_;
    bool isMrq_ = false;
    std::optional<BinaryFile> file_;
    std::uint64_t recordsOffset_ = 0;
    std::size_t classRecords_ = 0;   // MRS: class-name records before the commands

    std::uint8_t productType_ = 0;
    std::uint8_t majorVersion_ = 0;
    std::uint8_t minorVersion_ = 0;
    NameList commands_, keys80_, keys81_, keys82_;
    std::array<std::string, 8> classNames_;   // classes 0xF8..0xFF
    NameWordIndex names_;
};

}  // namespace quillkit

// Builds MRS and MRQ name files in tests from a few readable lines, byte by byte and
// independently of the loader, so each test shows the bytes that matter:
//
//     MrsBuilder().Lists(5).ClassNames({"VAR ", "ALT ", "KEY MACRO "})
//                 .Commands({"INVALID", "ASSIGN"}).Keys80({"Compose"}).String();
//     MrqBuilder().Version(111).Counts(2, 1).Record("ASSIGN", 0xFC01).String();
//
// An MRS file is the prefix (file type 25, bodyOffset 16 unless moved), list header 1
// (L0 = lists, L1 = commands, L3 = keys in list 0x80), list header 2 when L0 > 4 (M1 =
// keys in 0x81, M3 = keys in 0x82), then 16-byte name records: the class names, the
// commands, the keys of 0x80, and with header 2 the keys of 0x81 and 0x82. An MRQ file
// is 19-byte records: a length byte, 16 characters, a 16-bit word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillkit::testing {

class MrsBuilder {
public:
    MrsBuilder& Product(std::uint8_t productType, std::uint8_t major, std::uint8_t minor);
    MrsBuilder& FileType(std::uint8_t fileType);
    // L0; list header 2 is written when L0 > 4 unless SecondHeader says otherwise.
    MrsBuilder& Lists(std::uint16_t lists);
    MrsBuilder& SecondHeader(bool present);
    // Name records in file order: class names (0xFF, 0xFE, 0xFD, then 0xFB...), then
    // the lists. A name longer than 15 characters keeps its length byte, but only 15
    // characters fit in the record.
    MrsBuilder& ClassNames(const std::vector<std::string>& names);
    MrsBuilder& Commands(const std::vector<std::string>& names);
    MrsBuilder& Keys80(const std::vector<std::string>& names);
    MrsBuilder& Keys81(const std::vector<std::string>& names);
    MrsBuilder& Keys82(const std::vector<std::string>& names);
    // Counts written in the list headers instead of the real ones (counts that lie).
    MrsBuilder& ClaimedCounts(std::uint16_t commands, std::uint16_t keys80, std::uint16_t keys81 = 0,
                              std::uint16_t keys82 = 0);
    // Moves the list header: the bytes between the prefix and it are zero.
    MrsBuilder& BodyOffset(std::uint32_t offset);
    // Keeps only the first `size` bytes (a file cut short).
    MrsBuilder& CutTo(std::size_t size);

    std::vector<std::uint8_t> Bytes() const;
    std::string String() const;

private:
    std::uint8_t product_ = 1, major_ = 1, minor_ = 1, fileType_ = 25;
    std::uint16_t lists_ = 5;
    std::optional<bool> secondHeader_;
    std::vector<std::string> classNames_ = {"VAR ", "ALT ", "KEY MACRO "};
    std::vector<std::string> commands_, keys80_, keys81_, keys82_;
    std::optional<std::vector<std::uint16_t>> claimed_;
    std::uint32_t bodyOffset_ = 16;
    std::optional<std::size_t> cutTo_;
};

class MrqBuilder {
public:
    // Record 1's word: product × 100 + major × 10 + minor.
    MrqBuilder& Version(std::uint16_t word);
    // Records 2 to 5.
    MrqBuilder& Counts(std::uint16_t commands, std::uint16_t keys80, std::uint16_t keys81 = 0,
                       std::uint16_t keys82 = 0);
    // A name record, written in the order given. A name longer than 16 characters keeps
    // its length byte, but only 16 characters fit.
    MrqBuilder& Record(const std::string& name, std::uint16_t word);
    // Raw bytes after the records (a record cut short, say).
    MrqBuilder& Trailing(const std::string& bytes);

    std::vector<std::uint8_t> Bytes() const;
    std::string String() const;

private:
    std::uint16_t version_ = 111;
    std::uint16_t counts_[4] = {0, 0, 0, 0};
    std::vector<std::pair<std::string, std::uint16_t>> records_;
    std::string trailing_;
};

}  // namespace quillkit::testing

// The cross-reference of one macro: six sorted lists of the names the listing met (the
// commands and keys, the global, shell and system variables, the labels and the macro
// files the macro calls), each name with the lines on which it stands, and the lines
// on which a command or key stands inside a comment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xref/report_writer.h"

namespace xref {

// Recorded names hold at most 20 characters.
inline constexpr std::size_t kRecordedNameCapacity = 20;

enum class Section { CommandsAndKeys, GlobalVariables, ShellVariables, SystemVariables, Labels, MacroFiles };
inline constexpr std::size_t kSectionCount = 6;

// The heading of a section in the report.
const char* SectionHeading(Section section);

// The lines on which a name was recorded, ascending, each line once. The numbers are
// kept as the differences from one to the next, seven bits a byte, so a long list takes
// a byte or two a line and no line number is too large for it.
class LineList {
public:
    // Appends the line unless it is the last one already.
    void Add(std::uint64_t line) {
        if (!steps_.empty() && line == last_) return;
        std::uint64_t step = line - last_;
        last_ = line;
        if (step < 0x80) {
            steps_ += static_cast<char>(step);
            return;
        }
        AddLongStep(step);
    }
    bool IsEmpty() const { return steps_.empty(); }

    template <class Visit>
    void ForEach(Visit&& visit) const {
        std::uint64_t line = 0;
        std::size_t i = 0;
        while (i < steps_.size()) {
            std::uint64_t step = 0;
            int shift = 0;
            std::uint8_t byte;
            do {
                byte = static_cast<std::uint8_t>(steps_[i++]);
                step |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
                shift += 7;
            } while (byte & 0x80);
            line += step;
            visit(line);
        }
    }

private:
    void AddLongStep(std::uint64_t step);

    std::string steps_;
    std::uint64_t last_ = 0;
};

// A recorded name (upper case, 1 to 20 characters) as a key of 24 bytes: its characters
// padded with zeros and its length in the last byte. Two keys are equal when their
// names are, and keys compare byte by byte as their names do (a name that begins
// another sorts first).
class NameKey {
public:
    NameKey() = default;
    // The name upper-cased (code page 437 letters too) and cut to 20 characters.
    static NameKey Recorded(std::string_view name);

    std::string_view Name() const { return std::string_view(bytes_, static_cast<std::uint8_t>(bytes_[kLength])); }
    bool operator==(const NameKey& other) const { return std::memcmp(bytes_, other.bytes_, sizeof bytes_) == 0; }
    int Compare(const NameKey& other) const { return std::memcmp(bytes_, other.bytes_, sizeof bytes_); }
    // The first eight bytes as one number that orders as they do.
    std::uint64_t Prefix() const;
    std::uint64_t Hash() const;

private:
    static constexpr std::size_t kLength = 23;
    alignas(8) char bytes_[24] = {};
};

// A name and its lines.
struct RefEntry {
    NameKey key;
    LineList lines;
    std::string_view Name() const { return key.Name(); }
};

// The entries of one section, found by name through an index while a body is listed,
// and written in the order of their names at the end. The entries lie in blocks that
// never move, so that a caller may keep an entry it meets again.
class RefSection {
public:
    RefSection() = default;
    RefSection(const RefSection&) = delete;
    RefSection& operator=(const RefSection&) = delete;

    // The entry of the name, made when it is new; the hash is key.Hash().
    RefEntry& EntryFor(const NameKey& key, std::uint32_t hash);
    RefEntry& EntryFor(const NameKey& key) { return EntryFor(key, static_cast<std::uint32_t>(key.Hash())); }
    // Asks the memory for the slot of a name about to be looked up, so that the look-up
    // does not wait on it.
    void FetchSlot(std::uint32_t hash) const {
        if (mask_ != 0) __builtin_prefetch(slots_.data() + (hash & mask_));
    }
    bool IsEmpty() const { return count_ == 0; }
    // Calls visit for each entry in the order of the names, byte by byte. The index is
    // let go first: no entry is made afterwards.
    template <class Visit>
    void ForEachInOrder(Visit&& visit) {
        std::vector<const RefEntry*> ordered = InOrder();
        // The entries in the order of their names lie all over memory: each is asked
        // for a few entries before it is written.
        constexpr std::size_t kAhead = 8;
        for (std::size_t i = 0; i < ordered.size(); ++i) {
            if (i + kAhead < ordered.size()) __builtin_prefetch(ordered[i + kAhead]);
            visit(*ordered[i]);
        }
    }

private:
    static constexpr std::size_t kBlockEntries = 1024;
    // The index: open addressing, each slot the low 32 bits of the name's hash and the
    // entry's number from 1 (0 for a free slot), so that a name is mostly found in one
    // probe and the index grows without reading the entries.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = 0;
    };
    RefEntry& At(std::size_t index) { return blocks_[index / kBlockEntries][index % kBlockEntries]; }
    void Grow();
    std::vector<const RefEntry*> InOrder();

    std::vector<std::unique_ptr<RefEntry[]>> blocks_;
    std::size_t count_ = 0;
    std::vector<Slot> slots_;   // a power of two, at most half used
    std::size_t mask_ = 0;      // the number of slots less one; 0 while there are none
};

class CrossReference {
public:
    // Records one occurrence of a name on a line. The name is upper-cased (code page 437
    // letters too) and cut to 20 characters; a key or command recorded while a comment
    // is open also puts its line into the warning.
    //
    // A name of a section other than the commands and keys is held back for a while in
    // a small batch, whose names are then looked up together: the index is asked for
    // them while they are held, so that they are found without waiting on memory. Any
    // other use of those sections (and the report) takes the batch in first, so that
    // every name still gets its lines in the order they were recorded.
    void AddReference(Section section, std::string_view name, std::uint64_t line, bool inComment);
    // The same in two steps, for a caller that keeps the entry of a name it meets again:
    // the entry of a name (upper-cased and cut, made when new), and one line of it.
    RefEntry& EntryFor(Section section, std::string_view name);
    void AddLine(Section section, RefEntry& entry, std::uint64_t line, bool inComment);

    // The warning (when a command stood inside a comment) and the sections that hold
    // names, in the order of the Section list. An empty section writes nothing.
    void WriteSections(ReportWriter& report);
    // The same for a caller that shows them otherwise: the lines of the warning (empty
    // when no command stood inside a comment), then every name of every section, the
    // sections in the order of the Section list and each in the order of its names.
    template <class Warning, class Visit>
    void VisitSections(Warning&& warning, Visit&& visit) {
        AddHeld();
        warning(static_cast<const LineList&>(warningLines_));
        for (std::size_t i = 0; i < kSectionCount; ++i) {
            auto section = static_cast<Section>(i);
            sections_[i].ForEachInOrder([&](const RefEntry& entry) { visit(section, entry.Name(), entry.lines); });
        }
    }

private:
    struct HeldReference {
        NameKey key;
        std::uint64_t line = 0;
        std::uint32_t hash = 0;
        Section section = Section::GlobalVariables;
    };
    static constexpr std::size_t kHeldReferences = 16;
    void AddHeld();

    RefSection sections_[kSectionCount];
    LineList warningLines_;
    HeldReference held_[kHeldReferences];
    std::size_t heldCount_ = 0;
};

}  // namespace xref

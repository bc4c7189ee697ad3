/*
 * Collects names with the lines they stand on and writes them as sorted sections. A name becomes a
 * fixed-size upper-case key, the key is looked up through a hashed index, and the entry found gets
 * the line. References outside the commands and keys first wait in a batch, which AddHeld empties
 * in the order it was filled; other work on those sections empties it first, as lines are stored
 * as differences and must arrive in order. Writing a section gives up its index, so all recording
 * has to come before the report.
 */
#include "xref/cross_reference.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "common/code_page.h"

namespace xref {

using namespace quillkit;

namespace {

// The numbers of a name begin in column 22; so do continuation lines.
constexpr std::size_t kNumbersColumn = 21;
constexpr std::size_t kNumberWidth = 6;
constexpr std::size_t kNumbersPerLine = 8;

// Writes the numbers 8 to an output line, each in 6 columns, and ends the last line.
// When newLineFirst is set the first number already begins a continuation line.
void WriteNumbers(ReportWriter& report, const LineList& lines, bool newLineFirst) {
    // A count that starts at full sends the first number through the wrap below: EndLine then ends
    // a still empty line, which leaves the blank line under the warning.
    std::size_t onLine = newLineFirst ? kNumbersPerLine : 0;
    lines.ForEach([&](std::uint64_t line) {
        if (onLine == kNumbersPerLine) {
            report.EndLine();
            report.Blanks(kNumbersColumn);
            onLine = 0;
        }
        report.Number(line, kNumberWidth);
        ++onLine;
    });
    report.EndLine();
}

}  // namespace

const char* SectionHeading(Section section) {
    switch (section) {
        case Section::CommandsAndKeys: return "Macro Commands and Keys";
        case Section::GlobalVariables: return "Global Variables";
        case Section::ShellVariables: return "Shell Variables";
        case Section::SystemVariables: return "System Variables";
        case Section::Labels: return "Labels";
        case Section::MacroFiles: return "Required Macro Files";
    }
    return "";
}

// Writes the low seven bits first and sets the top bit on every byte but the last. A step of 300
// gives 0xAC and 0x02, which ForEach reads back as 44 + 2 * 128.
void LineList::AddLongStep(std::uint64_t step) {
    do {
        auto byte = static_cast<std::uint8_t>(step & 0x7F);
        step >>= 7;
        if (step != 0) byte |= 0x80;
        steps_ += static_cast<char>(byte);
    } while (step != 0);
}

NameKey NameKey::Recorded(std::string_view name) {
    NameKey key;
    std::size_t length = std::min(name.size(), kRecordedNameCapacity);
    for (std::size_t i = 0; i < length; ++i)
        key.bytes_[i] = static_cast<char>(UpperCp437(static_cast<std::uint8_t>(name[i])));
    // The zero padding makes A and A followed by a NUL alike in the first 23 bytes; the length in
    // the last byte tells them apart and puts the shorter first.
    key.bytes_[kLength] = static_cast<char>(length);
    return key;
}

// The first character lands in the highest byte, so comparing the numbers compares the names from
// the left. The cast keeps characters from 128 up from spreading their sign over the bytes before
// them.
std::uint64_t NameKey::Prefix() const {
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i) prefix = (prefix << 8) | static_cast<std::uint8_t>(bytes_[i]);
    return prefix;
}

std::uint64_t NameKey::Hash() const {
    std::uint64_t parts[3];
    std::memcpy(parts, bytes_, sizeof parts);
    std::uint64_t hash = parts[0] * 0x9E3779B97F4A7C15ull;
    hash = (hash ^ (hash >> 29) ^ parts[1]) * 0xBF58476D1CE4E5B9ull;
    hash = (hash ^ (hash >> 31) ^ parts[2]) * 0x94D049BB133111EBull;
    return hash ^ (hash >> 29);
}

RefEntry& RefSection::EntryFor(const NameKey& key, std::uint32_t hash) {
    // Keeping at least half the slots free makes the probe below end: 64 slots serve 32 entries,
    // and the next look-up doubles them. The first index is made here too, before mask_ is used.
    if (2 * (count_ + 1) > slots_.size()) Grow();
    std::size_t at = hash & mask_;
    while (slots_[at].entry != 0) {
        if (slots_[at].hash == hash) {
            RefEntry& entry = At(slots_[at].entry - 1);
            if (entry.key == key) return entry;
        }
        at = (at + 1) & mask_;
    }
    if (count_ >= std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    // blocks_ may move its pointers when it grows, but the entries stay where they are, which
    // keeps references handed out earlier valid.
    if (count_ % kBlockEntries == 0) blocks_.push_back(std::make_unique<RefEntry[]>(kBlockEntries));
    RefEntry& entry = At(count_);
    entry.key = key;
    slots_[at] = {hash, static_cast<std::uint32_t>(++count_)};
    return entry;
}

void RefSection::Grow() {
    // The slot of an entry comes from the 32 bits of its hash the slot keeps, which
    // place it in an index of at most 2^32 slots.
    if (slots_.size() >= (std::size_t{1} << 32)) throw std::bad_alloc();
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.entry == 0) continue;
        // The old entries are all different names, so the first free slot will do and no key is
        // read.
        std::size_t at = slot.hash & mask_;
        while (slots_[at].entry != 0) at = (at + 1) & mask_;
        slots_[at] = slot;
    }
}

std::vector<const RefEntry*> RefSection::InOrder() {
    // Assigning an empty vector lets the memory go, which clear() would not, and a mask_ of 0
    // stops FetchSlot from reaching for slots that are gone.
    slots_ = std::vector<Slot>();
    mask_ = 0;
    // Sorted by the first eight bytes of each name, held beside the entry, and only on
    // a tie by the whole keys: the entries lie scattered in memory.
    struct Keyed {
        std::uint64_t prefix;
        const RefEntry* entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) keyed.push_back({At(i).key.Prefix(), &At(i)});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        return a.entry->key.Compare(b.entry->key) < 0;
    });
    std::vector<const RefEntry*> ordered;
    ordered.reserve(keyed.size());
    for (const Keyed& k : keyed) ordered.push_back(k.entry);
    return ordered;
}

void CrossReference::AddReference(Section section, std::string_view name, std::uint64_t line, bool inComment) {
    if (section == Section::CommandsAndKeys) {
        AddLine(section, EntryFor(section, name), line, inComment);
        return;
    }
    // The warning is only for the commands and keys: a held name needs no inComment.
    HeldReference& held = held_[heldCount_++];
    held.key = NameKey::Recorded(name);
    held.hash = static_cast<std::uint32_t>(held.key.Hash());
    held.line = line;
    held.section = section;
    sections_[static_cast<std::size_t>(section)].FetchSlot(held.hash);
    if (heldCount_ == kHeldReferences) AddHeld();
}

void CrossReference::AddHeld() {
    std::size_t count = heldCount_;
    heldCount_ = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const HeldReference& held = held_[i];
        sections_[static_cast<std::size_t>(held.section)].EntryFor(held.key, held.hash).lines.Add(held.line);
    }
}

RefEntry& CrossReference::EntryFor(Section section, std::string_view name) {
    if (section != Section::CommandsAndKeys) AddHeld();
    return sections_[static_cast<std::size_t>(section)].EntryFor(NameKey::Recorded(name));
}

void CrossReference::AddLine(Section section, RefEntry& entry, std::uint64_t line, bool inComment) {
    if (section != Section::CommandsAndKeys) {
        AddHeld();
    } else if (inComment) {
        warningLines_.Add(line);
    }
    entry.lines.Add(line);
}

void CrossReference::WriteSections(ReportWriter& report) {
    AddHeld();
    if (!warningLines_.IsEmpty()) {
        report.EndLine();
        report.Line("Warning: Commands within comments on these lines:");
        WriteNumbers(report, warningLines_, true);
    }
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        RefSection& entries = sections_[i];
        if (entries.IsEmpty()) continue;
        auto section = static_cast<Section>(i);
        bool braces = section == Section::CommandsAndKeys;
        report.EndLine();
        report.Line(SectionHeading(section));
        report.EndLine();
        entries.ForEachInOrder([&](const RefEntry& entry) {
            std::string_view name = entry.Name();
            std::size_t shown = name.size() + (braces ? 2 : 0);
            if (braces) report.Text("{");
            report.Text(name);
            if (braces) report.Text("}");
            // {HOME} takes 6 columns and gets 15 blanks; a 20-character name in braces takes 22,
            // past the numbers' column, and gets the single blank that keeps it apart from its
            // first number.
            report.Blanks(shown < kNumbersColumn ? kNumbersColumn - shown : 1);
            WriteNumbers(report, entry.lines, false);
        });
    }
}

}  // namespace xref

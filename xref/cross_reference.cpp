#include "xref/cross_reference.h"

#include <algorithm>
#include <memory>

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

// FNV-1a over the name's bytes.
std::uint64_t NameHash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : name) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
    return hash;
}

// The first eight bytes of a name as one number that orders as the bytes do.
std::uint64_t NamePrefix(std::string_view name) {
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
    return prefix;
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

void LineList::Add(std::uint64_t line) {
    if (count_ > 0 && line == last_) return;
    std::uint64_t step = line - last_;
    do {
        auto byte = static_cast<std::uint8_t>(step & 0x7F);
        step >>= 7;
        if (step != 0) byte |= 0x80;
        steps_ += static_cast<char>(byte);
    } while (step != 0);
    last_ = line;
    ++count_;
}

RefEntry& RefTree::EntryFor(std::string_view name) {
    if (2 * (made_.size() + 1) > slots_.size()) Grow();
    std::uint64_t hash = NameHash(name);
    std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at].entry != nullptr) {
        if (slots_[at].hash == hash && slots_[at].entry->name == name) return *slots_[at].entry;
        at = (at + 1) & mask;
    }
    made_.push_back(std::make_unique<RefEntry>(name));
    slots_[at] = {hash, made_.back().get()};
    return *made_.back();
}

void RefTree::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
    std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.entry == nullptr) continue;
        std::size_t at = slot.hash & mask;
        while (slots_[at].entry != nullptr) at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

void RefTree::Order() {
    // Sorted by the first eight bytes of each name, held beside the entry, and only on
    // a tie by the whole names: the names themselves lie scattered in memory.
    struct Keyed {
        std::uint64_t prefix;
        RefEntry* entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(made_.size());
    for (const auto& entry : made_) keyed.push_back({NamePrefix(entry->name), entry.get()});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        return a.entry->name < b.entry->name;
    });
    std::vector<std::unique_ptr<RefEntry>> sorted;
    sorted.reserve(keyed.size());
    for (auto& entry : made_) entry.release();
    for (const Keyed& k : keyed) sorted.emplace_back(k.entry);
    made_.clear();
    slots_.clear();
    InsertBalanced(sorted, 0, sorted.size());
}

void RefTree::InsertBalanced(std::vector<std::unique_ptr<RefEntry>>& sorted, std::size_t from, std::size_t to) {
    if (from >= to) return;
    std::size_t middle = from + (to - from) / 2;
    Insert(sorted[middle]);
    InsertBalanced(sorted, from, middle);
    InsertBalanced(sorted, middle + 1, to);
}

int RefTree::Compare(std::string_view a, std::string_view b) const { return a.compare(b); }

std::string_view RefTree::GetKey(const Node& node) const { return static_cast<const RefEntry&>(node).name; }

void CrossReference::AddReference(Section section, std::string_view name, std::uint64_t line, bool inComment) {
    AddLine(section, EntryFor(section, name), line, inComment);
}

RefEntry& CrossReference::EntryFor(Section section, std::string_view name) {
    std::string key = UpperCp437(std::string(name.substr(0, kRecordedNameCapacity)));
    return trees_[static_cast<std::size_t>(section)].EntryFor(key);
}

void CrossReference::AddLine(Section section, RefEntry& entry, std::uint64_t line, bool inComment) {
    if (inComment && section == Section::CommandsAndKeys) warningLines_.Add(line);
    entry.lines.Add(line);
}

void CrossReference::WriteSections(ReportWriter& report) {
    for (RefTree& tree : trees_) tree.Order();
    if (!warningLines_.IsEmpty()) {
        report.EndLine();
        report.Line("Warning: Commands within comments on these lines:");
        WriteNumbers(report, warningLines_, true);
    }
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        RefTree& tree = trees_[i];
        if (tree.IsEmpty()) continue;
        auto section = static_cast<Section>(i);
        report.EndLine();
        report.Line(SectionHeading(section));
        report.EndLine();
        tree.ForEachAs<RefEntry>([&](const RefEntry& entry) {
            std::string shown = section == Section::CommandsAndKeys ? "{" + entry.name + "}" : entry.name;
            report.Text(shown);
            report.Blanks(shown.size() < kNumbersColumn ? kNumbersColumn - shown.size() : 1);
            WriteNumbers(report, entry.lines, false);
        });
    }
}

}  // namespace xref

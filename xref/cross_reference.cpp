#include "xref/cross_reference.h"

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
    Node* node = SearchOrInsert(name, [](std::string_view key) { return std::make_unique<RefEntry>(key); });
    return static_cast<RefEntry&>(*node);
}

int RefTree::Compare(std::string_view a, std::string_view b) const { return a.compare(b); }

std::string_view RefTree::GetKey(const Node& node) const { return static_cast<const RefEntry&>(node).name; }

void CrossReference::AddReference(Section section, std::string_view name, std::uint64_t line, bool inComment) {
    std::string key = UpperCp437(std::string(name.substr(0, kRecordedNameCapacity)));
    if (inComment && section == Section::CommandsAndKeys) warningLines_.Add(line);
    trees_[static_cast<std::size_t>(section)].EntryFor(key).lines.Add(line);
}

void CrossReference::WriteSections(ReportWriter& report) const {
    if (!warningLines_.IsEmpty()) {
        report.EndLine();
        report.Line("Warning: Commands within comments on these lines:");
        WriteNumbers(report, warningLines_, true);
    }
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        const RefTree& tree = trees_[i];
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

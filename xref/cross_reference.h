// The cross-reference of one macro: six sorted trees of the names the listing met (the
// commands and keys, the global, shell and system variables, the labels and the macro
// files the macro calls), each name with the lines on which it stands, and the lines
// on which a command or key stands inside a comment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/name_tree.h"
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
    void Add(std::uint64_t line);
    bool IsEmpty() const { return count_ == 0; }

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
    std::string steps_;
    std::uint64_t last_ = 0;
    std::size_t count_ = 0;
};

// A name (upper case, 1 to 20 characters) and its lines.
struct RefEntry : quillkit::NameTree::Node {
    explicit RefEntry(std::string_view n) : name(n) {}
    std::string name;
    LineList lines;
};

// The entries of one section. While a body is listed they are found by name through an
// index; Order then links them into the tree, ordered by their names byte by byte (a
// name that begins another sorts first), median first so the tree is balanced: a macro
// may hold a great many names, and a tree grown in the order they were met is deep.
class RefTree : public quillkit::NameTree {
public:
    // The entry of the name, made when it is new.
    RefEntry& EntryFor(std::string_view name);
    // Links the entries made since the last Order into the tree.
    void Order();

protected:
    int Compare(std::string_view a, std::string_view b) const override;
    std::string_view GetKey(const Node& node) const override;

private:
    // The index: open addressing over the names' hashes, each slot the hash and the
    // entry, so that a name is mostly found in one probe.
    struct Slot {
        std::uint64_t hash = 0;
        RefEntry* entry = nullptr;
    };
    void Grow();
    void InsertBalanced(std::vector<std::unique_ptr<RefEntry>>& sorted, std::size_t from, std::size_t to);

    std::vector<std::unique_ptr<RefEntry>> made_;   // entries not yet linked into the tree
    std::vector<Slot> slots_;                       // a power of two, at most half used
};

class CrossReference {
public:
    // Records one occurrence of a name on a line. The name is upper-cased (code page 437
    // letters too) and cut to 20 characters; a key or command recorded while a comment
    // is open also puts its line into the warning.
    void AddReference(Section section, std::string_view name, std::uint64_t line, bool inComment);
    // The same in two steps, for a caller that keeps the entry of a name it meets again:
    // the entry of a name (upper-cased and cut, made when new), and one line of it.
    RefEntry& EntryFor(Section section, std::string_view name);
    void AddLine(Section section, RefEntry& entry, std::uint64_t line, bool inComment);

    // The warning (when a command stood inside a comment) and the sections that hold
    // names, in the order of the Section list. An empty section writes nothing.
    void WriteSections(ReportWriter& report);

private:
    RefTree trees_[kSectionCount];
    LineList warningLines_;
};

}  // namespace xref

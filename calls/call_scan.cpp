#include "calls/call_scan.h"

#include <memory>

#include "common/char_map.h"
#include "common/dos_names.h"
#include "common/wp_prefix.h"

namespace calls {

using namespace quillkit;

namespace {

struct CalledName : NameTree::Node {
    explicit CalledName(std::string n) : name(std::move(n)) {}
    std::string name;
};

char UpperLetter(std::uint8_t c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); }

}  // namespace

std::optional<std::string> ReadCalledName(std::span<const std::uint8_t> data, std::size_t at) {
    std::string name;
    for (std::size_t p = at; p + 1 < data.size(); p += 2) {
        const MacroWord word = ReadLe16(&data[p]);
        if (word.Class() == kPlainClass) {
            if (word.word == kTildeWord) return name;
            name += UpperLetter(word.Value());
        } else if (word.Class() < 0x80 && p != at) {
            name += static_cast<char>(WpCharMap::WpToPc(word.Class(), word.Value()));
        } else {
            // A key, command or variable: the name is built at run time. An extended
            // character does not begin a name either.
            return std::nullopt;
        }
    }
    return std::nullopt;   // still open where the data ends
}

std::vector<std::string> ScanCalls(std::span<const std::uint8_t> data, CallKind kind) {
    const std::uint16_t word = CallWord(kind);
    const auto low = static_cast<std::uint8_t>(word & 0xFF);
    const auto high = static_cast<std::uint8_t>(word >> 8);
    std::vector<std::string> names;
    // A name ends at the latest at the next call word of its own alignment (a command
    // ends it), so the names read never overlap and the scan stays linear.
    for (std::size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] != low || data[i + 1] != high) continue;
        if (auto name = ReadCalledName(data, i + 2)) names.push_back(std::move(*name));
    }
    return names;
}

void CallList::Add(std::string name) {
    auto node = std::make_unique<CalledName>(std::move(name));
    Insert(node);
}

std::vector<std::string> CallList::TakeNames() {
    std::vector<std::string> names;
    TakeEach([&names](std::unique_ptr<Node> node) { names.push_back(std::move(static_cast<CalledName&>(*node).name)); });
    return names;
}

int CallList::Compare(std::string_view a, std::string_view b) const { return CompareFileNames(a, b); }

std::string_view CallList::GetKey(const Node& node) const { return static_cast<const CalledName&>(node).name; }

}  // namespace calls

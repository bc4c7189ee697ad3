#include "calls/call_scan.h"

#include <cstring>
#include <iterator>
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

namespace {

// The call words share their high byte (the command class), so the scan looks for that
// byte alone and then at the byte before it. A name ends at the latest at the next call
// word of its own alignment (a command ends it), so the names read never overlap and
// the scan stays linear.
static_assert((CallWord(CallKind::Chain) >> 8) == kCommandClass && (CallWord(CallKind::Nest) >> 8) == kCommandClass &&
              (CallWord(CallKind::ShellMacro) >> 8) == kCommandClass);

template <typename Found>
void ForEachCall(std::span<const std::uint8_t> data, unsigned kinds, Found found) {
    const std::uint8_t* bytes = data.data();
    const std::size_t size = data.size();
    for (std::size_t high = 1; high < size; ++high) {
        const void* hit = std::memchr(bytes + high, kCommandClass, size - high);
        if (hit == nullptr) return;
        high = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes);
        for (std::size_t k = 0; k < std::size(kCallKinds); ++k) {
            if (!(kinds & (1u << k)) || bytes[high - 1] != (CallWord(kCallKinds[k]) & 0xFF)) continue;
            if (auto name = ReadCalledName(data, high + 1)) found(k, std::move(*name));
            break;
        }
    }
}

}  // namespace

std::vector<std::string> ScanCalls(std::span<const std::uint8_t> data, CallKind kind) {
    std::vector<std::string> names;
    ForEachCall(data, 1u << static_cast<unsigned>(kind), [&](std::size_t, std::string name) {
        names.push_back(std::move(name));
    });
    return names;
}

std::array<std::vector<std::string>, 3> ScanAllCalls(std::span<const std::uint8_t> data) {
    std::array<std::vector<std::string>, 3> names;
    ForEachCall(data, 7u, [&](std::size_t k, std::string name) { names[k].push_back(std::move(name)); });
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

// The call scan: finds, in the bytes of a macro body, every macro that the body chains
// to, nests or starts as a shell macro. A call is a command word (chain, nest or shell
// macro) followed by the called name in plain characters up to a tilde. The scan looks
// for the command's two bytes at any offset, even or odd, so that a call is found
// whatever the alignment of the bytes before it, and never reads past the bytes it is
// given.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/macro_word.h"
#include "common/name_tree.h"

namespace calls {

enum class CallKind { Chain, Nest, ShellMacro };
inline constexpr CallKind kCallKinds[] = {CallKind::Chain, CallKind::Nest, CallKind::ShellMacro};

constexpr std::uint16_t CallWord(CallKind kind) {
    switch (kind) {
        case CallKind::Chain: return quillkit::CommandWord(quillkit::command::kChain);
        case CallKind::Nest: return quillkit::CommandWord(quillkit::command::kNest);
        case CallKind::ShellMacro: break;
    }
    return quillkit::CommandWord(quillkit::command::kShellMacro);
}

// The name that the words from `at` on spell: plain characters up to a tilde, extended
// characters taken as their PC character, letters a..z upper-cased. Nothing when the
// first word is not a plain character, when a key, command or variable comes before
// the tilde (a name built at run time), or when the data ends before the tilde.
std::optional<std::string> ReadCalledName(std::span<const std::uint8_t> data, std::size_t at);

// Every name called by one kind of call word, in the order of the words in the data,
// repeats included.
std::vector<std::string> ScanCalls(std::span<const std::uint8_t> data, CallKind kind);

// The names of every kind of call in one pass over the data: what ScanCalls gives for
// chains, nests and shell macros, in the order of kCallKinds.
std::array<std::vector<std::string>, 3> ScanAllCalls(std::span<const std::uint8_t> data);

// The names one macro calls by one kind of call, each held once however often it is
// called and whatever its letter case, walked in ascending order.
class CallList : public quillkit::NameTree {
public:
    void Add(std::string name);
    // The names in ascending order; the list is empty afterwards.
    std::vector<std::string> TakeNames();

protected:
    int Compare(std::string_view a, std::string_view b) const override;
    std::string_view GetKey(const Node& node) const override;
};

}  // namespace calls

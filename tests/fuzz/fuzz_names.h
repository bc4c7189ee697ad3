// A small name table in memory for the fuzz targets: enough names for every kind of
// brace token (keys, commands, the comment, Var, Alt and Key Macro classes).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "common/binary_file.h"
#include "common/macro_word.h"
#include "common/name_lookup.h"
#include "common/tool_frame.h"

namespace quillkit::fuzz {

class FuzzNames : public NameLookup {
public:
    FuzzNames() {
        for (auto [word, name] : std::initializer_list<std::pair<std::uint16_t, const char*>>{
                 {0xFF00, "VAR "}, {0xFE00, "ALT "}, {0xFD00, "KEY MACRO "}, {0xFC00, "INVALID"},
                 {0xFC01, "ASSIGN"}, {0xFC0B, ";"}, {0xFC3A, "~"}, {0x8008, "Home"}, {0x8010, "^P"},
                 {0x8061, "-"}, {0x8062, " "}, {0x8057, "Invalid"}}) {
            byWord_.emplace(word, name);
            std::string key = Fold(name);
            byName_.emplace(key, word);
        }
    }
    std::optional<std::string> NameOf(std::uint16_t word) const override {
        // A parameter class has one name for all its values.
        auto it = byWord_.find(IsParamKind(MacroWord(word).Kind()) ? word & 0xFF00 : word);
        if (it == byWord_.end()) return std::nullopt;
        return it->second;
    }
    std::optional<std::uint16_t> WordOf(std::string_view name) const override {
        auto it = byName_.find(Fold(name));
        if (it == byName_.end()) return std::nullopt;
        return it->second;
    }
    std::uint8_t ProductType() const override { return 1; }

private:
    static std::string Fold(std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return out;
    }
    std::map<std::uint16_t, std::string> byWord_;
    std::map<std::string, std::uint16_t> byName_;
};

// Output that goes nowhere.
class NullSink : public OutputSink {
public:
    void Write(const void*, std::size_t) override {}
};

// Runs one read of the converter over the input as an open file, writing into an output
// that goes nowhere: its warnings are kept off standard output, and one of its fatal
// messages ends the read as it ends a run.
template <typename Read>
int ReadAsConverterInput(BinaryFile file, Read read) {
    std::ostringstream warnings;
    SetStdOut(&warnings);
    NullSink sink;
    OutputBuffer out(sink);
    try {
        read(file, out);
    } catch (const FatalStop&) {
    }
    SetStdOut(nullptr);
    return 0;
}

}  // namespace quillkit::fuzz

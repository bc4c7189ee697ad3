// ShellSettings: every value of the seven parameter screens in one 2657-byte record,
// laid out byte for byte as it is stored inside the shell's own program file. The record
// lives in the program's initialised data, so each start begins with the values that
// Clone last wrote into the program file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace shell {

// A string of capacity n: a length byte (0..n) and n character bytes, of which only the
// first length count.
template <std::size_t N>
struct ShortString {
    std::uint8_t length;
    char chars[N];

    static constexpr std::size_t kCapacity = N;
    std::string Value() const { return std::string(chars, length <= N ? length : N); }
    // Text longer than the capacity is cut.
    constexpr void Assign(std::string_view text) {
        std::size_t n = text.size() < N ? text.size() : N;
        for (std::size_t i = 0; i < n; ++i) chars[i] = text[i];
        length = static_cast<std::uint8_t>(n);
    }
};

template <std::size_t N>
constexpr ShortString<N> MakeShort(std::string_view text) {
    ShortString<N> s{};
    s.Assign(text);
    return s;
}

using FileName = ShortString<79>;
using Value100 = ShortString<100>;

// Choices are indexes into the screens' lists of names; flags are 0 (No) or 1 (Yes).
struct ShellSettings {
    ShortString<8> cloneMarker;        // "CLONE IT", found by Clone in the program file
    std::uint8_t unused9;
    FileName quellimInputFile;
    Value100 quellimVar[10];
    std::uint8_t tarvessaInputType;    // 0 Macro, 1 Ascii, 2 WP5
    std::uint8_t tarvessaOutputType;
    std::uint8_t tarvessaMrsChoice;    // 0 MRS, 1 MRQ
    FileName tarvessaInputFile;
    FileName tarvessaOutputFile;
    FileName tarvessaMrsFile;
    std::uint8_t tarvessaMacroSpace;
    std::uint8_t tarvessaLowAscii;
    std::uint8_t tarvessaDump;
    FileName tarvessaDumpOutput;
    FileName dunmorexInputFile;
    FileName dunmorexShellMacDir;
    FileName dunmorexOutputTo;
    FileName sporraldInputFile;
    FileName sporraldOutputFile;
    FileName sporraldKeepFile;
    std::uint8_t sporraldCrushVars;
    std::uint8_t sporraldCrushLabs;
    FileName sporraldChangesFile;
    FileName frelnickInputFile;
    std::uint8_t frelnickTarget;       // 0..11, "WP50" .. "LP11"
    std::uint8_t unused2069;
    Value100 glimmarTextToFind;
    FileName glimmarFileSpec;
    FileName glimmarOutputFile;
    std::uint8_t glimmarCaseSensitive;
    std::uint8_t glimmarFull;
    std::uint8_t glimmarMrsChoice;
    FileName glimmarMrsFile;
    FileName pellocInputFile;
    FileName pellocOutputFile;
    std::uint8_t pellocMrsChoice;
    FileName pellocMrsFile;
    std::uint8_t pellocMacroSpace;
    std::uint8_t pellocLowAscii;
};

inline constexpr std::size_t kSettingsSize = 2657;
inline constexpr std::size_t kCloneMarkerSize = 9;
static_assert(sizeof(ShellSettings) == kSettingsSize, "the stored record is 2657 bytes");
static_assert(alignof(ShellSettings) == 1, "the record has no padding");

// The values of a shipped program.
constexpr ShellSettings InitialSettings() {
    ShellSettings s{};
    s.cloneMarker = MakeShort<8>("CLONE IT");
    s.tarvessaInputType = 1;
    s.tarvessaMacroSpace = 250;
    s.tarvessaLowAscii = 1;
    s.dunmorexOutputTo = MakeShort<79>("CON");
    s.sporraldCrushVars = 1;
    s.sporraldCrushLabs = 1;
    s.sporraldChangesFile = MakeShort<79>("CON");
    s.frelnickTarget = 1;
    s.glimmarOutputFile = MakeShort<79>("CON");
    s.pellocOutputFile = MakeShort<79>("CON");
    s.pellocMacroSpace = 250;
    s.pellocLowAscii = 1;
    return s;
}

// The record the screens edit, as it stands in memory.
ShellSettings& Settings();

// The record's bytes as stored.
const std::uint8_t* RecordBytes(const ShellSettings& settings);

}  // namespace shell

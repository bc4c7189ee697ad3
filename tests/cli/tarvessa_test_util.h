// Shared by the converter's tests: running tarvessa in a temporary directory and
// reading the words of the macros it writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/wp_prefix.h"
#include "support/test_files.h"

namespace quillkit::testing {

// The shipped WordPerfect 5.1 name table, which TARVESSA.CFG names by default.
inline std::string ShippedMrs() { return std::string(QUILLKIT_BUILD_DIR) + "/data/quillkit-wp51.mrs"; }

inline ProgramResult Tarvessa(const TempDir& dir, const std::vector<std::string>& args, RunOptions options = {}) {
    options.workingDirectory = dir.Path();
    return RunProgram(ProgramFile("tarvessa"), args, options);
}

// The body words of a macro file's bytes (from bodyOffset to the end).
inline std::vector<std::uint16_t> BodyWords(const std::string& macro) {
    std::vector<std::uint16_t> words;
    if (macro.size() < 16) return words;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(macro.data());
    for (std::size_t i = ReadLe32(bytes + 4); i + 1 < macro.size(); i += 2) words.push_back(ReadLe16(bytes + i));
    return words;
}

// The text header the converter writes for a macro named M with the description Demo.
inline std::string TextHeader(const std::string& name = "M", const std::string& description = "Demo") {
    return "File           " + name + "\r\nDescription    " + description + "\r\n\r\n";
}

}  // namespace quillkit::testing

// Frelnick restamps a macro for another WordPerfect Corporation product or version:
// it rewrites three bytes of the prefix and gives the file the target product's macro
// extension. Nothing else in the file changes. A run that renames is all or nothing:
// the restamped copy takes the new name only when it is whole, and then the old name
// goes; whatever fails before, the macro is left untouched under its old name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/tool_frame.h"

namespace restamp {

struct TargetStamp {
    std::uint8_t productType;
    std::uint8_t majorVersion;
    std::uint8_t minorVersion;
    std::string extension;   // the product letters and M, upper case
};

// The stamp of a target code (its first four characters count; letters in any case),
// or nothing for a code that is not in the target table.
std::optional<TargetStamp> LookUpTarget(const std::string& target);

int Run(const quillkit::Args& args);

}  // namespace restamp

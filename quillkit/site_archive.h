// What a macro site adds to the archive's index: the path each macro is shown by, the
// name of its page, the macros that call it and the first macro with the same body.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "quillkit/archive_index.h"

namespace quillkit_cli {

inline constexpr std::size_t kNoMacro = static_cast<std::size_t>(-1);

struct SitePlan {
    ArchiveIndex index;
    std::vector<std::string> shown;                  // by record: the path the site shows
    std::vector<std::string> pages;                  // by record: its page's file name
    std::vector<std::vector<std::size_t>> callers;   // by record: who calls it, ascending
    std::vector<std::size_t> copyOf;                 // by record: the first with its body, or kNoMacro
};

// With one folder as the source the paths are shown below it; otherwise as given.
SitePlan PlanSite(ArchiveIndex index, const std::vector<std::string>& sources);

}  // namespace quillkit_cli

// quillkit site: a static web site of an archive of macros, to be opened from a
// folder or a shared drive with no server.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace quillkit_cli {

struct SiteOptions {
    std::vector<std::string> sources;
    std::string output;        // the site's folder
    std::string names;         // the name table (MRS, or MRQ when it ends in .mrq); empty: the shipped one
    unsigned jobs = 0;         // 0: one a core
    bool quiet = false;        // no progress line on a terminal, no summary
    bool hidden = false;       // also names beginning with "."
};

// Writes the site; the exit status (0 done, 1 something could not be read or written,
// 2 the name table or the output folder is not usable). The summary and the problems
// go to err, as convert writes them.
int WriteSite(const SiteOptions& options, std::ostream& err);

}  // namespace quillkit_cli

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
    std::string names;         // the name table (MRS, or MRQ when it ends in .mrq)
    unsigned jobs = 0;         // 0: one a core
    bool progress = true;      // the progress line on a terminal
};

// Writes the site; the exit status (0 done, 1 something could not be read or written,
// 2 the name table or the output folder is not usable). Problems go to err, the
// summary to out.
int WriteSite(const SiteOptions& options, std::ostream& out, std::ostream& err);

// The name table a run uses when none is named: the shipped one beside the program
// (or in the build's data folder).
std::string DefaultNameTable();

}  // namespace quillkit_cli

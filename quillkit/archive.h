// The files of an archive: the macros, texts and documents below the folders and among
// the files a user names, found with the suite's file-spec walker, folder by folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillkit_cli {

struct ArchiveEntry {
    std::string path;       // the name to open: the source as given, then the names on disk
    std::string relative;   // below the source folder, "/" between names; the bare name of a named file
    std::string root;       // the source as the user gave it
    bool named = false;     // a file named on the command line, taken whatever its name
    std::uint64_t size = 0;
    std::int64_t modified = 0;
};

// A source or a folder that could not be walked, in the system's words.
struct ArchiveProblem {
    std::string path;
    std::string reason;
};

struct ArchiveOptions {
    bool hidden = false;   // also names beginning with "."
    // Files in folders are taken by the folder listing's word that they are files, so
    // their size and time are left at 0 (for a reader that needs neither).
    bool typesFromListing = false;
    // When set, each entry taken is handed to it as soon as it is found (in the order
    // the entries would have in the list) instead of being kept in the list.
    std::function<void(ArchiveEntry&& entry)> found;
};

struct Archive {
    std::vector<ArchiveEntry> entries;   // in the order of the sources, names in byte order
    std::vector<ArchiveProblem> problems;
    std::size_t passedOver = 0;          // files in folders that the test did not take
};

// Whether a file met in a folder is one to take; named files are always taken.
using ArchiveTest = std::function<bool(const ArchiveEntry& entry)>;

// Walks every source: a file is taken as it is, a folder recursively (a folder met
// again through a link is a loop, reported once and not entered).
Archive CollectArchive(const std::vector<std::string>& sources, const ArchiveOptions& options,
                       const ArchiveTest& test);

// True when the file begins with the WordPerfect prefix's magic (0xFF "WPC").
bool HasWordPerfectMagic(const std::string& path);

}  // namespace quillkit_cli

// The files of an archive: the macros, texts and documents below the folders and among
// the files a user names, found with the suite's file-spec walker, folder by folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillkit_cli {

struct ArchiveEntry {
    std::string path;       // the name to open: the source as given, then the names on disk
    std::string relative;   // below the source folder, "/" between names; the bare name of a named file
    std::string root;       // the source as the user gave it
    std::size_t source = 0; // which source, counted from 0 in the order given
    bool named = false;     // a file named on the command line, taken whatever its name
    // Handed out while its folder was still being listed, ahead of its place: entries
    // handed after it may come before it in the order of the list. Every entry handed
    // without this mark comes after all entries that come before it in that order.
    bool early = false;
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
    // With found and typesFromListing: up to this many files of each folder are handed
    // to found as the folder's listing gives them, marked early, before the listing is
    // sorted; the rest in their places.
    std::size_t earlyPerFolder = 0;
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

// Where an entry stands in the order of the list: sources in turn, then the names below
// the source compared name by name, as a text whose byte order is that order.
std::string ArchiveOrderKey(const ArchiveEntry& entry);
// Whether a comes before b in that order: ArchiveOrderKey(a) < ArchiveOrderKey(b),
// without making the keys.
bool ComesBefore(const ArchiveEntry& a, const ArchiveEntry& b);

// What is made of the entries of a walk whose folders hand out files early, put back
// in the order of the list. The entries come to Add or Passed in the order they were
// handed out; write(item) is called in the order of the list, for what may go: an entry
// handed in its place lets go everything up to it.
template <typename Item>
class InListOrder {
public:
    explicit InListOrder(std::function<void(Item&)> write) : write_(std::move(write)) {}

    void Add(const ArchiveEntry& entry, Item&& item) {
        std::string key = ArchiveOrderKey(entry);
        if (!entry.early) goesThrough_ = key;
        waiting_.emplace(std::move(key), std::move(item));
    }
    // An entry that gave nothing to write.
    void Passed(const ArchiveEntry& entry) {
        if (!entry.early) goesThrough_ = ArchiveOrderKey(entry);
    }
    void WriteWhatMayGo() {
        if (goesThrough_) Write(waiting_.upper_bound(*goesThrough_));
    }
    // Once every entry has come.
    void WriteAll() { Write(waiting_.end()); }

private:
    void Write(typename std::multimap<std::string, Item>::iterator end) {
        for (auto it = waiting_.begin(); it != end; ++it) write_(it->second);
        waiting_.erase(waiting_.begin(), end);
    }

    std::function<void(Item&)> write_;
    std::multimap<std::string, Item> waiting_;
    std::optional<std::string> goesThrough_;
};

// True when the file begins with the WordPerfect prefix's magic (0xFF "WPC").
bool HasWordPerfectMagic(const std::string& path);

}  // namespace quillkit_cli

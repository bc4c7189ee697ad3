/*
 * Turns the sources a user names into entries, each with the path to open and its name below the
 * source. One collector serves the whole run: it looks at a source, goes down through folders
 * depth first, puts files met there to the test, and passes what is taken either to the caller's
 * callback or to the list. A source or folder that fails becomes a problem, and the walk goes on.
 * The key and the comparison further down express one order in two forms and must be changed
 * together.
 */
#include "quillkit/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "common/file_walk.h"

namespace quillkit_cli {

namespace {

using quillkit::FileMatch;

std::string Join(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// A name below the source: "/" between the folders' names.
std::string Below(const std::string& relative, const std::string& name) {
    return relative.empty() ? name : relative + "/" + name;
}

// Holds its options, test and archive by reference, so all three must outlive it.
class Collector {
public:
    Collector(const ArchiveOptions& options, const ArchiveTest& test, Archive& archive)
        : options_(options), test_(test), archive_(archive) {}

    // The number is stored first because Take stamps it on whatever is found below this source. A
    // file named here goes straight to Take, so the test can't refuse it.
    void Source(const std::string& source, std::size_t index) {
        source_ = index;
        struct stat st;
        if (stat(source.c_str(), &st) != 0) {
            archive_.problems.push_back({source, std::strerror(errno)});
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            Folder(source, "", source, st);
        } else if (S_ISREG(st.st_mode)) {
            ArchiveEntry entry;
            entry.path = source;
            std::size_t slash = source.find_last_of('/');
            entry.relative = slash == std::string::npos ? source : source.substr(slash + 1);
            entry.root = source;
            entry.named = true;
            entry.size = static_cast<std::uint64_t>(st.st_size);
            entry.modified = static_cast<std::int64_t>(st.st_mtime);
            Take(std::move(entry));
        } else {
            archive_.problems.push_back({source, "not a regular file or a folder"});
        }
    }

private:
    void Folder(const std::string& path, const std::string& relative, const std::string& root,
                const struct stat& st) {
        // Device and inode identify a folder whatever path led to it. The set is kept from one
        // source to the next, so a folder given twice, or given along with its parent, is entered
        // once and reported the second time.
        if (!seen_.insert({st.st_dev, st.st_ino}).second) {
            archive_.problems.push_back({path, "a folder met again through a link (a loop): not entered"});
            return;
        }
        std::uint8_t mask = quillkit::kAttrDirectory | quillkit::kAttrArchive | quillkit::kAttrReadOnly;
        if (options_.hidden) mask |= quillkit::kAttrHidden;
        std::vector<FileMatch> matches;
        quillkit::WalkOptions walk;
        walk.typesFromListing = options_.typesFromListing;
        if (options_.found && options_.earlyPerFolder > 0) {
            walk.earlyLimit = options_.earlyPerFolder;
            walk.early = [&](const std::string& name) {
                FileEntry(path, relative, root, name, true);
                return true;
            };
        }
        // The folder's own name is given as it is on disk, so the walker's case-blind
        // lookup of its directory part finds exactly this folder.
        std::uint8_t result = quillkit::WalkFiles(Join(path, "*"), mask,
                                                  [&](const FileMatch& match, const std::string&) {
                                                      // Matches are only gathered here; subfolders are
                                                      // entered after this walk has returned. Early ones
                                                      // were already handed out by the callback above, and
                                                      // keeping them would deliver them twice.
                                                      if (!match.early) matches.push_back(match);
                                                  },
                                                  walk);
        // Running out of files is a normal end. On other failures the matches gathered so far are
        // dropped, though files handed out early stay handed out.
        if (result != 0 && result != quillkit::kWalkNoMoreFiles) {
            archive_.problems.push_back(
                {path, result == quillkit::kWalkAccessDenied ? std::strerror(EACCES) : std::strerror(ENOENT)});
            return;
        }
        if (!options_.found) {
            std::vector<ArchiveEntry>& entries = archive_.entries;
            // Room at least doubles, so that many small folders don't each force a reallocation:
            // with 90 entries, capacity 100 and 20 matches, it reserves 200 rather than 110.
            if (entries.capacity() - entries.size() < matches.size())
                entries.reserve(std::max(entries.size() + matches.size(), 2 * entries.capacity()));
        }
        for (const FileMatch& match : matches) {
            std::string childPath = Join(path, match.name);
            std::string childRelative = Below(relative, match.name);
            if (match.attributes & quillkit::kAttrDirectory) {
                struct stat child;
                // stat follows links, so a linked folder is checked under its target's identity,
                // which is what the loop check needs.
                if (stat(childPath.c_str(), &child) != 0) {
                    archive_.problems.push_back({childPath, std::strerror(errno)});
                    continue;
                }
                Folder(childPath, childRelative, root, child);
                continue;
            }
            FileEntry(std::move(childPath), std::move(childRelative), root, match);
        }
    }

    // A file met in a folder, taken when the test takes it.
    void FileEntry(std::string&& path, std::string&& relative, const std::string& root, const FileMatch& match,
                   bool early = false) {
        ArchiveEntry entry;
        entry.path = std::move(path);
        entry.relative = std::move(relative);
        entry.root = root;
        entry.size = match.size;
        entry.modified = match.modified;
        entry.early = early;
        // An empty test takes everything. The entry's source is still 0 at this point, since Take
        // sets it, so a test can't rely on it.
        if (test_ && !test_(entry)) {
            ++archive_.passedOver;
            return;
        }
        Take(std::move(entry));
    }
    // The same for a name the folder's listing has just given.
    void FileEntry(const std::string& folder, const std::string& relative, const std::string& root,
                   const std::string& name, bool early) {
        FileEntry(Join(folder, name), Below(relative, name), root, FileMatch{}, early);
    }

    // With a callback set, the archive's entries stay empty; problems and the passed-over count
    // are still filled in.
    void Take(ArchiveEntry&& entry) {
        entry.source = source_;
        if (options_.found) {
            options_.found(std::move(entry));
        } else {
            archive_.entries.push_back(std::move(entry));
        }
    }

    const ArchiveOptions& options_;
    const ArchiveTest& test_;
    Archive& archive_;
    std::set<std::pair<dev_t, ino_t>> seen_;
    std::size_t source_ = 0;
};

}  // namespace

Archive CollectArchive(const std::vector<std::string>& sources, const ArchiveOptions& options,
                       const ArchiveTest& test) {
    Archive archive;
    Collector collector(options, test, archive);
    for (std::size_t i = 0; i < sources.size(); ++i) collector.Source(sources[i], i);
    return archive;
}

std::string ArchiveOrderKey(const ArchiveEntry& entry) {
    // The source's number first, most significant byte first; "/" as the byte 0, below
    // every byte a name can hold, so that a folder's names come before a longer name.
    std::string key(sizeof(std::uint64_t), '\0');
    // Source 258 ends in the bytes 1, 2 after six zeros, so comparing bytes compares the numbers.
    for (std::size_t k = 0; k < key.size(); ++k)
        key[k] = static_cast<char>((static_cast<std::uint64_t>(entry.source) >> (8 * (key.size() - 1 - k))) & 0xFF);
    // "a/b" sorts before "a.b" because its second byte becomes 0; left as "/" (0x2F) it would come
    // after "." (0x2E). A named file's key is the source number alone.
    if (!entry.named)
        for (const char c : entry.relative) key += c == '/' ? '\0' : c;
    return key;
}

bool ComesBefore(const ArchiveEntry& a, const ArchiveEntry& b) {
    if (a.source != b.source) return a.source < b.source;
    const std::string_view x = a.named ? std::string_view() : std::string_view(a.relative);
    const std::string_view y = b.named ? std::string_view() : std::string_view(b.relative);
    // Bytes are compared unsigned, as std::string compares them; a signed char would put bytes
    // from 0x80 up before ASCII and disagree with the key.
    auto byte = [](char c) { return c == '/' ? 0 : static_cast<unsigned char>(c); };
    const std::size_t common = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < common; ++i)
        if (x[i] != y[i]) return byte(x[i]) < byte(y[i]);
    // When one name is the beginning of the other, the shorter comes first. Equal names give
    // false, as a sort's comparison must.
    return x.size() < y.size();
}

bool HasWordPerfectMagic(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    unsigned char magic[4];
    ssize_t got = read(fd, magic, sizeof magic);
    close(fd);
    // The length is checked first, so bytes that a short read left unset are not looked at.
    return got == 4 && magic[0] == 0xFF && magic[1] == 'W' && magic[2] == 'P' && magic[3] == 'C';
}

}  // namespace quillkit_cli

#include "common/file_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "common/dos_names.h"

namespace quillkit {

namespace {

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// "*" and "?" over the whole name, letters compared without case. The star is
// backtracked one character at a time from the last star seen, which is enough for
// patterns without character classes.
bool MatchesGlob(const std::string& pattern, const std::string& name) {
    std::size_t p = 0, n = 0;
    std::size_t starAt = std::string::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::uint8_t DirectoryError(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ELOOP:
        case ENAMETOOLONG:
            return kWalkPathNotFound;
        default:
            return kWalkAccessDenied;
    }
}

bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

enum class EntryCheck { kMatch, kPassOver, kDenied };

// Fills an entry's match record from what it is; entries that the mask leaves out are
// passed over.
EntryCheck TakeEntry(std::string name, bool directory, bool readOnly, std::uint8_t mask, FileMatch& match) {
    std::uint8_t attributes = directory ? kAttrDirectory : kAttrArchive;
    if (name[0] == '.') attributes |= kAttrHidden;
    if (readOnly) attributes |= kAttrReadOnly;
    if ((attributes & kAttrDirectory) && !(mask & kAttrDirectory)) return EntryCheck::kPassOver;
    if ((attributes & kAttrHidden) && !(mask & kAttrHidden)) return EntryCheck::kPassOver;
    match.name = std::move(name);
    match.attributes = attributes;
    return EntryCheck::kMatch;
}

// Looks at one entry (links followed) and fills its match record; entries of other
// kinds than regular files and directories, and those the mask leaves out, are
// passed over. The entry is looked at relative to its open directory when there is one.
EntryCheck CheckEntry(int directoryFd, const std::string& path, const std::string& name, std::uint8_t mask,
                      FileMatch& match) {
    struct stat st;
    int looked = directoryFd >= 0 ? fstatat(directoryFd, name.c_str(), &st, 0) : stat(path.c_str(), &st);
    if (looked != 0) return errno == EACCES ? EntryCheck::kDenied : EntryCheck::kPassOver;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return EntryCheck::kPassOver;
    const EntryCheck check = TakeEntry(name, S_ISDIR(st.st_mode), (st.st_mode & S_IWUSR) == 0, mask, match);
    if (check != EntryCheck::kMatch) return check;
    match.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    match.modified = static_cast<std::int64_t>(st.st_mtime);
    return EntryCheck::kMatch;
}

// An open directory, closed when it goes.
struct OpenDirectory {
    DIR* dir = nullptr;
    ~OpenDirectory() {
        if (dir) closedir(dir);
    }
    int Fd() const { return dir ? dirfd(dir) : -1; }
};

// A name in a directory, with its type as the listing gives it (DT_UNKNOWN when it
// gives none).
struct Listed {
    std::string name;
    unsigned char type = DT_UNKNOWN;
    bool early = false;
    bool operator<(const Listed& other) const { return name < other.name; }
};

// Sorts names in byte order: by their first eight bytes as one number, the rest of the
// name only among names that begin alike (fewer comparisons of whole names, and the
// names are moved once).
void SortByName(std::vector<Listed>& names) {
    struct Key {
        std::uint64_t head;
        std::uint32_t at;
    };
    std::vector<Key> keys(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::uint64_t head = 0;
        const std::string& name = names[i].name;
        for (std::size_t k = 0; k < 8; ++k)
            head = head << 8 | (k < name.size() ? static_cast<unsigned char>(name[k]) : 0u);
        keys[i] = {head, static_cast<std::uint32_t>(i)};
    }
    // Names that share their first eight bytes (a shorter one padded with zero bytes,
    // which no name holds) are told apart whole.
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.head != b.head) return a.head < b.head;
        return names[a.at].name < names[b.at].name;
    });
    std::vector<Listed> sorted;
    sorted.reserve(names.size());
    for (const Key& key : keys) sorted.push_back(std::move(names[key.at]));
    names.swap(sorted);
}

// The early hook of a walk over one directory: it takes regular files as the listing
// gives them, once the directory is known to be searchable.
class EarlyTaker {
public:
    EarlyTaker(const WalkOptions& options, std::uint8_t mask)
        : options_(options), mask_(mask), left_(options.early && options.typesFromListing ? options.earlyLimit : 0) {}
    // Whether the hook took the name.
    bool Offer(int directoryFd, const std::string& name, unsigned char type) {
        if (left_ == 0 || type != DT_REG) return false;
        FileMatch match;
        if (TakeEntry(name, false, false, mask_, match) != EntryCheck::kMatch) return false;
        if (!searchable_) {
            // A directory that may be read but not searched is refused whole, hook or not.
            struct stat st;
            if (fstatat(directoryFd, name.c_str(), &st, 0) != 0) {
                left_ = 0;
                return false;
            }
            searchable_ = true;
        }
        --left_;
        return options_.early(name);
    }

private:
    const WalkOptions& options_;
    const std::uint8_t mask_;
    std::size_t left_;
    bool searchable_ = false;
};

// The names in a directory (without "." and "..") that the test accepts, in byte order.
std::uint8_t ListDirectory(OpenDirectory& open, const std::string& directory,
                           const std::function<bool(const std::string&)>& accept, std::vector<Listed>& names,
                           EarlyTaker* early = nullptr) {
    open.dir = opendir(directory.c_str());
    if (!open.dir) return DirectoryError(errno);
    while (dirent* entry = readdir(open.dir)) {
        std::string name = entry->d_name;
        if (IsDotEntry(name) || !accept(name)) continue;
        const bool taken = early && early->Offer(open.Fd(), name, entry->d_type);
        names.push_back({std::move(name), entry->d_type, taken});
    }
    SortByName(names);
    return 0;
}

}  // namespace

bool HasWildcards(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

bool MatchesWildcard(const std::string& pattern, const std::string& name) {
    if (MatchesGlob(pattern, name)) return true;
    // "NAME.*" also takes the name without an extension.
    return pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
           name.find('.') == std::string::npos &&
           MatchesGlob(pattern.substr(0, pattern.size() - 2), name);
}

std::uint8_t WalkFiles(const std::string& specification, std::uint8_t attributeMask,
                       const WalkProcedure& procedure, const WalkOptions& options) {
    const std::string directoryPart = DirectoryPart(specification);
    const std::string pattern = BaseName(specification);

    std::string directory = directoryPart.empty() ? std::string("./") : ResolveName(directoryPart);
    if (directory.back() != '/') directory += '/';
    struct stat st;
    if (stat(directory.c_str(), &st) != 0) return DirectoryError(errno);
    if (!S_ISDIR(st.st_mode)) return kWalkPathNotFound;

    const bool wildcards = HasWildcards(pattern);
    OpenDirectory open;
    std::vector<Listed> names;
    if (!wildcards) {
        if (pattern.empty() || IsDotEntry(pattern)) return kWalkFileNotFound;
        // The exact name wins; else the first name equal without case, in byte order.
        if (lstat((directory + pattern).c_str(), &st) == 0) {
            names.push_back({pattern, DT_UNKNOWN});
        } else {
            std::uint8_t error = ListDirectory(
                open, directory, [&](const std::string& name) { return SameNameIgnoringCase(name, pattern); },
                names);
            if (error != 0) return error;
            if (names.size() > 1) names.resize(1);
        }
    } else {
        EarlyTaker early(options, attributeMask);
        std::uint8_t error = ListDirectory(
            open, directory, [&](const std::string& name) { return MatchesWildcard(pattern, name); }, names,
            &early);
        if (error != 0) return error;
    }

    std::vector<FileMatch> matches;
    matches.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i].name;
        const unsigned char type = names[i].type;
        FileMatch match;
        if (names[i].early) {
            // Taken already: a regular file the mask takes, searchable directory.
            TakeEntry(std::move(names[i].name), false, false, attributeMask, match);
            match.early = true;
            matches.push_back(std::move(match));
            continue;
        }
        const bool typed = options.typesFromListing && i > 0 && open.Fd() >= 0 && (type == DT_REG || type == DT_DIR);
        const EntryCheck check = typed ? TakeEntry(std::move(names[i].name), type == DT_DIR, false, attributeMask, match)
                                       : CheckEntry(open.Fd(), directory + name, name, attributeMask, match);
        switch (check) {
            case EntryCheck::kMatch:
                matches.push_back(std::move(match));
                break;
            case EntryCheck::kDenied:
                return kWalkAccessDenied;
            case EntryCheck::kPassOver:
                break;
        }
    }
    if (matches.empty()) return wildcards ? kWalkNoMoreFiles : kWalkFileNotFound;
    for (const FileMatch& match : matches) procedure(match, directoryPart);
    return 0;
}

}  // namespace quillkit

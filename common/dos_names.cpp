/*
 * Finds files whose names were written in DOS style, with backslashes and in any letter case, on a
 * file system that tells case apart. ResolveName is the centre: it takes a name part by part and
 * replaces a part that is not there by the directory entry that matches it without regard to ASCII
 * case. FindExisting, and through it FileExists, DirectoryExists and SameFile, try the exact name
 * first and fall back on that search. While a FolderListingScope is alive, the searches of its
 * thread use the listings it keeps instead of reading directories again.
 */
#include "common/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "common/tool_frame.h"

namespace quillkit {

namespace {

// Bytes from 128 up are left alone, so the multi-byte characters of a UTF-8 name are not damaged.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Empty parts are dropped, so "/a//b/" gives a and b; ResolveName and FullName put the leading
// slash back themselves.
std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

bool EntryExists(const std::string& path) {
    struct stat st;
    // lstat does not follow a symbolic link, so a link whose target is gone still counts as an
    // entry; FileExists then asks stat and says no.
    return lstat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

thread_local FolderListingScope* tListings = nullptr;

// Finds a directory entry equal to name without regard to ASCII case.
std::optional<std::string> MatchInDirectory(const std::string& dir, const std::string& name) {
    if (tListings != nullptr) {
        const std::map<std::string, std::string>& names = tListings->Folder(dir);
        auto match = names.find(UpperAsciiText(name));
        if (match == names.end()) return std::nullopt;
        return match->second;
    }
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::nullopt;
    std::vector<std::string> matches;
    while (dirent* e = readdir(d)) {
        std::string entry = e->d_name;
        if (SameNameIgnoringCase(entry, name)) matches.push_back(entry);
    }
    closedir(d);
    if (matches.empty()) return std::nullopt;
    // readdir gives entries in no set order, so the smallest in byte order is taken: README before
    // Readme before readme. Folder keeps the same one, and the two must agree.
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

}  // namespace

FolderListingScope::FolderListingScope() {
    // A scope begun inside another on the same thread leaves the pointer alone and stays inactive,
    // so its end does not switch off the outer one's listings.
    if (tListings == nullptr) {
        tListings = this;
        active_ = true;
    }
}

FolderListingScope::~FolderListingScope() {
    if (active_) tListings = nullptr;
}

const std::map<std::string, std::string>& FolderListingScope::Folder(const std::string& dir) {
    auto found = folders_.find(dir);
    if (found != folders_.end()) return found->second;
    // The empty entry is made before the directory is read, so a directory that cannot be opened
    // is remembered as having no names. A listing is not refreshed: entries made later are not in
    // it.
    std::map<std::string, std::string>& names = folders_[dir];
    if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string entry = e->d_name;
            auto [it, added] = names.try_emplace(UpperAsciiText(entry), entry);
            if (!added && entry < it->second) it->second = std::move(entry);
        }
        closedir(d);
    }
    return names;
}

std::string NativeSeparators(std::string name) {
    ReplaceAll(name, '\\', '/');
    return name;
}

bool IsDeviceName(const std::string& name) { return name.compare(0, 5, "/dev/") == 0; }

std::string UpperFileName(std::string name) {
    if (IsDeviceName(name)) return name;
    std::size_t last = name.size();
    while (last > 0 && !IsSeparator(name[last - 1])) --last;
    for (std::size_t i = last; i < name.size(); ++i) name[i] = UpperAscii(name[i]);
    return name;
}

std::string UpperAsciiText(std::string text) {
    for (char& c : text) c = UpperAscii(c);
    return text;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

int CompareFileNames(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Compared as unsigned bytes, so that those from 128 up sort after ASCII even where char
        // is signed.
        const auto ca = static_cast<unsigned char>(UpperAscii(a[i]));
        const auto cb = static_cast<unsigned char>(UpperAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

namespace {
std::string::size_type ExtensionPeriod(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos) return std::string::npos;
    // A period in a directory part does not count: "v1.2/readme" has no extension. In "name." it
    // does, so HasExtension is true while ExtensionOf gives an empty string.
    for (auto i = dot + 1; i < name.size(); ++i)
        if (IsSeparator(name[i])) return std::string::npos;
    return dot;
}
}  // namespace

bool HasExtension(const std::string& name) { return ExtensionPeriod(name) != std::string::npos; }

std::string ExtensionOf(const std::string& name) {
    auto dot = ExtensionPeriod(name);
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string ReplaceExtension(const std::string& name, const std::string& extension) {
    auto dot = ExtensionPeriod(name);
    if (dot == std::string::npos) return name + "." + extension;
    return name.substr(0, dot + 1) + extension;
}

std::string AddDefaultExtension(const std::string& name, const std::string& extension) {
    if (name.empty() || HasExtension(name) || IsDeviceName(name)) return name;
    return name + "." + extension;
}

std::string DirectoryPart(const std::string& name) {
    // The separator stays with the directory part, so that DirectoryPart and BaseName joined give
    // the name again.
    for (auto i = name.size(); i > 0; --i)
        if (IsSeparator(name[i - 1])) return name.substr(0, i);
    return std::string();
}

std::string BaseName(const std::string& name) { return name.substr(DirectoryPart(name).size()); }

std::string ResolveName(const std::string& name) {
    std::string native = NativeSeparators(name);
    if (native.empty() || EntryExists(native) || IsDeviceName(native)) return native;
    bool absolute = native[0] == '/';
    std::string current = absolute ? "/" : "";
    bool matching = true;
    for (const std::string& part : Components(native)) {
        std::string next = Join(current, part);
        if (matching && part != "." && part != ".." && !EntryExists(next)) {
            if (auto match = MatchInDirectory(current, part)) {
                next = Join(current, *match);
            } else {
                // From the first part that nothing matches, the rest is taken as written, so a
                // name for a new file keeps its own case: with docs on the disk, "DOCS\NEW\A.TXT"
                // becomes "docs/NEW/A.TXT".
                matching = false;
            }
        }
        current = next;
    }
    if (!native.empty() && native.back() == '/' && current.back() != '/') current += '/';
    return current;
}

std::optional<std::string> FindExisting(const std::string& name) {
    // The system reads a name only up to a NUL byte, so a name holding one (a macro can
    // spell it) would find another file.
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    // The exact name is the common case: one look at the disk.
    std::string native = NativeSeparators(name);
    if (EntryExists(native)) return native;
    std::string path = ResolveName(native);
    // ResolveName returns a path even when nothing was found, so the result is looked up once
    // more.
    if (!EntryExists(path)) return std::nullopt;
    return path;
}

bool FileExists(const std::string& name) {
    auto path = FindExisting(name);
    struct stat st;
    return path && stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& name) {
    auto path = FindExisting(name);
    struct stat st;
    return path && stat(path->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FullName(const std::string& name) {
    std::string native = NativeSeparators(name);
    std::string start;
    if (native.empty() || native[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd)) start = cwd;
    }
    std::vector<std::string> out;
    for (const std::string& part : Components(start + "/" + native)) {
        if (part == ".") continue;
        // Worked out on the text without looking at the disk, so names that do not exist can be
        // given too: from /work/a, "..\b\.\c" gives /work/b/c. At the root ".." does nothing.
        if (part == "..") {
            if (!out.empty()) out.pop_back();
            continue;
        }
        out.push_back(part);
    }
    std::string full;
    for (const std::string& part : out) full += "/" + part;
    return full.empty() ? "/" : full;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    // Both names as written, the common case: one look at each.
    if (a.find('\0') == std::string::npos && b.find('\0') == std::string::npos &&
        stat(NativeSeparators(a).c_str(), &sa) == 0 && stat(NativeSeparators(b).c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    auto pa = FindExisting(a);
    auto pb = FindExisting(b);
    if (pa && pb && stat(pa->c_str(), &sa) == 0 && stat(pb->c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // At least one of the two could not be looked up, so their full names are compared: "NEW.TXT"
    // and "./new.txt" count as the same file.
    return SameNameIgnoringCase(FullName(a), FullName(b));
}

std::string ProgramPath() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink does not end the text with a NUL, so its length is taken from n.
    if (n > 0) return std::string(buffer, static_cast<std::size_t>(n));
    const std::string& invoked = InvokedName();
    if (invoked.empty()) return std::string();
    char resolved[PATH_MAX];
    if (realpath(invoked.c_str(), resolved)) return resolved;
    return FullName(invoked);
}

std::string ProgramDirectory() {
    std::string path = ProgramPath();
    std::string dir = DirectoryPart(path);
    // The result ends in a separator either way, so a file name can be put right after it.
    return dir.empty() ? std::string("./") : dir;
}

}  // namespace quillkit

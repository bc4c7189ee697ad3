// File names as the tools meet them: "/" and "\" both separate directories, existing
// files are found whatever the letter case of their names, extensions follow the
// rule "text after the last period when no separator follows it".
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quillkit {

inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// "\" becomes "/": names from users, configuration files and macro bodies may be
// written with DOS separators.
std::string NativeSeparators(std::string name);

// A name under /dev/ (/dev/null, /dev/full, /dev/stdout, /dev/fd/3): the system's own
// names for devices and open files. Every tool uses such a name as given: no default
// extension is added, nothing is upper-cased, and it is not looked for in other case.
bool IsDeviceName(const std::string& name);

// The upper-cased form of a file name that messages and reports show: a..z folded to
// A..Z in its last component only, so the directories read as the user typed them
// ("/tmp/w/r3.wpm" gives "/tmp/w/R3.WPM"). File names are bytes, not code page 437
// text: nothing but ASCII letters changes. Every tool that shows a name upper-cased
// uses this one function.
std::string UpperFileName(std::string name);
// Folds a..z to A..Z in the whole text (codes and keywords, not file names).
std::string UpperAsciiText(std::string text);

// The extension: the text after the last period, when no separator follows that
// period. HasExtension is true when such a period exists (the text after it may be empty).
bool HasExtension(const std::string& name);
std::string ExtensionOf(const std::string& name);
// Replaces the extension, or appends "." and the extension when there is none.
std::string ReplaceExtension(const std::string& name, const std::string& extension);
// Adds "." and the extension when the last component holds no period; "" stays "".
std::string AddDefaultExtension(const std::string& name, const std::string& extension);

// The directory part of a name as written ("" for a bare name), ending in its separator.
std::string DirectoryPart(const std::string& name);
// The last component of a name.
std::string BaseName(const std::string& name);

// The path to use for a name: the exact name when it exists; otherwise every component
// matched against its directory without regard to ASCII case (an exact match wins, else
// the first match in byte order); components that match nothing are kept as written.
std::string ResolveName(const std::string& name);
// The resolved path of an existing entry of any kind, or nothing.
std::optional<std::string> FindExisting(const std::string& name);

// While one of these lives, the folders that ResolveName and FindExisting read on its
// thread to match a name in other case are read once and kept: a run that looks up
// many names in a few folders (the calls of a whole archive, most of them missing)
// reads each folder once instead of once a name. Entries made or removed in a folder
// after it was read are not seen, so hold one only while the run writes nothing there.
// Scopes do not nest: an inner one is not kept.
class FolderListingScope {
public:
    FolderListingScope();
    ~FolderListingScope();
    FolderListingScope(const FolderListingScope&) = delete;
    FolderListingScope& operator=(const FolderListingScope&) = delete;

    // A folder's entries by their upper-cased names, each name with the entry that
    // matches it (the first in byte order); read the first time it is asked for.
    const std::map<std::string, std::string>& Folder(const std::string& dir);

private:
    std::map<std::string, std::map<std::string, std::string>> folders_;
    bool active_ = false;
};

// True when the name resolves to a regular file (never a directory, FIFO or device).
bool FileExists(const std::string& name);
bool DirectoryExists(const std::string& name);

// The absolute path with "." and ".." removed and "/" separators; not upper-cased.
std::string FullName(const std::string& name);
// The same device and inode when both exist, else FullName compared without case.
bool SameFile(const std::string& a, const std::string& b);

// The directory holding the running program, ending in "/".
std::string ProgramDirectory();
// The resolved path of the running program.
std::string ProgramPath();

// ASCII case-insensitive comparison of file names.
bool SameNameIgnoringCase(const std::string& a, const std::string& b);
// The order of file names without regard to ASCII case, bytes compared unsigned:
// negative when a sorts first, 0 when the names are the same but for case.
int CompareFileNames(std::string_view a, std::string_view b);

}  // namespace quillkit

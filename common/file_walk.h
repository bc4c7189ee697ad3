// The file-spec walker: visits every directory entry that matches a specification
// whose last component may hold the wildcards "*" and "?", as the DOS find-first and
// find-next services did. The matching rules of the whole suite live here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quillkit {

constexpr std::uint8_t kAttrReadOnly = 0x01, kAttrHidden = 0x02, kAttrSystem = 0x04,
                       kAttrDirectory = 0x10, kAttrArchive = 0x20;

// The DOS error codes a walk answers with.
constexpr std::uint8_t kWalkFileNotFound = 2, kWalkPathNotFound = 3, kWalkAccessDenied = 5,
                       kWalkNoMoreFiles = 18;

struct FileMatch {
    std::string name;          // the entry's name as it is on disk
    std::uint64_t size = 0;
    std::int64_t modified = 0; // seconds since the epoch
    std::uint8_t attributes = 0;
    bool early = false;        // already taken by the walk's early hook, while the directory was listed
};

// Called once per match, in byte order of the names, with the directory part of the
// specification as written (ending in its separator, empty for a bare name).
using WalkProcedure = std::function<void(const FileMatch& match, const std::string& directoryPart)>;

// How much a walk looks at each entry.
struct WalkOptions {
    // An entry that the directory listing itself says is a regular file or a directory
    // is taken as such without being looked at: its size, time and read-only attribute
    // are then left at nothing. Links and entries of unknown type are looked at as
    // always, and so is the first entry of a directory, so that a directory that may be
    // read but not searched is refused as before.
    bool typesFromListing = false;
    // With typesFromListing: called while the directory is still being read, in the
    // order the listing gives, for each name that the listing says is a regular file
    // and that the pattern and the mask take, up to earlyLimit names a directory.
    // When it answers true the match is still given to the procedure in its place,
    // marked early. The hook is not called for a directory that may be read but not
    // searched (the walk refuses it), nor for a plain name.
    std::function<bool(const std::string& name)> early;
    std::size_t earlyLimit = 0;
};

// 0, or the DOS error code: 18 no match for a wildcard pattern, 2 a plain name that does
// not exist, 3 the directory does not exist, 5 no permission.
//
// The directory part may use "/" or "\" and is found whatever its letter case. Only
// regular files and directories are entries: FIFOs, devices, sockets and dangling links
// are never visited, and "." and ".." never either. A name beginning with "." is hidden
// and visited only when the mask holds kAttrHidden; a directory only with kAttrDirectory.
// Every match is collected and checked before the procedure is first called, so an
// error result always means that the procedure was never called.
std::uint8_t WalkFiles(const std::string& specification, std::uint8_t attributeMask,
                       const WalkProcedure& procedure, const WalkOptions& options = {});

// True when the name holds "*" or "?".
bool HasWildcards(const std::string& name);

// Whether a directory entry's name matches one component of a specification, without
// regard to ASCII letter case. "?" stands for exactly one character and "*" for any run
// of characters, periods included; a pattern ending in ".*" also matches a name without
// that period, so "*.*" matches every name and "LETTER.*" matches "LETTER".
bool MatchesWildcard(const std::string& pattern, const std::string& name);

}  // namespace quillkit

// The call tree listing: a macro's header line, then for each kind of call a section
// with the called macros, each listed the same way below it. Every macro file is
// searched once per run; a later call of it says "already searched".
//
// The tree is walked with a stack of pending steps instead of recursion, so that a
// chain of any depth fits; one body buffer serves every level, since a macro is fully
// scanned and closed before the macros it calls are visited.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "calls/call_scan.h"
#include "common/dos_names.h"

namespace calls {

// Only this much of a body is searched for calls; the usage text says so.
inline constexpr std::size_t kBodyBufferSize = 65518;
// Indentation grows two blanks a level up to this width, so that a deep chain keeps
// the listing's size in proportion to its length.
inline constexpr std::size_t kMaxIndent = 60;

// Where the called names of one file spec are looked for.
struct CallPlaces {
    std::string directory;       // of the file spec: chains and nests
    std::string callExtension;   // of the file spec: chains and nests without one
    std::string shellDirectory;  // shell macros
};

// The path a called name stands for: the kind's default extension added when the name
// has none; a name with a directory ("/" or "\") taken from the current directory, any
// other in the kind's directory.
std::string ResolveCall(const std::string& name, CallKind kind, const CallPlaces& places);

// The full paths searched in this run, told apart without regard to ASCII case.
// A balanced set: macros are often visited in the order of their names, which would
// turn a tree kept in insertion order into a list as long as the run.
class SearchedSet {
public:
    // False when the path was already there.
    bool Add(const std::string& path);

private:
    struct Order {
        bool operator()(const std::string& a, const std::string& b) const { return quillkit::CompareFileNames(a, b) < 0; }
    };
    std::set<std::string, Order> paths_;
};

class CallLister {
public:
    // The body buffer is taken by the caller (it may be refused for want of memory).
    CallLister(std::ostream& out, std::vector<std::uint8_t>& bodyBuffer);

    // Lists the macro `fileName` found in `directory` and the whole tree of calls below it.
    void ListTree(const std::string& directory, const std::string& fileName, const CallPlaces& places);

private:
    struct Step {
        enum class Kind : std::uint8_t { Visit, Title, Blank };
        Kind kind;
        CallKind call;
        std::size_t depth;
        std::string name;   // Visit: the called name as the macro spells it
    };

    void Visit(const std::string& path, std::size_t depth);
    void Line(std::size_t depth, const std::string& text, const char* tail = "");

    std::ostream& out_;
    std::vector<std::uint8_t>& body_;
    SearchedSet searched_;
    std::vector<Step> pending_;
};

// Joins a directory and a name with "/" unless the directory already ends in a separator.
std::string JoinPath(const std::string& directory, const std::string& name);

}  // namespace calls

// What a macro site knows of each macro of an archive before its pages are written:
// read once, in parallel, and then tied together (who calls whom, which calls find no
// macro, which bodies are the same).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "calls/call_scan.h"
#include "common/name_table.h"
#include "quillkit/archive.h"

namespace quillkit_cli {

inline constexpr std::size_t kNoMacro = static_cast<std::size_t>(-1);

struct SiteCall {
    calls::CallKind kind = calls::CallKind::Chain;
    std::string name;               // as the call scan reads it (letters upper-cased)
    std::size_t target = kNoMacro;  // the macro of the archive it finds, or none
};

struct SiteMacro {
    ArchiveEntry entry;
    std::string shown;              // the path the site shows ("/" between names)
    std::string page;               // its page's file name
    bool readable = false;          // a macro whose body was read
    std::string problem;            // why it was not, in the system's words
    std::string description;        // code page 437
    std::uint8_t product = 0, major = 0, minor = 0;
    std::uint64_t words = 0, lines = 0;
    std::vector<SiteCall> calls;            // each kind and name once, in the order met
    std::vector<std::size_t> callers;       // the macros that call this one, ascending
    std::vector<std::string> commands;      // the names of the commands it uses, sorted
    std::uint64_t bodyHash = 0;             // of the body's bytes
    std::size_t copyOf = kNoMacro;          // the first macro with the same body
};

// The body of a macro file: its words, or the reason it has none (not a macro, saved
// with a password, unreadable, a name table of another product). FatalStop-free: a
// bad file gives a problem, never an exception.
struct SiteBody {
    std::vector<std::uint16_t> words;
    std::string description;
    quillkit::WpPrefix prefix;
    std::string problem;
};
SiteBody ReadSiteBody(const std::string& path, const quillkit::KeyNameTable& names);

// Reads one macro (the page name and the links are set later).
SiteMacro ReadSiteMacro(const ArchiveEntry& entry, const std::string& shown, const quillkit::KeyNameTable& names);

// The lines of a body as the numbered listing counts them: a new line at every line
// end, and a last line when text follows the last line end.
std::uint64_t CountListingLines(const std::vector<std::uint16_t>& words);

// Finds the macro each call names (as the call lister resolves a name: the kind's
// extension added when it has none, a plain name in the caller's folder, a name with
// a folder from the caller's source; letter case ignored), fills the callers and the
// copies.
void LinkSiteMacros(std::vector<SiteMacro>& macros);

const char* CallKindName(calls::CallKind kind);

}  // namespace quillkit_cli

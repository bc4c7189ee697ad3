// The macros of an archive as the search, the index and the graph read them: the name
// table of a run, and one macro file read whole (its prefix, description and body).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "common/name_table.h"
#include "common/own_stack_thread.h"
#include "common/wp_prefix.h"
#include "quillkit/archive.h"
#include "quillkit/batched_jobs.h"

namespace quillkit_cli {

// Loads a name table by code and by name, not matched against any macro: a name ending
// in .mrq (any case) is read as an MRQ file, any other as an MRS file; an empty name is
// the table that TARVESSA.CFG beside the program names, as for convert. A file that
// cannot be read ends the run (FatalStop).
quillkit::KeyNameTable LoadRunNames(const std::string& file);

// The files below the sources that the search, the index and the graph read: every
// file is taken, and the reader passes over those that are no macros (one open a file).
// None of them needs a file's size or time, so they set typesFromListing (no look at
// each file).
Archive CollectMacroFiles(const std::vector<std::string>& sources, const ArchiveOptions& options);

// CollectMacroFiles on a thread of its own, each file handed to a list as soon as it is
// found, so that the files are read while the folders are still walked. Up to 16,384
// files of each folder are handed as its listing gives them (marked early), before it
// is sorted; ComesBefore puts them back in the order of the list.
class MacroFileWalk {
public:
    // Starts the walk (options.found and earlyPerFolder are the walk's own). Given
    // `placed`, the walk's thread works out each file's place in the order of the list
    // once the list is closed, and calls it with the number of files and their places
    // (empty when every file came in its place); not when the walk failed.
    MacroFileWalk(const std::vector<std::string>& sources, ArchiveOptions options,
                  std::function<void(std::size_t files, const std::vector<std::size_t>& places)> placed = {});
    ~MacroFileWalk();
    MacroFileWalk(const MacroFileWalk&) = delete;
    MacroFileWalk& operator=(const MacroFileWalk&) = delete;

    // The files found so far; closed at the end of the walk. It is kept to the end of
    // the process: freeing thousands of entries is only time lost.
    GrowingList<ArchiveEntry>& Found() { return found_; }
    bool Ended() const { return ended_.load(std::memory_order_acquire); }
    // Waits for the end of the walk: true the first time. What stopped the walk (a
    // FatalStop) is thrown from here.
    bool Join();
    // Once joined: the folders that could not be walked and the files passed over (the
    // files taken are in Found).
    const Archive& Walked() const { return archive_; }

private:
    GrowingList<ArchiveEntry>& found_;
    Archive archive_;
    // The place of each file of Found in the order of the list, counted from 0 (empty
    // when every file came in its place), for `placed`.
    std::vector<std::size_t> places_;
    std::exception_ptr failure_;
    std::atomic<bool> ended_{false};
    quillkit::OwnStackThread thread_;   // started once the rest is made
};

struct MacroSource {
    quillkit::WpPrefix prefix;
    std::string description;            // as stored: extended characters in their 4-byte form
    std::vector<std::uint16_t> words;   // the body, a leading word 0x0002 skipped
};

enum class ReadOutcome { Macro, NotMacro, Failed };

// Reads a macro file whole. NotMacro for a WordPerfect file of another type (or no
// WordPerfect file at all); Failed, with the reason in the tools' words, for a file
// that cannot be opened or read, a password-protected macro or a cut index block.
// Given a table, a WordPerfect 5 document is read too, as the macro the converter makes
// of it with that table (stamped with the table's product and version); a keyed
// document, or one the converter refuses, is Failed with the converter's reason.
ReadOutcome ReadMacroSource(const std::string& path, MacroSource& macro, std::string& reason,
                            const quillkit::KeyNameTable* documents = nullptr);

// Reads a file of the archive as ReadMacroSource does; a file named on the command line
// that is no macro is Failed, with the reason "... is not a macro" (or "... is neither
// a macro nor a WordPerfect 5 document" when documents are read).
ReadOutcome ReadArchiveMacro(const ArchiveEntry& entry, MacroSource& macro, std::string& reason,
                             const quillkit::KeyNameTable* documents = nullptr);

// The description in UTF-8, as the "Description" line of the text shows it.
std::string DescriptionUtf8(const MacroSource& macro);

// The product of a prefix's product type: "WordPerfect", "PlanPerfect", ...; "" for a
// type the suite does not know.
const char* ProductName(std::uint8_t productType);

// Whether a table decodes a macro: the same product and major version, and a minor
// version not below the macro's.
bool TableDecodes(const quillkit::KeyNameTable& names, const quillkit::WpPrefix& prefix);

}  // namespace quillkit_cli

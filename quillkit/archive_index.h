// The index of an archive: one record per macro (what it is, what it names, whom it
// calls) and a summary of the archive as a whole (calls of missing files, macros no
// other macro calls, labels gone to but never defined and defined but never used,
// macros with the same body). Built on the cross-reference scanner for the names and
// on the call scan for the called macros, so the index sees a body as pelloc and
// dunmorex do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "calls/call_scan.h"
#include "common/name_table.h"
#include "quillkit/archive.h"
#include "quillkit/macro_source.h"

namespace quillkit_cli {

// Where a called name leads: a macro of the archive, a file outside it, or nothing.
enum class CallStatus { Archive, Outside, Missing };

struct CalledMacro {
    calls::CallKind kind = calls::CallKind::Chain;
    std::string name;     // as the macro spells it, upper-cased (UTF-8)
    std::string path;     // the archive's path of the macro; else where it was looked for
    CallStatus status = CallStatus::Missing;
    std::size_t target = 0;   // the record called, when status is Archive
};

struct IndexRecord {
    std::string path;                 // as the archive names it
    std::string folder;               // the folder below its source ("" at the top)
    std::uint8_t productType = 0;
    std::string productName;
    std::uint8_t majorVersion = 0;
    std::uint8_t minorVersion = 0;
    std::string description;          // UTF-8
    std::size_t bodyWords = 0;
    std::size_t bodyLines = 0;        // the macro's own lines (its line ends, and a last line)
    // Names as pelloc records them (upper case, at most 20 characters), UTF-8, sorted.
    std::vector<std::string> assigns, reads;             // global variables
    std::vector<std::string> shellAssigns, shellReads;   // shell variables
    std::vector<std::string> systemVariables;
    std::vector<std::string> labelsDefined, labelsUsed;  // used: gone to, called, in a case list
    std::map<std::string, std::size_t> commands;         // "{ASSIGN}", "{Home}", ... and their counts
    std::vector<CalledMacro> calls;                      // chains, nests, shell macros, in that order
    std::string bodyDigest;           // equal for equal bodies
    std::string problem;              // why the names could not be read (the calls still are)
};

struct LabelFaults {
    std::string path;
    std::vector<std::string> undefined;   // gone to or called, never defined
    std::vector<std::string> unused;      // defined, never gone to
};

struct IndexSummary {
    std::size_t macros = 0;
    std::vector<std::size_t> callingMissing;            // records that call a missing file
    std::vector<std::size_t> neverCalled;               // records no other macro calls
    std::vector<LabelFaults> labels;
    std::vector<std::vector<std::size_t>> identical;    // groups of two or more records
    std::vector<ArchiveProblem> problems;               // files that could not be read
};

// A record's JSON text up to its calls, and where its path's JSON string ends in it
// (it begins at kJsonPathBegin).
struct RecordJsonHead {
    std::string text;
    std::size_t pathEnd = 0;
};
inline constexpr std::size_t kJsonPathBegin = sizeof "{\"kind\":\"macro\",\"path\":" - 1;

struct ArchiveIndex {
    std::vector<IndexRecord> records;
    IndexSummary summary;
    // Each record's JSON text up to its calls, when it was made as the record was read
    // (else empty).
    std::vector<RecordJsonHead> jsonHeads;
};

// The record of one macro, its calls not yet resolved (status Missing, no path).
IndexRecord IndexMacro(const std::string& path, const MacroSource& macro, const quillkit::KeyNameTable& names);

// Indexes every macro of the archive on up to `jobs` threads, resolves each call as
// dunmorex does (the caller's folder and extension, SHM for shell macros) to a macro
// of the archive, a file outside it or nothing, and makes the summary. Files that
// cannot be read are reported in the summary's problems (and, when given, on `errors`
// as they are met).
ArchiveIndex BuildArchiveIndex(const Archive& archive, const quillkit::KeyNameTable& names, unsigned jobs,
                               std::ostream* errors = nullptr);

// BuildArchiveIndex over the files below the sources, read as the walk finds them. Given
// jsonLines, the records are written there as JSON Lines as WriteIndexJsonLines writes
// them, as their calls are resolved (the text of each but its calls is made as the
// macro is read); the summary record is left to WriteIndexSummaryJson.
ArchiveIndex IndexArchive(const std::vector<std::string>& sources, const ArchiveOptions& options,
                          const quillkit::KeyNameTable& names, unsigned jobs, std::ostream* errors = nullptr,
                          std::ostream* jsonLines = nullptr);

const char* CallKindName(calls::CallKind kind);     // "chain", "nest", "shell"
const char* CallStatusName(CallStatus status);      // "archive", "outside", "missing"

nlohmann::ordered_json RecordJson(const IndexRecord& record);
nlohmann::ordered_json SummaryJson(const ArchiveIndex& index);
// One JSON object a line: the records ("kind": "macro"), then the summary ("kind": "summary").
// The records are made into text on up to `jobs` threads.
void WriteIndexJsonLines(const ArchiveIndex& index, std::ostream& out, unsigned jobs = 1);
// Only the summary record, as the last line of JSON Lines.
void WriteIndexSummaryJson(const ArchiveIndex& index, std::ostream& out);
// The records as CSV with a heading line; lists joined by ";", commands as NAME=count,
// calls as kind:NAME=path (a missing one as kind:NAME=!path).
void WriteIndexCsv(const ArchiveIndex& index, std::ostream& out);
// The summary as CSV: one row per finding (what, path, detail).
void WriteSummaryCsv(const ArchiveIndex& index, std::ostream& out);

}  // namespace quillkit_cli

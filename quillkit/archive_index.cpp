#include "quillkit/archive_index.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>

#include "calls/call_lister.h"
#include "common/code_page.h"
#include "common/dos_names.h"
#include "common/macro_file.h"
#include "common/macro_word.h"
#include "common/notation.h"
#include "quillkit/batched_jobs.h"
#include "quillkit/job_pool.h"
#include "xref/cross_reference.h"
#include "xref/listing.h"
#include "xref/reference_scanner.h"

namespace quillkit_cli {

using namespace quillkit;

namespace {

// What the scanner needs of each word, decoded once per word: its text in the listing
// and the name the listing records it by.
class ListingWords {
public:
    explicit ListingWords(const NameLookup& names) : names_(names) {}
    struct Entry {
        bool decoded = false;
        std::string text;
        std::optional<std::string> name;
    };
    const Entry& Of(std::uint16_t word) {
        std::unique_ptr<Entry[]>& block = blocks_[word >> 8];
        if (!block) block = std::make_unique<Entry[]>(256);
        Entry& e = block[word & 0xFF];
        if (!e.decoded) {
            e.decoded = true;
            e.text = DecodeWord(word, NotationSettings{}, names_, xref::kListingDecoding);
            e.name = xref::RecordedName(word, names_);
        }
        return e;
    }

private:
    const NameLookup& names_;
    std::unique_ptr<Entry[]> blocks_[256];
};

std::string Recorded(std::string_view name) { return Cp437ToUtf8(xref::NameKey::Recorded(name).Name()); }

// Sorts what the scanner hands on by the command that asked for it: the last command
// met before the tilde that ends the name.
class IndexRecorder : public xref::ReferenceRecorder {
public:
    void Record(xref::Section section, std::string_view name, bool) override {
        using xref::Section;
        std::string n = Recorded(name);
        switch (section) {
            case Section::GlobalVariables:
                (AssignsVariable(lastCommand_) ? assigns : reads).insert(n);
                break;
            case Section::ShellVariables:
                (lastCommand_ == command::kShellAssign ? shellAssigns : shellReads).insert(n);
                break;
            case Section::SystemVariables: systemVariables.insert(n); break;
            case Section::Labels: (lastCommand_ == command::kLabel ? labelsDefined : labelsUsed).insert(n); break;
            case Section::MacroFiles:
            case Section::CommandsAndKeys: break;
        }
    }
    void RecordKey(std::uint16_t word, std::string_view name, bool) override {
        MacroWord w(word);
        if (w.Kind() == WordKind::Command) lastCommand_ = w.Value();
        ++commands["{" + Cp437ToUtf8(name) + "}"];
        // {VAR 1} and the like read the variable of that number.
        if (w.Class() == 0xFF) reads.insert(std::to_string(w.Value()));
    }

    std::set<std::string> assigns, reads, shellAssigns, shellReads, systemVariables, labelsDefined, labelsUsed;
    std::map<std::string, std::size_t> commands;

private:
    static bool AssignsVariable(int code) {
        switch (code) {
            case command::kAssign:
            case command::kChar:
            case command::kForVariable:
            case command::kForEach:
            case command::kLook:
            case command::kText: return true;
            default: return false;
        }
    }
    int lastCommand_ = -1;
};

std::vector<std::string> Sorted(const std::set<std::string>& names) { return {names.begin(), names.end()}; }

std::string Digest(const std::vector<std::uint16_t>& words) {
    // Two FNV-1a sums of the words with different seeds: equal bodies, equal digests.
    std::uint64_t a = 0xcbf29ce484222325ULL, b = 0x84222325cbf29ce4ULL;
    for (std::uint16_t w : words) {
        a = (a ^ w) * 0x100000001b3ULL;
        b = (b ^ (w + 0x9e37u)) * 0x100000001b3ULL;
        b ^= b >> 29;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    return text;
}

std::string FolderOf(const ArchiveEntry& entry) {
    std::string folder = DirectoryPart(entry.relative);
    if (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
    return folder;
}

}  // namespace

const char* CallKindName(calls::CallKind kind) {
    switch (kind) {
        case calls::CallKind::Chain: return "chain";
        case calls::CallKind::Nest: return "nest";
        case calls::CallKind::ShellMacro: break;
    }
    return "shell";
}

const char* CallStatusName(CallStatus status) {
    switch (status) {
        case CallStatus::Archive: return "archive";
        case CallStatus::Outside: return "outside";
        case CallStatus::Missing: break;
    }
    return "missing";
}

IndexRecord IndexMacro(const std::string& path, const MacroSource& macro, const KeyNameTable& names) {
    thread_local std::unique_ptr<ListingWords> listing;
    thread_local const KeyNameTable* listingNames = nullptr;
    IndexRecord r;
    r.path = path;
    r.productType = macro.prefix.productType;
    r.productName = ProductName(macro.prefix.productType);
    r.majorVersion = macro.prefix.majorVersion;
    r.minorVersion = macro.prefix.minorVersion;
    r.description = DescriptionUtf8(macro);
    r.bodyWords = macro.words.size();
    bool lineOpen = false;
    for (std::uint16_t w : macro.words) {
        if (w == kLineEndWord || w == 0x000D) {
            ++r.bodyLines;
            lineOpen = false;
        } else if (w != kNoKeystrokeWord) {
            lineOpen = true;
        }
    }
    if (lineOpen) ++r.bodyLines;
    r.bodyDigest = Digest(macro.words);

    if (TableDecodes(names, macro.prefix)) {
        if (!listing || listingNames != &names) {
            listing = std::make_unique<ListingWords>(names);
            listingNames = &names;
        }
        IndexRecorder recorder;
        xref::ReferenceScanner scanner(recorder);
        xref::WordsLookAhead ahead(macro.words);
        for (std::size_t i = 0; i < macro.words.size(); ++i) {
            const ListingWords::Entry& e = listing->Of(macro.words[i]);
            ahead.SetNext(i + 1);
            scanner.Feed(macro.words[i], e.text, e.name ? &*e.name : nullptr, ahead);
        }
        r.assigns = Sorted(recorder.assigns);
        r.reads = Sorted(recorder.reads);
        r.shellAssigns = Sorted(recorder.shellAssigns);
        r.shellReads = Sorted(recorder.shellReads);
        r.systemVariables = Sorted(recorder.systemVariables);
        r.labelsDefined = Sorted(recorder.labelsDefined);
        r.labelsUsed = Sorted(recorder.labelsUsed);
        r.commands = std::move(recorder.commands);
    } else {
        r.problem = kTableMismatchMessage;
    }

    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(macro.words.data()),
                                              macro.words.size() * 2);
    for (calls::CallKind kind : calls::kCallKinds) {
        calls::CallList list;
        for (std::string& name : calls::ScanCalls(bytes, kind)) list.Add(std::move(name));
        for (std::string& name : list.TakeNames()) {
            CalledMacro& call = r.calls.emplace_back();
            call.kind = kind;
            call.name = std::move(name);
        }
    }
    return r;
}

namespace {

// The archive's macros by their full paths, without regard to ASCII case.
class PathIndex {
public:
    void Add(const std::string& path, std::size_t record) { byPath_.emplace(Key(FullName(path)), record); }
    std::optional<std::size_t> Find(const std::string& fullPath) const {
        auto it = byPath_.find(Key(fullPath));
        if (it == byPath_.end()) return std::nullopt;
        return it->second;
    }

private:
    static std::string Key(std::string path) { return UpperAsciiText(std::move(path)); }
    std::unordered_map<std::string, std::size_t> byPath_;
};

void Resolve(ArchiveIndex& index) {
    PathIndex paths;
    for (std::size_t i = 0; i < index.records.size(); ++i) paths.Add(index.records[i].path, i);
    for (IndexRecord& r : index.records) {
        const std::string full = FullName(r.path);
        calls::CallPlaces places;
        places.directory = DirectoryPart(full);
        places.callExtension = ExtensionOf(full);
        places.shellDirectory = places.directory;
        for (CalledMacro& call : r.calls) {
            // The name is code page 437 text; on this system the file is named in UTF-8.
            const std::string resolved = calls::ResolveCall(call.name, call.kind, places);
            const std::string asUtf8 = DirectoryPart(resolved) + Cp437ToUtf8(BaseName(resolved));
            call.name = Cp437ToUtf8(call.name);
            std::optional<std::size_t> target = paths.Find(resolved);
            if (!target) target = paths.Find(asUtf8);
            if (target) {
                call.status = CallStatus::Archive;
                call.target = *target;
                call.path = index.records[*target].path;
            } else if (auto existing = FindExisting(asUtf8)) {
                call.status = CallStatus::Outside;
                call.path = *existing;
            } else {
                call.status = CallStatus::Missing;
                call.path = asUtf8;
            }
        }
    }
}

void Summarise(ArchiveIndex& index) {
    IndexSummary& s = index.summary;
    s.macros = index.records.size();
    std::vector<bool> called(index.records.size(), false);
    std::map<std::string, std::vector<std::size_t>> bodies;
    for (std::size_t i = 0; i < index.records.size(); ++i) {
        const IndexRecord& r = index.records[i];
        bool missing = false;
        for (const CalledMacro& call : r.calls) {
            if (call.status == CallStatus::Missing) missing = true;
            if (call.status == CallStatus::Archive && call.target != i) called[call.target] = true;
        }
        if (missing) s.callingMissing.push_back(i);
        LabelFaults faults;
        faults.path = r.path;
        std::set_difference(r.labelsUsed.begin(), r.labelsUsed.end(), r.labelsDefined.begin(), r.labelsDefined.end(),
                            std::back_inserter(faults.undefined));
        std::set_difference(r.labelsDefined.begin(), r.labelsDefined.end(), r.labelsUsed.begin(), r.labelsUsed.end(),
                            std::back_inserter(faults.unused));
        if (!faults.undefined.empty() || !faults.unused.empty()) s.labels.push_back(std::move(faults));
        bodies[r.bodyDigest].push_back(i);
    }
    for (std::size_t i = 0; i < called.size(); ++i)
        if (!called[i]) s.neverCalled.push_back(i);
    for (auto& [digest, group] : bodies)
        if (group.size() > 1) s.identical.push_back(group);
    std::sort(s.identical.begin(), s.identical.end());
}

}  // namespace

ArchiveIndex BuildArchiveIndex(const Archive& archive, const KeyNameTable& names, unsigned jobs,
                               std::ostream* errors) {
    ArchiveIndex index;
    index.summary.problems = archive.problems;
    if (errors)
        for (const ArchiveProblem& p : archive.problems) *errors << "quillkit: " << p.path << ": " << p.reason << '\n';
    struct Result {
        std::optional<IndexRecord> record;
        std::string problem;
    };
    RunBatchedJobs<Result>(
        archive.entries.size(), jobs,
        [&](std::size_t i) {
            const ArchiveEntry& entry = archive.entries[i];
            Result result;
            MacroSource macro;
            switch (ReadMacroSource(entry.path, macro, result.problem)) {
                case ReadOutcome::Failed: return result;
                case ReadOutcome::NotMacro:
                    if (entry.named) result.problem = entry.path + " is not a macro";
                    return result;
                case ReadOutcome::Macro: break;
            }
            result.record = IndexMacro(entry.path, macro, names);
            result.record->folder = FolderOf(entry);
            return result;
        },
        [&](std::size_t i, Result& result) {
            if (!result.problem.empty()) {
                index.summary.problems.push_back({archive.entries[i].path, result.problem});
                if (errors) *errors << "quillkit: " << result.problem << '\n';
            }
            if (result.record) index.records.push_back(std::move(*result.record));
        });
    Resolve(index);
    Summarise(index);
    return index;
}

nlohmann::ordered_json RecordJson(const IndexRecord& r) {
    nlohmann::ordered_json calls = nlohmann::ordered_json::array();
    for (const CalledMacro& c : r.calls)
        calls.push_back({{"kind", CallKindName(c.kind)}, {"name", c.name}, {"path", c.path},
                         {"status", CallStatusName(c.status)}});
    nlohmann::ordered_json j = {
        {"kind", "macro"},
        {"path", r.path},
        {"folder", r.folder},
        {"product", r.productType},
        {"productName", r.productName},
        {"majorVersion", r.majorVersion},
        {"minorVersion", r.minorVersion},
        {"description", r.description},
        {"bodyWords", r.bodyWords},
        {"bodyLines", r.bodyLines},
        {"assigns", r.assigns},
        {"reads", r.reads},
        {"shellAssigns", r.shellAssigns},
        {"shellReads", r.shellReads},
        {"systemVariables", r.systemVariables},
        {"labelsDefined", r.labelsDefined},
        {"labelsUsed", r.labelsUsed},
        {"commands", r.commands},
        {"calls", calls},
        {"bodyDigest", r.bodyDigest},
    };
    if (!r.problem.empty()) j["problem"] = r.problem;
    return j;
}

nlohmann::ordered_json SummaryJson(const ArchiveIndex& index) {
    const IndexSummary& s = index.summary;
    auto pathsOf = [&](const std::vector<std::size_t>& records) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (std::size_t i : records) list.push_back(index.records[i].path);
        return list;
    };
    nlohmann::ordered_json missing = nlohmann::ordered_json::array();
    for (std::size_t i : s.callingMissing) {
        nlohmann::ordered_json names = nlohmann::ordered_json::array();
        for (const CalledMacro& c : index.records[i].calls)
            if (c.status == CallStatus::Missing)
                names.push_back({{"kind", CallKindName(c.kind)}, {"name", c.name}, {"path", c.path}});
        missing.push_back({{"path", index.records[i].path}, {"missing", names}});
    }
    nlohmann::ordered_json labels = nlohmann::ordered_json::array();
    for (const LabelFaults& f : s.labels)
        labels.push_back({{"path", f.path}, {"undefined", f.undefined}, {"unused", f.unused}});
    nlohmann::ordered_json identical = nlohmann::ordered_json::array();
    for (const auto& group : s.identical) identical.push_back(pathsOf(group));
    nlohmann::ordered_json problems = nlohmann::ordered_json::array();
    for (const ArchiveProblem& p : s.problems) problems.push_back({{"path", p.path}, {"reason", p.reason}});
    return nlohmann::ordered_json{{"kind", "summary"},
                                  {"macros", s.macros},
                                  {"callingMissing", missing},
                                  {"neverCalled", pathsOf(s.neverCalled)},
                                  {"labels", labels},
                                  {"identical", identical},
                                  {"problems", problems}};
}

namespace {

constexpr auto kJsonErrors = nlohmann::ordered_json::error_handler_t::replace;

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ";") + item;
    return text;
}

void CsvRow(std::ostream& out, const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + CsvField(fields[i]);
    out << line << "\r\n";
}

}  // namespace

void WriteIndexJsonLines(const ArchiveIndex& index, std::ostream& out) {
    for (const IndexRecord& r : index.records) out << RecordJson(r).dump(-1, ' ', false, kJsonErrors) << '\n';
    out << SummaryJson(index).dump(-1, ' ', false, kJsonErrors) << '\n';
}

void WriteIndexCsv(const ArchiveIndex& index, std::ostream& out) {
    CsvRow(out, {"path", "folder", "product", "product_name", "major_version", "minor_version", "description",
                 "body_words", "body_lines", "assigns", "reads", "shell_assigns", "shell_reads", "system_variables",
                 "labels_defined", "labels_used", "commands", "calls", "body_digest", "problem"});
    for (const IndexRecord& r : index.records) {
        std::vector<std::string> commands, calls;
        for (const auto& [name, count] : r.commands) commands.push_back(name + "=" + std::to_string(count));
        for (const CalledMacro& c : r.calls)
            calls.push_back(std::string(CallKindName(c.kind)) + ":" + c.name + "=" +
                            (c.status == CallStatus::Missing ? "!" : "") + c.path);
        CsvRow(out, {r.path, r.folder, std::to_string(r.productType), r.productName, std::to_string(r.majorVersion),
                     std::to_string(r.minorVersion), r.description, std::to_string(r.bodyWords),
                     std::to_string(r.bodyLines), Joined(r.assigns), Joined(r.reads), Joined(r.shellAssigns),
                     Joined(r.shellReads), Joined(r.systemVariables), Joined(r.labelsDefined), Joined(r.labelsUsed),
                     Joined(commands), Joined(calls), r.bodyDigest, r.problem});
    }
}

void WriteSummaryCsv(const ArchiveIndex& index, std::ostream& out) {
    const IndexSummary& s = index.summary;
    CsvRow(out, {"finding", "path", "detail"});
    for (std::size_t i : s.callingMissing)
        for (const CalledMacro& c : index.records[i].calls)
            if (c.status == CallStatus::Missing)
                CsvRow(out, {"calls_missing", index.records[i].path, std::string(CallKindName(c.kind)) + ":" + c.name});
    for (std::size_t i : s.neverCalled) CsvRow(out, {"never_called", index.records[i].path, ""});
    for (const LabelFaults& f : s.labels) {
        for (const std::string& l : f.undefined) CsvRow(out, {"label_undefined", f.path, l});
        for (const std::string& l : f.unused) CsvRow(out, {"label_unused", f.path, l});
    }
    for (std::size_t g = 0; g < s.identical.size(); ++g)
        for (std::size_t i : s.identical[g]) CsvRow(out, {"identical", index.records[i].path, std::to_string(g + 1)});
    for (const ArchiveProblem& p : s.problems) CsvRow(out, {"unreadable", p.path, p.reason});
}

}  // namespace quillkit_cli

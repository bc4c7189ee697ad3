// quillkit find: the lines of an archive's macros and documents that hold a text or match an
// expression, as grep users expect them (path:line:text).
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/macro_file.h"
#include "common/tool_frame.h"
#include "quillkit/archive.h"
#include "quillkit/commands.h"
#include "quillkit/batched_jobs.h"
#include "quillkit/job_pool.h"
#include "quillkit/macro_source.h"
#include "quillkit/text_search.h"

namespace quillkit_cli {

namespace {

struct FindSettings {
    std::string pattern;
    std::string regex;
    bool fixed = false;
    std::vector<std::string> sources;
    bool ignoreCase = false;
    bool namesOnly = false;
    bool counts = false;
    std::string color = "auto";
    bool descriptionOnly = false;
    bool bodyOnly = false;
    std::string names;
    unsigned jobs = DefaultJobs();
    bool hidden = false;
};

// The prefilter is made once the walk has found this many files: for fewer, searching
// them in full costs less than making it.
constexpr std::size_t kFilesForAPrefilter = 256;
// Output held back for its place: beyond this much the search waits for the walk to end.
constexpr std::size_t kHeldBytes = 32 << 20;

struct FileResult {
    std::vector<FoundLine> lines;
    std::string problem;
};

constexpr const char* kPathColor = "\x1b[35m";
constexpr const char* kLineColor = "\x1b[32m";
constexpr const char* kMatchColor = "\x1b[1;31m";
constexpr const char* kReset = "\x1b[0m";

bool UseColor(const std::string& when) {
    if (when == "always") return true;
    if (when == "never") return false;
    const char* term = std::getenv("TERM");
    return isatty(STDOUT_FILENO) && std::getenv("NO_COLOR") == nullptr && term != nullptr &&
           std::string(term) != "dumb";
}

void WriteLine(std::string& out, const std::string& path, const FoundLine& line, bool color) {
    if (color) {
        out += kPathColor + path + kReset + ":" + kLineColor + std::to_string(line.line) + kReset + ":";
        std::size_t at = 0;
        for (const auto& [b, e] : line.spans) {
            if (b < at || e <= b) continue;
            out.append(line.text, at, b - at);
            out += kMatchColor;
            out.append(line.text, b, e - b);
            out += kReset;
            at = e;
        }
        out.append(line.text, at, std::string::npos);
    } else {
        out += path + ":" + std::to_string(line.line) + ":" + line.text;
    }
    out += '\n';
}

int RunFind(const FindSettings& s) {
    const bool haveRegex = !s.regex.empty();
    std::vector<std::string> sources = s.sources;
    std::string pattern = s.pattern;
    // With -e the pattern is the expression and every positional word a source.
    if (haveRegex) {
        if (!pattern.empty()) sources.insert(sources.begin(), pattern);
        pattern = s.regex;
    }
    if (sources.empty()) {
        std::cerr << "quillkit find: no SOURCE given\n";
        return 2;
    }
    FindOptions options;
    options.regex = haveRegex;
    options.ignoreCase = s.ignoreCase;
    if (s.descriptionOnly != s.bodyOnly) {
        options.description = s.descriptionOnly;
        options.body = s.bodyOnly;
    }
    try {
        quillkit::KeyNameTable names = LoadRunNames(s.names);
        std::vector<std::string> warnings;
        FindPattern compiled(pattern, options, names, warnings);
        for (const std::string& w : warnings) std::cerr << w << '\n';

        // The folders are walked while the macros found so far are searched; the search
        // threads make the prefilter between files once there are files enough for it
        // to pay, and search in full until it is there.
        SharedPrefilter prefilter(compiled, options, names);

        ArchiveOptions walkOptions;
        walkOptions.hidden = s.hidden;
        // The search needs no file's size or time: the folder listing's types suffice.
        walkOptions.typesFromListing = true;
        MacroFileWalk walk(sources, walkOptions);
        GrowingList<ArchiveEntry>& found = walk.Found();
        bool failed = false;
        // The folders that could not be walked are reported before any file.
        auto walked = [&] {
            if (!walk.Join()) return;
            for (const ArchiveProblem& p : walk.Walked().problems) {
                std::cerr << "quillkit find: " << p.path << ": " << p.reason << '\n';
                failed = true;
            }
        };
        const bool color = UseColor(s.color);
        bool anything = false;
        // A file's output and its problem, written in the order of the walk once the
        // walk has ended (its problems go first), or earlier when too much is held.
        struct Written {
            std::string out, problem;
        };
        std::size_t held = 0;
        InListOrder<Written> output([&](Written& w) {
            held -= w.out.size() + w.problem.size();
            if (!w.problem.empty()) {
                std::cout.flush();
                std::cerr << "quillkit find: " << w.problem << '\n';
            }
            std::cout << w.out;
        });
        auto writeWhatMayGo = [&] {
            if (!walk.Ended() && held <= kHeldBytes) return;
            walked();
            output.WriteWhatMayGo();
        };
        RunListedJobs<ArchiveEntry, FileResult>(
            found, s.jobs,
            [&](const ArchiveEntry& entry) {
                thread_local const bool ownFileTable = UseOwnFileTable();
                (void)ownFileTable;
                thread_local std::unique_ptr<SearchTexts> texts;
                thread_local const void* textsRun = nullptr;
                if (!texts || textsRun != &compiled) {
                    texts = std::make_unique<SearchTexts>(names);
                    textsRun = &compiled;
                }
                FileResult result;
                MacroSource macro;
                if (ReadArchiveMacro(entry, macro, result.problem, &names) != ReadOutcome::Macro) return result;
                if (!TableDecodes(names, macro.prefix)) {
                    result.problem = entry.path + ": " + quillkit::kTableMismatchMessage;
                    return result;
                }
                // A macro read before the prefilter is made is searched in full rather than
                // waited on: the prefilter only passes over bodies that hold no match.
                const BodyPrefilter* ready = prefilter.Ready();
                if (!ready && !prefilter.Finished() && found.Known() >= kFilesForAPrefilter) {
                    prefilter.Help();
                    ready = prefilter.Ready();
                }
                // A list of names or counts needs no line's number or text.
                result.lines = FindInMacro(macro, compiled, options, *texts, s.namesOnly, ready,
                                           !s.namesOnly && !s.counts);
                return result;
            },
            [&](const ArchiveEntry& entry, FileResult& result) {
                const std::string& path = entry.path;
                if (!result.problem.empty()) failed = true;
                std::string out;
                if (!result.lines.empty()) {
                    anything = true;
                    if (s.namesOnly) {
                        out = color ? kPathColor + path + kReset + "\n" : path + "\n";
                    } else if (s.counts) {
                        out = (color ? kPathColor + path + kReset : path) + ":" + std::to_string(result.lines.size()) + "\n";
                    } else {
                        for (const FoundLine& line : result.lines) WriteLine(out, path, line, color);
                    }
                }
                if (!out.empty() || !result.problem.empty()) {
                    held += out.size() + result.problem.size();
                    output.Add(entry, Written{std::move(out), std::move(result.problem)});
                } else {
                    output.Passed(entry);
                }
                writeWhatMayGo();
            });
        walked();
        output.WriteAll();
        std::cout.flush();
        if (failed) return 2;
        return anything ? 0 : 1;
    } catch (const quillkit::FatalStop& stop) {
        std::cout.flush();
        std::cerr << "quillkit find: " << stop.message << quillkit::ReasonLine(stop.reason) << '\n';
        return 2;
    }
}

}  // namespace

void AddFindCommand(CLI::App& app, Runner& runner) {
    auto settings = std::make_shared<FindSettings>();
    CLI::App* find = app.add_subcommand(
        "find",
        "Find a text in the text form of every macro and WordPerfect 5 document below the SOURCE files "
        "and folders; prints path:line:text, the lines numbered as `quillkit convert` writes the text "
        "(a document's as the text of the macro it holds). Names in braces "
        "({Home}, {ASSIGN}) are found whatever their letter case. Exit status 0 found, 1 nothing "
        "found, 2 an error.");
    find->add_option("PATTERN", settings->pattern, "The text to find (fixed text unless -e is given)");
    find->add_option("SOURCE", settings->sources, "Macro and document files and folders (folders are searched recursively)");
    find->add_option("-e,--regexp", settings->regex, "Search for an RE2 regular expression instead of PATTERN");
    find->add_flag("-F,--fixed-strings", settings->fixed, "PATTERN is fixed text (the default)");
    find->add_flag("-i,--ignore-case", settings->ignoreCase, "Ignore letter case");
    find->add_flag("-l,--files-with-matches", settings->namesOnly, "Print only the names of files with a match");
    find->add_flag("-c,--count", settings->counts, "Print the number of matching lines of each file with a match");
    find->add_option("--color", settings->color, "Highlight matches: auto (on a terminal), always, never")
        ->check(CLI::IsMember({"auto", "always", "never"}));
    find->add_flag("--description", settings->descriptionOnly, "Search the descriptions only");
    find->add_flag("--body", settings->bodyOnly, "Search the bodies only");
    find->add_option("--names", settings->names, "Name table: an MRS or MRQ file (default: the shipped table)");
    find->add_option("-j,--jobs", settings->jobs, "Files searched at once (default: the number of cores)")
        ->check(CLI::Range(1u, 1024u));
    find->add_flag("--hidden", settings->hidden, "Also search files and folders whose names begin with a period");
    find->callback([&runner, settings]() { runner = [settings]() { return RunFind(*settings); }; });
}

}  // namespace quillkit_cli

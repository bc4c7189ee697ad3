// quillkit index: one record per macro of an archive, then a summary of the archive.
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/tool_frame.h"
#include "quillkit/archive_index.h"
#include "quillkit/commands.h"
#include "quillkit/job_pool.h"
#include "quillkit/kept_until_exit.h"
#include "quillkit/macro_source.h"

namespace quillkit_cli {

namespace {

// Indexes the macros below the sources and writes one record for each, followed or accompanied by
// a summary. AddIndexCommand fills a shared settings object from the options and leaves a closure
// in the caller's runner, which calls RunIndex when it is run. For JSON Lines the output stream
// goes into the indexing itself and the summary is appended afterwards; for CSV the finished index
// is written in one go, with the summary in a file of its own if one is named.
struct IndexSettings {
    std::vector<std::string> sources;
    std::string format = "jsonl";
    std::string output;
    std::string summary;
    std::string names;
    unsigned jobs = DefaultJobs();
    bool hidden = false;
};

int RunIndex(const IndexSettings& s) {
    try {
        // Tested before any file is opened or read. With "--summary s.csv" and no --format, the
        // format is still "jsonl", so the run ends here with 2.
        if (s.format == "jsonl" && !s.summary.empty()) {
            std::cerr << "quillkit index: --summary is for --format csv; JSON Lines end with the summary record\n";
            return 2;
        }
        quillkit::KeyNameTable names = LoadRunNames(s.names);
        ArchiveOptions walk;
        walk.hidden = s.hidden;
        walk.typesFromListing = true;
        // Declared outside the branch because `out` may refer to it until the end of the run.
        std::ofstream file;
        if (!s.output.empty()) {
            // Opened before the indexing, since JSON records need the stream by then; a path that
            // cannot be created also stops the run before any macro is read.
            file.open(s.output, std::ios::binary);
            if (!file) quillkit::FatalError("Unable to create " + s.output, errno);
        }
        std::ostream& out = s.output.empty() ? std::cout : file;
        // JSON Lines are written as the records are resolved; the summary follows them.
        const bool jsonLines = s.format == "jsonl";
        // The index is moved into an object that is never destroyed, so the reference stays good
        // and returning does not spend time freeing it. A null stream means that no records are
        // written along the way.
        const ArchiveIndex& index =
            KeptUntilExit(IndexArchive(s.sources, walk, names, s.jobs, &std::cerr, jsonLines ? &out : nullptr));
        if (!jsonLines) {
            WriteIndexCsv(index, out);
            if (!s.summary.empty()) {
                std::ofstream summary(s.summary, std::ios::binary);
                if (!summary) quillkit::FatalError("Unable to create " + s.summary, errno);
                WriteSummaryCsv(index, summary);
                if (!summary.flush()) quillkit::FatalError("Unable to write " + s.summary, errno);
            }
        } else {
            WriteIndexSummaryJson(index, out);
        }
        // A stream stays failed once a write has failed, so this one test also covers the records
        // written earlier.
        if (!out.flush()) quillkit::FatalError("Unable to write the index", errno);
        return index.summary.problems.empty() ? 0 : 1;
    } catch (const quillkit::FatalStop& stop) {
        // Puts out the records still buffered before the message, so the two keep their order on a
        // shared terminal.
        std::cout.flush();
        std::cerr << "quillkit index: " << stop.message << quillkit::ReasonLine(stop.reason) << '\n';
        return 2;
    }
}

}  // namespace

void AddIndexCommand(CLI::App& app, Runner& runner) {
    auto settings = std::make_shared<IndexSettings>();
    CLI::App* index = app.add_subcommand(
        "index",
        "One record per macro below the SOURCE files and folders (product, description, size, variables, "
        "labels, commands and keys with their counts, the macros it chains to, nests and calls as shell "
        "macros, each resolved or marked missing), then a summary. Exit status 0, 1 when a file could not "
        "be read, 2 for a usage error.");
    index->add_option("SOURCE", settings->sources, "Macro files and folders (folders are read recursively)")
        ->required();
    index->add_option("--format", settings->format, "jsonl (the default; the summary is the last record) or csv")
        ->check(CLI::IsMember({"jsonl", "csv"}));
    index->add_option("-o,--output", settings->output, "Write the records to FILE instead of standard output");
    index->add_option("--summary", settings->summary, "With --format csv: write the summary as CSV to FILE");
    index->add_option("--names", settings->names, "Name table: an MRS or MRQ file (default: the shipped table)");
    index->add_option("-j,--jobs", settings->jobs, "Files read at once (default: the number of cores)")
        ->check(CLI::Range(1u, 1024u));
    index->add_flag("--hidden", settings->hidden, "Also read files and folders whose names begin with a period");
    // Parsing only stores the work; the inner closure has its own share of the settings, so they
    // last as long as the runner holds it.
    index->callback([&runner, settings]() { runner = [settings]() { return RunIndex(*settings); }; });
}

}  // namespace quillkit_cli

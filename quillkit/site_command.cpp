/*
 * Builds a site from an archive: WriteSite loads the name table, makes the folders, indexes the
 * macros, has a pool of jobs write their pages, removes old pages, then writes the style sheet and
 * index.html and flushes everything together. A file that cannot be written or removed is noted in
 * failures and the run goes on, while an unusable name table or output folder ends it with status
 * 2. AddSiteCommand does none of this work itself: it stores it in the runner, which main starts
 * after parsing.
 */
#include "quillkit/site_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>

#include "common/safe_output.h"
#include "common/tool_frame.h"
#include "quillkit/call_graph.h"
#include "quillkit/commands.h"
#include "quillkit/batched_jobs.h"
#include "quillkit/job_pool.h"
#include "quillkit/macro_source.h"
#include "quillkit/progress.h"
#include "quillkit/site_archive.h"
#include "quillkit/site_html.h"
#include "quillkit/site_pages.h"

namespace quillkit_cli {

using namespace quillkit;

namespace {

// A graph of more macros than this is not drawn: its picture could not be read on a
// page, and the page would be slow to open.
constexpr std::size_t kGraphNodeLimit = 400;

// Writes one file of the site through the safe writer; the reason it failed, or empty.
std::string WriteSiteFile(const std::string& path, const std::string& bytes) {
    // Both kinds of stop become a returned text, so that one page that cannot be written does not
    // end the work on the others.
    try {
        SafeOutput output;
        if (!output.CreateExact(path)) return std::strerror(errno);
        output.Write(bytes.data(), bytes.size());
        output.Commit();
    } catch (const FatalStop& stop) {
        return stop.message + ReasonLine(stop.reason);
    } catch (const RuntimeStop& stop) {
        return std::strerror(stop.code);
    }
    return std::string();
}

// Removes the pages an earlier run left in the pages' folder for macros this run has
// no page for (gone from the archive, or named otherwise): regular files named as
// pages are named that begin as a macro's page begins. Anything else in the folder is
// left as it is. The number removed; those that could not be removed go to failures.
std::size_t RemoveOldPages(const std::string& folder, const std::vector<std::string>& pages,
                           std::vector<std::string>& failures) {
    const std::set<std::string_view> current(pages.begin(), pages.end());
    // Paths are gathered first and removed after the walk, since what a directory listing gives
    // while its entries are being removed is not certain.
    std::vector<std::string> old;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // The name is tested before the file is opened, so files that cannot be old pages are
        // never read.
        if (!IsPageName(name) || current.count(name) != 0) continue;
        const std::string path = folder + "/" + name;
        // A symbolic link fails to open because of O_NOFOLLOW and is passed over; O_NONBLOCK keeps
        // a named pipe without a writer from holding up the run.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status;
        std::string start(kMacroPageStartBytes, '\0');
        std::size_t got = 0;
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
            while (got < start.size()) {
                const ssize_t n = ::read(fd, start.data() + got, start.size() - got);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
        }
        ::close(fd);
        // A file shorter than kMacroPageStartBytes is judged by the bytes it has, without the zero
        // bytes the buffer was filled with.
        start.resize(got);
        if (IsMacroPageStart(start)) old.push_back(path);
    }
    // A directory is listed in no set order; sorting gives the removals and their failure lines a
    // steady one.
    std::sort(old.begin(), old.end());
    std::size_t removed = 0;
    for (const std::string& path : old) {
        if (::unlink(path.c_str()) == 0) ++removed;
        else failures.push_back("remove " + path + ": " + std::strerror(errno));
    }
    return removed;
}

// The call graph as SVG with links to the pages, or empty with the reason in note.
std::string GraphSvg(const SitePlan& plan, std::string& note) {
    const std::size_t macros = plan.index.records.size();
    if (macros == 0) {
        note = "The archive holds no macro.";
        return std::string();
    }
    if (macros > kGraphNodeLimit) {
        note = "The archive's " + std::to_string(macros) + " macros are too many to draw on one page (at most " +
               std::to_string(kGraphNodeLimit) +
               "); 'quillkit graph --root MACRO' draws what one macro reaches, and each macro's page lists its "
               "calls and callers.";
        return std::string();
    }
    GraphOptions graph;
    // The link is relative to index.html, which lies in the folder above the pages.
    graph.nodeUrl = [&plan](std::size_t i) { return std::string(kPageFolder) + "/" + plan.pages[i]; };
    try {
        std::string svg = RenderSvg(CallGraphDot(plan.index, graph));
        // Graphviz writes an XML declaration and a document type before the svg element; they have
        // no place inside an HTML page, so the text is cut to begin at the element.
        std::size_t start = svg.find("<svg");
        if (start != std::string::npos) return svg.substr(start);
        note = "Graphviz's dot gave no drawing of the call graph.";
    } catch (const FatalStop& stop) {
        note = stop.message;
    }
    return std::string();
}

}  // namespace

int WriteSite(const SiteOptions& options, std::ostream& err) {
    KeyNameTable names;
    try {
        names = LoadRunNames(options.names);
    } catch (const FatalStop& stop) {
        err << "quillkit site: " << stop.message << ReasonLine(stop.reason) << "\n";
        return 2;
    }
    const NotationSettings settings;
    std::error_code error;
    const std::string pages = options.output + "/" + kPageFolder;
    // Done before the archive is read, so that an unusable folder ends the run before the long
    // work. Making the pages' folder also makes the output folder above it.
    std::filesystem::create_directories(pages, error);
    if (error) {
        err << "quillkit site: Unable to create " << pages << ReasonLine(error.value()) << "\n";
        return 2;
    }

    const unsigned jobs = options.jobs != 0 ? options.jobs : DefaultJobs();
    ArchiveOptions archiveOptions;
    archiveOptions.hidden = options.hidden;
    Archive archive = CollectArchive(options.sources, archiveOptions,
                                     [](const ArchiveEntry& entry) { return HasWordPerfectMagic(entry.path); });
    std::ostringstream readProblems;
    // The index reads each folder once for the calls it resolves there.
    SitePlan plan = PlanSite(BuildArchiveIndex(archive, names, jobs, &readProblems), options.sources);
    const std::vector<IndexRecord>& records = plan.index.records;

    // The pages are flushed to disk together at the end, not one by one.
    SetDeferredSync(true);
    std::vector<std::string> failures;
    std::size_t written = 0;
    // Changes written and failures without a lock, so calls must not overlap. The page jobs
    // therefore return their reason, and the second callback below does the counting.
    auto wrote = [&](const std::string& path, const std::string& reason) {
        if (reason.empty()) ++written;
        else failures.push_back("write " + path + ": " + reason);
    };
    {
        std::uint64_t totalBytes = 0;
        for (const ArchiveEntry& entry : archive.entries) totalBytes += entry.size;
        ProgressLine progress(records.size(), totalBytes, !options.quiet);
        // Page jobs can run side by side because PageNames gives each record a different name, so
        // no two of them write the same path.
        RunBatchedJobs<std::string>(
            records.size(), jobs,
            [&](std::size_t i) { return WriteSiteFile(pages + "/" + plan.pages[i], MacroPage(plan, i, names, settings)); },
            [&](std::size_t i, std::string& reason) {
                wrote(pages + "/" + plan.pages[i], reason);
                progress.Done(0, records[i].path);
            });
        progress.Erase();
    }
    // The names come from the plan, not from what was written: when a page could not be rewritten,
    // its earlier version is still kept.
    const std::size_t removed = RemoveOldPages(pages, plan.pages, failures);
    std::string note;
    std::string svg = GraphSvg(plan, note);
    const std::string title =
        options.sources.size() == 1 ? options.sources[0] : std::to_string(options.sources.size()) + " sources";
    wrote(options.output + "/site.css", WriteSiteFile(options.output + "/site.css", SiteStyleSheet()));
    wrote(options.output + "/index.html",
          WriteSiteFile(options.output + "/index.html", IndexPage(plan, title, svg, note)));
    // Has to follow the last file written and come before deferring is switched off. A failed
    // flush counts like a file that was not written and makes the status 1.
    if (!SyncFileSystems({options.output}))
        failures.push_back("write " + options.output + ": the site could not be flushed to disk" + ReasonLine(errno));
    SetDeferredSync(false);

    const std::size_t unreadable = plan.index.summary.problems.size();
    if (!options.quiet) {
        // The files written include the style sheet and index.html: 3 macros without a failure
        // give "3 macros, 5 files written".
        err << records.size() << (records.size() == 1 ? " macro, " : " macros, ") << written << " files written, ";
        if (removed != 0) err << removed << (removed == 1 ? " old page removed, " : " old pages removed, ");
        err << unreadable << " not readable, " << failures.size() << " failed\n";
    }
    err << readProblems.str();
    for (const std::string& failure : failures) err << "quillkit site: Unable to " << failure << "\n";
    // A graph that was not drawn leaves only its note for index.html and does not change the
    // status.
    return failures.empty() && unreadable == 0 ? 0 : 1;
}

void AddSiteCommand(CLI::App& app, Runner& runner) {
    // Shared, because the callback and the runner still need the options after this function has
    // returned.
    auto options = std::make_shared<SiteOptions>();
    CLI::App* site = app.add_subcommand("site", "write a static web site of the macros of an archive");
    site->footer(
        "Write into DIR a site to open in a web browser, from a folder or a shared drive, with no server: "
        "index.html lists every macro of the SOURCE files and folders with a search box, the summary and the "
        "call graph; m/ holds a page for each macro (its text with numbered lines, links for labels and calls, "
        "the cross-reference and the macros that call it).");
    site->add_option("SOURCE", options->sources, "macro files and folders (folders are read recursively)")->required();
    site->add_option("-o,--output", options->output, "the folder the site is written into")
        ->required()
        ->type_name("DIR");
    site->add_option("--names", options->names, "name table: an MRS or MRQ file (default: the shipped table)")
        ->type_name("FILE");
    site->add_flag("--hidden", options->hidden, "also files and folders whose names begin with a period");
    // The range is checked only for a value that is given; the default 0 stays and WriteSite
    // replaces it with DefaultJobs().
    site->add_option("-j,--jobs", options->jobs, "pages written at once (default: one per core)")
        ->check(CLI::Range(1u, 1024u))
        ->type_name("N");
    site->add_flag("-q,--quiet", options->quiet, "no progress line or summary; problems only");
    // runner is held by reference and must outlive the parsing; the options are already filled in
    // when the callback runs.
    site->callback([options, &runner]() { runner = [options]() { return WriteSite(*options, std::cerr); }; });
}

}  // namespace quillkit_cli

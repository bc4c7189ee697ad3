#include "quillkit/site_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "common/safe_output.h"
#include "common/tool_frame.h"
#include "quillkit/commands.h"
#include "quillkit/job_pool.h"
#include "quillkit/site_archive.h"
#include "quillkit/site_html.h"
#include "quillkit/site_pages.h"

namespace quillkit_cli {

using namespace quillkit;

namespace {

// A graph with more nodes than this is not laid out: Graphviz would take minutes.
constexpr std::size_t kGraphNodeLimit = 400;

bool EndsWithNoCase(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i) {
        char a = text[text.size() - end.size() + i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != end[i]) return false;
    }
    return true;
}

// Writes one file of the site through the safe writer; the reason it failed, or empty.
std::string WriteSiteFile(const std::string& path, const std::string& bytes) {
    try {
        SafeOutput output;
        if (!output.Create(path)) return std::strerror(errno);
        output.Write(bytes.data(), bytes.size());
        output.Commit();
    } catch (const FatalStop& stop) {
        return stop.message + ReasonLine(stop.reason);
    } catch (const RuntimeStop& stop) {
        return std::strerror(stop.code);
    }
    return std::string();
}

// Runs Graphviz's dot on the graph: the SVG element (without the XML prologue), or
// empty with the reason in note.
std::string DrawGraph(const std::string& dot, const std::string& folder, std::string& note) {
    std::string input = folder + "/.graph-input.dot";
    {
        std::ofstream file(input, std::ios::binary);
        file << dot;
        if (!file) {
            note = "The call graph could not be drawn: its input could not be written.";
            return std::string();
        }
    }
    std::string command = "dot -Tsvg '" + input + "' 2>/dev/null";
    for (char c : input)
        if (c == '\'') command.clear();
    std::string svg;
    if (!command.empty()) {
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char block[65536];
            std::size_t got;
            while ((got = std::fread(block, 1, sizeof block, pipe)) > 0) svg.append(block, got);
            if (pclose(pipe) != 0) svg.clear();
        }
    }
    std::remove(input.c_str());
    std::size_t start = svg.find("<svg");
    if (start == std::string::npos) {
        note = "The call graph could not be drawn: Graphviz's dot did not run (install the graphviz package).";
        return std::string();
    }
    return svg.substr(start);
}

std::string ShownPath(const ArchiveEntry& entry, bool oneFolder) {
    if (entry.named) return entry.path;
    if (oneFolder) return entry.relative;
    std::string root = entry.root;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root + "/" + entry.relative;
}

}  // namespace

std::string DefaultNameTable() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        for (const char* place : {"quillkit-wp51.mrs", "../data/quillkit-wp51.mrs"}) {
            std::filesystem::path candidate = self.parent_path() / place;
            if (std::filesystem::exists(candidate, error)) return candidate.lexically_normal().string();
        }
    }
    return "quillkit-wp51.mrs";
}

int WriteSite(const SiteOptions& options, std::ostream& out, std::ostream& err) {
    KeyNameTable names;
    try {
        std::string table = options.names.empty() ? DefaultNameTable() : options.names;
        NameFileChoice choice =
            EndsWithNoCase(table, ".mrq") ? NameFileChoice::Mrq(table) : NameFileChoice::Mrs(table);
        names.LoadHeader(choice);
        names.LoadByCode();
        names.Close();
    } catch (const FatalStop& stop) {
        err << "quillkit site: " << stop.message << ReasonLine(stop.reason) << "\n";
        return 2;
    }
    NotationSettings settings;

    std::error_code error;
    const std::string pages = options.output + "/" + kPageFolder;
    std::filesystem::create_directories(pages, error);
    if (error) {
        err << "quillkit site: cannot make the folder " << pages << ": " << error.message() << "\n";
        return 2;
    }

    int status = 0;
    Archive archive = CollectArchive(options.sources, ArchiveOptions{},
                                     [](const ArchiveEntry& entry) { return HasWordPerfectMagic(entry.path); });
    for (const ArchiveProblem& problem : archive.problems) {
        err << "quillkit site: " << problem.path << ": " << problem.reason << "\n";
        status = 1;
    }
    bool oneFolder = options.sources.size() == 1;
    for (const ArchiveEntry& entry : archive.entries) oneFolder = oneFolder && !entry.named;
    const unsigned jobs = options.jobs != 0 ? options.jobs : DefaultJobs();
    const bool progress = options.progress && isatty(STDERR_FILENO);

    std::vector<SiteMacro> macros;
    macros.reserve(archive.entries.size());
    RunJobs<SiteMacro>(
        archive.entries.size(), jobs,
        [&](std::size_t i) { return ReadSiteMacro(archive.entries[i], ShownPath(archive.entries[i], oneFolder), names); },
        [&](std::size_t, SiteMacro& macro) {
            // A WordPerfect file met in a folder that is no macro (a document) is not
            // part of the site; one the user named is, with its reason.
            if (!macro.entry.named && macro.problem == "is not a macro") return;
            macros.push_back(std::move(macro));
        });
    std::vector<std::string> shown;
    shown.reserve(macros.size());
    for (const SiteMacro& macro : macros) shown.push_back(macro.shown);
    std::vector<std::string> pageNames = PageNames(shown);
    for (std::size_t i = 0; i < macros.size(); ++i) macros[i].page = pageNames[i];
    LinkSiteMacros(macros);

    std::size_t written = 0, failed = 0;
    auto report = [&](const std::string& path, const std::string& reason) {
        if (reason.empty()) {
            ++written;
            return;
        }
        ++failed;
        status = 1;
        err << "quillkit site: cannot write " << path << ": " << reason << "\n";
    };
    RunJobs<std::string>(
        macros.size(), jobs,
        [&](std::size_t i) {
            return WriteSiteFile(pages + "/" + macros[i].page, MacroPage(macros, i, names, settings));
        },
        [&](std::size_t i, std::string& reason) {
            report(pages + "/" + macros[i].page, reason);
            if (progress && (i % 64 == 0 || i + 1 == macros.size()))
                err << "\rquillkit site: " << i + 1 << " of " << macros.size() << " pages" << std::flush;
        });
    if (progress && !macros.empty()) err << "\r\033[K" << std::flush;

    for (const SiteMacro& macro : macros)
        if (!macro.problem.empty()) err << "quillkit site: " << macro.entry.path << " " << macro.problem << "\n";

    std::string note, svg;
    std::size_t nodes = CallGraphNodes(macros);
    if (nodes == 0) {
        note = "No macro of the archive calls another.";
    } else if (nodes > kGraphNodeLimit) {
        note = "The call graph has " + std::to_string(nodes) + " macros, too many to draw on one page (at most " +
               std::to_string(kGraphNodeLimit) + "); each macro's page lists its calls and callers.";
    } else {
        svg = DrawGraph(CallGraphDot(macros), options.output, note);
    }
    std::string title = options.sources.size() == 1 ? options.sources[0] : std::to_string(options.sources.size()) + " sources";
    report(options.output + "/site.css", WriteSiteFile(options.output + "/site.css", SiteStyleSheet()));
    report(options.output + "/index.html", WriteSiteFile(options.output + "/index.html", IndexPage(macros, title, svg, note)));

    std::size_t unreadable = 0;
    for (const SiteMacro& macro : macros) unreadable += macro.readable ? 0 : 1;
    out << "quillkit site: " << macros.size() << (macros.size() == 1 ? " macro, " : " macros, ") << written
        << " files written to " << options.output;
    if (unreadable != 0) out << ", " << unreadable << " not readable";
    if (failed != 0) out << ", " << failed << " not written";
    out << "\n";
    return status;
}

void AddSiteCommand(CLI::App& app, Runner& runner) {
    auto options = std::make_shared<SiteOptions>();
    CLI::App* site = app.add_subcommand("site", "Write a static web site of the macros of an archive");
    site->add_option("sources", options->sources, "Macro files and folders (searched recursively)")->required();
    site->add_option("-o,--output", options->output, "The folder the site is written into")->required();
    site->add_option("--names", options->names, "The name table (an MRS file, or an MRQ file)");
    site->add_option("-j,--jobs", options->jobs, "Threads to use (default: one a core)");
    site->add_flag("--no-progress{false}", options->progress, "No progress line on the terminal");
    site->callback([options, &runner]() { runner = [options]() { return WriteSite(*options, std::cout, std::cerr); }; });
}

}  // namespace quillkit_cli

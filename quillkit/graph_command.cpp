// quillkit graph: who calls whom in an archive, as DOT or, through Graphviz, as SVG.
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/tool_frame.h"
#include "quillkit/archive_index.h"
#include "quillkit/call_graph.h"
#include "quillkit/commands.h"
#include "quillkit/job_pool.h"
#include "quillkit/macro_source.h"

namespace quillkit_cli {

namespace {

// Turns the macros below the sources into a call graph and writes it as DOT, or as the SVG
// rendered from that DOT. AddGraphCommand ties each option to a field of one shared settings
// object, and parsing the subcommand only stores a closure in the caller's runner. Running that
// closure calls RunGraph, which indexes the sources, builds the whole text and then writes it.
struct GraphSettings {
    std::vector<std::string> sources;
    std::string format = "dot";
    std::string output;
    std::string root;
    bool noClusters = false;
    std::string names;
    unsigned jobs = DefaultJobs();
    bool hidden = false;
};

// Returns 0, or 1 when the graph was written but the index recorded problems, or 2 when a
// FatalStop ended the run; other exceptions pass to the caller.
int RunGraph(const GraphSettings& s) {
    try {
        quillkit::KeyNameTable names = LoadRunNames(s.names);
        ArchiveOptions walk;
        walk.hidden = s.hidden;
        walk.typesFromListing = true;
        ArchiveIndex index = IndexArchive(s.sources, walk, names, s.jobs, &std::cerr);
        GraphOptions graph;
        graph.root = s.root;
        graph.clusters = !s.noClusters;
        std::string text = CallGraphDot(index, graph);
        if (s.format == "svg") text = RenderSvg(text);
        if (s.output.empty()) {
            std::cout << text;
            // The flush brings out a failed write while it can still change the exit status.
            if (!std::cout.flush()) quillkit::FatalError("Unable to write the graph", errno);
        } else {
            // Opening empties an existing file, so it waits until the text is complete: a stop
            // during indexing or rendering leaves an earlier graph as it was.
            std::ofstream file(s.output, std::ios::binary);
            if (!file) quillkit::FatalError("Unable to create " + s.output, errno);
            file << text;
            if (!file.flush()) quillkit::FatalError("Unable to write " + s.output, errno);
        }
        return index.summary.problems.empty() ? 0 : 1;
    } catch (const quillkit::FatalStop& stop) {
        std::cout.flush();
        std::cerr << "quillkit graph: " << stop.message << quillkit::ReasonLine(stop.reason) << '\n';
        return 2;
    }
}

}  // namespace

void AddGraphCommand(CLI::App& app, Runner& runner) {
    // The options write into these fields during parsing, after this function has returned, so the
    // closures share ownership of them.
    auto settings = std::make_shared<GraphSettings>();
    CLI::App* graph = app.add_subcommand(
        "graph",
        "The call graph of the macros below the SOURCE files and folders: a node per macro, an edge per "
        "chain (solid), nest (dashed) and shell macro call (dotted), missing files in red, calls on a "
        "cycle in bold purple, a cluster per folder. DOT is written by quillkit; SVG needs Graphviz's dot.");
    graph->add_option("SOURCE", settings->sources, "Macro files and folders (folders are read recursively)")
        ->required();
    graph->add_option("--format", settings->format, "dot (the default) or svg (laid out by Graphviz's dot)")
        ->check(CLI::IsMember({"dot", "svg"}));
    graph->add_option("-o,--output", settings->output, "Write the graph to FILE instead of standard output");
    graph->add_option("--root", settings->root,
                      "Draw only what MACRO reaches (its path, or its file name in any letter case)");
    graph->add_flag("--no-clusters", settings->noClusters, "Do not group the macros of each folder");
    graph->add_option("--names", settings->names, "Name table: an MRS or MRQ file (default: the shipped table)");
    // The range is checked for a number the user gives; otherwise DefaultJobs() stands, which is
    // at least 1.
    graph->add_option("-j,--jobs", settings->jobs, "Files read at once (default: the number of cores)")
        ->check(CLI::Range(1u, 1024u));
    graph->add_flag("--hidden", settings->hidden, "Also read files and folders whose names begin with a period");
    // The runner is held by reference and must outlive the parsing, while the settings are held by
    // a counted copy.
    graph->callback([&runner, settings]() { runner = [settings]() { return RunGraph(*settings); }; });
}

}  // namespace quillkit_cli

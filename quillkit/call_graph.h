// The call graph of an archive in Graphviz's DOT language, drawn from its index: one
// node per macro (its name and description), one edge per chain, nest and shell macro
// call (each kind drawn its own way), missing files as nodes of their own in a warning
// colour, the calls that lie on a cycle drawn bold in a colour of their own, and the
// macros of each folder in a cluster.
#pragma once

#include <functional>
#include <string>

#include "quillkit/archive_index.h"

namespace quillkit_cli {

struct GraphOptions {
    // Only what this macro reaches: its path as the archive names it, or its file name
    // (letter case ignored). Empty: the whole archive.
    std::string root;
    bool clusters = true;   // a cluster per folder
    // When set, the link of each macro's node (by record): the node is a link to it,
    // opened in the whole window.
    std::function<std::string(std::size_t record)> nodeUrl;
};

// Edge labels ("chain", "nest", "shell") are written up to this many edges; a larger
// graph tells the kinds apart by line style alone, which keeps its layout quick.
inline constexpr std::size_t kLabelledEdges = 2000;

// Graphviz's layered layout (dot) takes minutes beyond a few thousand macros: a graph
// that draws more than this many is given the force-directed layout (sfdp) in its own
// attributes, which lays 10,000 macros out in seconds. --root keeps a graph small.
inline constexpr std::size_t kLayeredLayoutLimit = 2000;

// The DOT text. A root that names no macro of the archive ends the run (FatalStop).
std::string CallGraphDot(const ArchiveIndex& index, const GraphOptions& options);

// Lays the DOT text out as SVG with Graphviz's dot program (found on PATH). When dot is
// missing the run ends with a message that says how to install it.
std::string RenderSvg(const std::string& dot);

// The message when dot cannot be run.
inline constexpr const char* kNoGraphvizMessage =
    "Graphviz's dot program is needed for --format svg and was not found on PATH; install it "
    "(Debian and Ubuntu: sudo apt-get install graphviz), or write --format dot and lay it out elsewhere";

}  // namespace quillkit_cli

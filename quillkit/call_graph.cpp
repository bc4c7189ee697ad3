/*
 * Walks the archive index to mark the macros to draw, groups them into cycles, and writes the
 * graph as DOT text; a second step pipes such text through Graphviz's dot and returns the SVG.
 * Node ids tie the parts together: "m" and the record number for a macro of the archive, "x" and a
 * running number for a called file that is not in it. CallGraphDot settles the drawn set first,
 * since Components and the node and edge loops rely on it. RenderSvg knows nothing of the index
 * and takes the DOT text as it is. Both end the run through FatalError when they cannot go on.
 */
#include "quillkit/call_graph.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "common/dos_names.h"
#include "common/tool_frame.h"

// POSIX leaves this declaration to the program; dot is started with it and so gets this program's
// own environment.
extern char** environ;

namespace quillkit_cli {

using namespace quillkit;

namespace {

// Wraps text as a DOT quoted string. Quotes and backslashes get a backslash before them, so a path
// such as A\B is written A\\B and is not read as a DOT escape. A line feed becomes \n, which DOT
// shows as a line break in a label.
std::string Quoted(const std::string& text) {
    std::string q = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') q += '\\';
        if (c == '\n') {
            q += "\\n";
            continue;
        }
        q += c;
    }
    return q + "\"";
}

// At most `limit` characters of UTF-8 text, cut at a character boundary.
std::string Shortened(const std::string& text, std::size_t limit) {
    // Counts only bytes that begin a character; continuation bytes (10xxxxxx) are skipped, so the
    // cut falls before a whole character. With limit 40, a text of 40 characters comes back
    // unchanged, and one of 41 is cut where the 41st begins, with the dots added after the 40.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars++ == limit) return text.substr(0, i) + "...";
    }
    return text;
}

// One call to be drawn. The caller is a record number, while the callee is a finished node id,
// because it may be a file that has no record.
struct Edge {
    std::size_t from;
    std::string to;   // node id
    calls::CallKind kind;
    // Set only for calls to macros of the archive; a file outside it has no calls of its own here
    // and cannot close a cycle.
    bool cycle = false;
};

// The calls that lie on a cycle: both ends in one strongly connected set of macros
// (Tarjan's algorithm, without recursion), or a macro that calls itself.
std::vector<std::size_t> Components(const ArchiveIndex& index, const std::vector<bool>& drawn) {
    // SIZE_MAX in order means not visited yet. In the result it marks the macros that are not
    // drawn, which belong to no component.
    const std::size_t n = index.records.size();
    std::vector<std::size_t> component(n, SIZE_MAX), order(n, SIZE_MAX), low(n, 0);
    std::vector<std::size_t> stack;
    std::vector<bool> onStack(n, false);
    std::size_t counter = 0, components = 0;
    // Stands in for a recursive call: the macro being visited and the index of its next call to
    // look at. Keeping these on the heap lets a long chain of calls go deep without using up the
    // thread's stack.
    struct Frame {
        std::size_t node;
        std::size_t next;
    };
    for (std::size_t start = 0; start < n; ++start) {
        if (!drawn[start] || order[start] != SIZE_MAX) continue;
        std::vector<Frame> frames{{start, 0}};
        order[start] = low[start] = counter++;
        stack.push_back(start);
        onStack[start] = true;
        while (!frames.empty()) {
            Frame& f = frames.back();
            const auto& calls = index.records[f.node].calls;
            if (f.next < calls.size()) {
                const CalledMacro& c = calls[f.next++];
                // Calls that leave the archive or the drawn set are skipped before target is used
                // as an index into the tables.
                if (c.status != CallStatus::Archive || !drawn[c.target]) continue;
                const std::size_t t = c.target;
                if (order[t] == SIZE_MAX) {
                    order[t] = low[t] = counter++;
                    stack.push_back(t);
                    onStack[t] = true;
                    // Growing frames may move its elements, so f must not be used after this; the
                    // loop fetches it again from the back.
                    frames.push_back({t, 0});
                } else if (onStack[t]) {
                    // A target still on the stack belongs to a component that is not finished, so
                    // this call leads back to it. A visited target that has left the stack is in a
                    // closed component and must not lower the value.
                    low[f.node] = std::min(low[f.node], order[t]);
                }
                continue;
            }
            // Copied before pop_back, which ends the life of the frame that f refers to.
            const std::size_t v = f.node;
            frames.pop_back();
            // Hands the lowest order reached from v up to its caller, as the return from a
            // recursive call would.
            if (!frames.empty()) low[frames.back().node] = std::min(low[frames.back().node], low[v]);
            // No path from v leads back above it, so v and what lies over it on the stack form one
            // component. For 0 calls 1, 1 calls 2, 2 calls 0, the orders are 0, 1, 2; low[2]
            // becomes 0 and is passed up to 1 and 0, and only at 0 are all three popped together.
            if (low[v] == order[v]) {
                std::size_t w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[w] = false;
                    component[w] = components;
                } while (w != v);
                ++components;
            }
        }
    }
    return component;
}

// Tries the whole path, then the FullName of both sides, then the record's BaseName against the
// root as given, each without regard to letter case.
bool NamesRoot(const IndexRecord& r, const std::string& root) {
    return SameNameIgnoringCase(r.path, root) || SameNameIgnoringCase(FullName(r.path), FullName(root)) ||
           SameNameIgnoringCase(BaseName(r.path), root);
}

}  // namespace

std::string CallGraphDot(const ArchiveIndex& index, const GraphOptions& options) {
    const std::size_t n = index.records.size();
    // Without a root every macro is drawn; with one, only those the search below reaches.
    std::vector<bool> drawn(n, options.root.empty());
    if (!options.root.empty()) {
        std::deque<std::size_t> todo;
        for (std::size_t i = 0; i < n; ++i)
            if (NamesRoot(index.records[i], options.root)) {
                // The first match in record order is the only starting point, even if several
                // macros bear the name.
                drawn[i] = true;
                todo.push_back(i);
                break;
            }
        if (todo.empty()) FatalError("No macro " + options.root + " in the archive");
        while (!todo.empty()) {
            const std::size_t i = todo.front();
            todo.pop_front();
            for (const CalledMacro& c : index.records[i].calls)
                if (c.status == CallStatus::Archive && !drawn[c.target]) {
                    // Marked when queued, not when taken out, so each macro enters the queue once
                    // and the search ends even where calls form a cycle.
                    drawn[c.target] = true;
                    todo.push_back(c.target);
                }
        }
    }
    const std::vector<std::size_t> component = Components(index, drawn);

    // Files outside the archive, and missing ones, each once whatever the letter case.
    std::map<std::string, std::pair<std::string, const CalledMacro*>> others;   // key: id and a call naming it
    // Edges are gathered before any text is written, because their total decides whether they
    // carry labels.
    std::vector<Edge> edges;
    for (std::size_t i = 0; i < n; ++i) {
        if (!drawn[i]) continue;
        for (const CalledMacro& c : index.records[i].calls) {
            Edge e{i, "", c.kind};
            if (c.status == CallStatus::Archive) {
                e.to = "m" + std::to_string(c.target);
                // Equal components mean that the callee can reach the caller again. A macro that
                // calls itself passes this test too, whereas one alone in its component without
                // such a call has no edge that does.
                e.cycle = component[c.target] == component[i];
            } else {
                // The key ignores case, but the label and tooltip later use the spelling of the
                // first call that named the file. The id is numbered by the size of the map before
                // the insertion, so the first file is x0.
                const std::string key = UpperAsciiText(c.path);
                auto it = others.find(key);
                if (it == others.end())
                    it = others.emplace(key, std::make_pair("x" + std::to_string(others.size()), &c)).first;
                e.to = it->second.first;
            }
            edges.push_back(e);
        }
    }

    std::string dot;
    dot += "digraph calls {\n";
    const std::size_t drawnCount = static_cast<std::size_t>(std::count(drawn.begin(), drawn.end(), true));
    // Counts macros only, not the files outside the archive; exactly kLayeredLayoutLimit of them
    // still get the layered layout.
    if (drawnCount > kLayeredLayoutLimit)
        dot += "  graph [layout=sfdp, overlap=prism, splines=false, outputorder=edgesfirst, fontname=\"Helvetica\", "
               "fontsize=11];\n";
    else
        dot += "  graph [rankdir=LR, fontname=\"Helvetica\", fontsize=11, newrank=true];\n";
    dot += "  node [shape=box, style=\"rounded,filled\", fillcolor=\"#f2f2f2\", fontname=\"Helvetica\", fontsize=10];\n";
    dot += "  edge [fontname=\"Helvetica\", fontsize=8];\n";
    auto node = [&](std::size_t i, const std::string& indent) {
        const IndexRecord& r = index.records[i];
        std::string label = BaseName(r.path);
        if (!r.description.empty()) label += "\n" + Shortened(r.description, 40);
        std::string link;
        if (options.nodeUrl) link = ", URL=" + Quoted(options.nodeUrl(i)) + ", target=\"_top\"";
        dot += indent + "m" + std::to_string(i) + " [label=" + Quoted(label) + ", tooltip=" + Quoted(r.path) + link +
               "];\n";
    };
    // Folders in the order of their names, each a cluster; the top of a source stands
    // outside any cluster.
    std::map<std::string, std::vector<std::size_t>> folders;
    // With clusters off every macro falls under the empty folder name, and so the loop below
    // writes them all without a cluster.
    for (std::size_t i = 0; i < n; ++i)
        if (drawn[i]) folders[options.clusters ? index.records[i].folder : std::string()].push_back(i);
    std::size_t cluster = 0;
    for (const auto& [folder, members] : folders) {
        // The empty name sorts first in the map, so these nodes come before the first cluster.
        if (folder.empty()) {
            for (std::size_t i : members) node(i, "  ");
            continue;
        }
        // Graphviz draws a box only around subgraphs whose names begin with "cluster". A running
        // number completes the name, as a folder's name may hold characters that a bare DOT id
        // cannot.
        dot += "  subgraph cluster_" + std::to_string(cluster++) + " {\n";
        dot += "    label=" + Quoted(folder + "/") + "; style=\"rounded\"; color=\"#9a9a9a\";\n";
        for (std::size_t i : members) node(i, "    ");
        dot += "  }\n";
    }
    std::vector<std::pair<std::string, const CalledMacro*>> otherNodes;
    for (const auto& [key, value] : others) otherNodes.push_back(value);
    // The map is ordered by path; this restores the order in which the files were first called.
    // The numbers are compared as numbers, since as text x10 would come before x2.
    std::sort(otherNodes.begin(), otherNodes.end(), [](const auto& a, const auto& b) {
        return std::stoul(a.first.substr(1)) < std::stoul(b.first.substr(1));
    });
    for (const auto& [id, call] : otherNodes) {
        if (call->status == CallStatus::Missing) {
            dot += "  " + id + " [label=" + Quoted(BaseName(call->path) + "\n(missing)") + ", tooltip=" +
                   Quoted(call->path) +
                   ", style=\"rounded,filled,dashed\", color=\"#c62828\", fillcolor=\"#ffebee\", "
                   "fontcolor=\"#b71c1c\"];\n";
        } else {
            dot += "  " + id + " [label=" + Quoted(BaseName(call->path) + "\n(outside the archive)") +
                   ", tooltip=" + Quoted(call->path) + ", style=\"rounded,dotted\"];\n";
        }
    }
    const bool labelled = edges.size() <= kLabelledEdges;
    for (const Edge& e : edges) {
        std::string attributes;
        switch (e.kind) {
            case calls::CallKind::Chain: attributes = "style=solid"; break;
            case calls::CallKind::Nest: attributes = "style=dashed, arrowhead=empty"; break;
            case calls::CallKind::ShellMacro: attributes = "style=dotted, arrowhead=vee"; break;
        }
        // The cycle mark is part of the label, so in a large graph only the colour and width below
        // show it.
        if (labelled) attributes += std::string(", label=\"") + CallKindName(e.kind) + (e.cycle ? " (cycle)" : "") + "\"";
        if (e.cycle) attributes += ", color=\"#6a1b9a\", fontcolor=\"#6a1b9a\", penwidth=2";
        dot += "  m" + std::to_string(e.from) + " -> " + e.to + " [" + attributes + "];\n";
    }
    dot += "}\n";
    return dot;
}

std::string RenderSvg(const std::string& dot) {
    // A dot that ends early must not end this program by a broken pipe.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) FatalError("Unable to run dot", errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's ends become its standard input and output first; then all four pipe descriptors
    // are closed in it. If dot kept a copy of in[1], it would never see the end of its own input.
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    char arg0[] = "dot", arg1[] = "-Tsvg";
    char* argv[] = {arg0, arg1, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "dot", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop the child's ends: while it held out[1], reading out[0] would never
    // report the end of the picture.
    close(in[0]);
    close(out[1]);
    // posix_spawnp returns its error as the result and does not report it through errno.
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        FatalError(kNoGraphvizMessage);
    }
    // Feed the text and read the picture at once, so that neither pipe fills up.
    std::string svg;
    std::size_t written = 0;
    // Without this a write larger than the room in the pipe would block, while dot might itself be
    // blocked on writing a picture that nobody reads.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    bool inOpen = true, outOpen = true;
    char buffer[65536];
    while (outOpen) {
        // poll ignores a negative descriptor, so once the input is closed only the output is
        // waited for.
        pollfd fds[2] = {{out[0], POLLIN, 0}, {inOpen ? in[1] : -1, POLLOUT, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (inOpen && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t got = write(in[1], dot.data() + written, dot.size() - written);
            if (got > 0) written += static_cast<std::size_t>(got);
            // A lasting error, such as EPIPE after dot has ended, counts as everything written, so
            // that the input is closed below; the exit status then tells what happened.
            if (got < 0 && errno != EAGAIN && errno != EINTR) written = dot.size();
            // Closing the pipe is what tells dot that the text is complete. An empty text gets
            // here too, after a write of no bytes.
            if (written == dot.size()) {
                close(in[1]);
                inOpen = false;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t got = read(out[0], buffer, sizeof buffer);
            if (got > 0) svg.append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || (errno != EINTR && errno != EAGAIN)) outOpen = false;
        }
    }
    // Still open when dot closed its output before taking all of the text.
    if (inOpen) close(in[1]);
    close(out[0]);
    int status = 0;
    // Waits again when a signal interrupts, so that status is filled in and no zombie process is
    // left.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A spawn may succeed and the child still fail to start the program; POSIX has it exit with
    // 127 then.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) FatalError(kNoGraphvizMessage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) FatalError("dot could not lay out the graph");
    return svg;
}

}  // namespace quillkit_cli

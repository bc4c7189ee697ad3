#include "quillkit/site_pages.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <streambuf>
#include <unordered_map>

#include "calls/call_scan.h"
#include "common/code_page.h"
#include "common/macro_word.h"
#include "converter/macro_to_text.h"
#include "quillkit/site_html.h"
#include "xref/cross_reference.h"
#include "xref/listing.h"
#include "xref/reference_scanner.h"
#include "xref/report_writer.h"

namespace quillkit_cli {

using namespace quillkit;

namespace {

// What a word is on the page.
enum class Kind : std::uint8_t { Nothing, Text, Layout, Space, Tilde, Command, Key, Parameter, Numeric };

struct WordHtml {
    Kind kind = Kind::Nothing;
    std::string text;   // as the text form writes it (code page 437)
    std::string html;   // escaped, in its span
};

class WordHtmlCache {
public:
    WordHtmlCache(const KeyNameTable& names, const NotationSettings& settings) : names_(names), settings_(settings) {}
    const WordHtml& Of(std::uint16_t word) {
        auto found = words_.find(word);
        if (found != words_.end()) return found->second;
        return words_.emplace(word, Make(word)).first->second;
    }

private:
    WordHtml Make(std::uint16_t word) const {
        WordHtml w;
        DecodeOptions options;
        options.lineEndText = false;
        w.text = DecodeWord(word, settings_, names_, options);
        const char* cls = nullptr;
        MacroWord m(word);
        if (word == 0) {
            w.kind = Kind::Nothing;
        } else if (word == kTabWord) {
            w.kind = Kind::Layout;
        } else if (word == kSpaceWord) {
            w.kind = Kind::Space;
            cls = css::kTypedSpace;
        } else if (word == kTildeWord) {
            w.kind = Kind::Tilde;
            cls = css::kTilde;
        } else if (m.Kind() == WordKind::Command) {
            w.kind = Kind::Command;
            cls = css::kCommand;
        } else if (m.Kind() == WordKind::KeyList80 || m.Class() == 0x81 || m.Class() == 0x82) {
            w.kind = Kind::Key;
            cls = css::kKey;
        } else if (m.Class() >= 0xF8) {
            w.kind = Kind::Parameter;
            cls = css::kParameter;
        } else if (w.text.size() > 2 && w.text[0] == '{' && w.text[1] == '\\') {
            w.kind = Kind::Numeric;
            cls = css::kNumeric;
        } else {
            w.kind = Kind::Text;
        }
        if (cls != nullptr) {
            w.html = std::string("<span class=\"") + cls + "\">";
            AppendHtml(w.html, w.text);
            w.html += "</span>";
        } else {
            AppendHtml(w.html, w.text);
        }
        return w;
    }

    const KeyNameTable& names_;
    NotationSettings settings_;
    std::unordered_map<std::uint16_t, WordHtml> words_;
};

// A name as the listing records it: what the characters after a command spell up to
// the tilde (typed spaces and tabs join no name), upper-cased and cut to 20 characters.
// Nothing when a key or command comes first, or the body ends.
std::optional<std::string> ArgumentName(const std::vector<std::uint16_t>& words, std::size_t at,
                                        WordHtmlCache& cache) {
    std::string name;
    for (std::size_t i = at; i < words.size(); ++i) {
        const WordHtml& w = cache.Of(words[i]);
        switch (w.kind) {
            case Kind::Tilde: return UpperCp437(name.substr(0, std::min(name.size(), xref::kRecordedNameCapacity)));
            case Kind::Text:
            case Kind::Numeric: name += w.text; break;
            case Kind::Space:
            case Kind::Layout:
            case Kind::Nothing: break;
            default: return std::nullopt;
        }
        if (words[i] == kLineEndWord || words[i] == kReturnWord) return std::nullopt;
    }
    return std::nullopt;
}

bool TakesArgument(std::uint16_t word) {
    using namespace quillkit::command;
    MacroWord m(word);
    if (m.Kind() != WordKind::Command) return false;
    switch (m.Value()) {
        case kLabel:
        case kGo:
        case kCall:
        case kChain:
        case kNest:
        case kShellMacro: return true;
        default: return false;
    }
}

std::optional<calls::CallKind> CallKindOf(std::uint16_t word) {
    for (calls::CallKind kind : calls::kCallKinds)
        if (calls::CallWord(kind) == word) return kind;
    return std::nullopt;
}

// A stream that keeps nothing: the cross-reference is built by the listing, whose
// text the page does not need.
class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

void PageHead(std::string& out, const std::string& title, const char* prefix, const char* bodyClass) {
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    out += title;
    out += "</title>\n<link rel=\"stylesheet\" href=\"";
    out += prefix;
    out += "site.css\">\n</head>\n<body class=\"";
    out += bodyClass;
    out += "\">\n";
}

std::string Number(std::uint64_t n) { return std::to_string(n); }

std::string ProductText(const SiteMacro& macro) {
    std::string version = Number(macro.major) + "." + Number(macro.minor);
    if (macro.product == 1) return "WordPerfect (format " + version + ")";
    return "product " + Number(macro.product) + " (format " + version + ")";
}

std::string PageLink(const SiteMacro& macro, const char* folder) {
    std::string out = "<a href=\"";
    out += folder;
    out += macro.page;
    out += "\">";
    AppendHtmlFileName(out, macro.shown);
    out += "</a>";
    return out;
}

// The text of the body: a numbered line for every line of the listing.
class TextPage {
public:
    TextPage(const SiteMacro& macro, const std::vector<SiteMacro>& macros, const std::vector<std::uint16_t>& words,
             WordHtmlCache& cache)
        : macro_(macro), macros_(macros), words_(words), cache_(cache) {
        bytes_.resize(words.size() * 2);
        for (std::size_t i = 0; i < words.size(); ++i) {
            bytes_[2 * i] = static_cast<std::uint8_t>(words[i]);
            bytes_[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
        }
        FindLabels();
    }

    void Write(std::string& out) {
        out_ = &out;
        for (std::size_t i = 0; i < words_.size(); ++i) Word(i);
        if (lineOpen_) EndLine();
    }

private:
    void FindLabels() {
        bool inComment = false;
        for (std::size_t i = 0; i < words_.size(); ++i) {
            std::uint16_t w = words_[i];
            if (w == kCommentWord) inComment = true;
            if (w == kTildeWord) inComment = false;
            if (!inComment && w == CommandWord(command::kLabel)) {
                std::optional<std::string> name = ArgumentName(words_, i + 1, cache_);
                if (name && !name->empty()) labels_.insert(*name);
            }
        }
    }

    std::string& Out() { return argument_ != 0 ? argumentHtml_ : *out_; }

    void OpenLine() {
        std::string n = Number(line_);
        *out_ += "<span class=\"line\" id=\"L" + n + "\"><a class=\"ln\" href=\"#L" + n + "\">" + n + "</a>";
        if (inComment_) *out_ += "<span class=\"comment\">";
        lineOpen_ = true;
    }

    void EndLine() {
        if (!lineOpen_) OpenLine();
        DropArgument();
        if (inComment_) *out_ += "</span>";
        *out_ += "</span>\n";
        lineOpen_ = false;
        ++line_;
    }

    // The argument's text as it stands, without a link (a name built at run time).
    void DropArgument() {
        if (argument_ == 0) return;
        argument_ = 0;
        *out_ += argumentHtml_;
        argumentHtml_.clear();
    }

    void FinishArgument() {
        std::uint16_t command = argument_;
        argument_ = 0;
        std::optional<std::string> label = ArgumentName(words_, argumentAt_, cache_);
        std::string& out = *out_;
        if (command == CommandWord(command::kLabel)) {
            out += "<span class=\"label\"";
            if (label && !label->empty() && anchored_.insert(*label).second) out += " id=\"" + LabelAnchor(*label) + "\"";
            out += ">" + argumentHtml_ + "</span>";
        } else if (std::optional<calls::CallKind> kind = CallKindOf(command)) {
            std::optional<std::string> called = calls::ReadCalledName(bytes_, argumentAt_ * 2);
            std::size_t target = kNoMacro;
            for (const SiteCall& call : macro_.calls)
                if (called && call.kind == *kind && call.name == *called) target = call.target;
            if (target != kNoMacro) {
                out += "<a class=\"call\" href=\"" + macros_[target].page + "\">" + argumentHtml_ + "</a>";
            } else {
                out += "<span class=\"call missing\" title=\"no such macro in the archive\">" + argumentHtml_ +
                       "</span>";
            }
        } else if (label && labels_.count(*label) != 0) {
            out += "<a class=\"label-ref\" href=\"#" + LabelAnchor(*label) + "\">" + argumentHtml_ + "</a>";
        } else {
            out += "<span class=\"label-ref missing\" title=\"no such label in this macro\">" + argumentHtml_ +
                   "</span>";
        }
        argumentHtml_.clear();
    }

    void Word(std::size_t i) {
        std::uint16_t word = words_[i];
        if (word == kLineEndWord || word == kReturnWord) {
            EndLine();
            return;
        }
        const WordHtml& w = cache_.Of(word);
        if (w.kind == Kind::Nothing && w.text.empty()) return;
        if (!lineOpen_) OpenLine();
        if (argument_ != 0) {
            switch (w.kind) {
                case Kind::Text:
                case Kind::Numeric:
                case Kind::Space:
                case Kind::Layout:
                case Kind::Nothing: argumentHtml_ += w.html; return;
                case Kind::Tilde: FinishArgument(); break;
                default: DropArgument(); break;
            }
        }
        if (word == kCommentWord && !inComment_) {
            *out_ += "<span class=\"comment\">" + w.html;
            inComment_ = true;
            return;
        }
        Out() += w.html;
        if (w.kind == Kind::Tilde && inComment_) {
            *out_ += "</span>";
            inComment_ = false;
        }
        if (!inComment_ && TakesArgument(word)) {
            argument_ = word;
            argumentAt_ = i + 1;
        }
    }

    const SiteMacro& macro_;
    const std::vector<SiteMacro>& macros_;
    const std::vector<std::uint16_t>& words_;
    WordHtmlCache& cache_;
    std::vector<std::uint8_t> bytes_;
    std::set<std::string> labels_;     // defined in the body
    std::set<std::string> anchored_;   // given their anchor (the first definition)
    std::string* out_ = nullptr;
    std::uint64_t line_ = 1;
    bool lineOpen_ = false;
    bool inComment_ = false;
    std::uint16_t argument_ = 0;       // the command whose argument is being read
    std::size_t argumentAt_ = 0;       // its first word
    std::string argumentHtml_;
};

void LineLinks(std::string& out, const xref::LineList& lines) {
    bool first = true;
    lines.ForEach([&](std::uint64_t line) {
        if (!first) out += ' ';
        first = false;
        std::string n = Number(line);
        out += "<a href=\"#L" + n + "\">" + n + "</a>";
    });
}

void CrossReferenceSection(std::string& out, const std::vector<std::uint16_t>& words, const KeyNameTable& names,
                           const NotationSettings& settings) {
    NullBuffer nothing;
    std::ostream discard(&nothing);
    auto report = std::make_unique<xref::ReportWriter>(discard);
    xref::CrossReference references;
    xref::ListWords(words, names, settings, *report, references);
    out += "<section id=\"xref\">\n<h2>Cross-reference</h2>\n";
    bool any = false;
    bool open = false;
    std::optional<xref::Section> current;
    references.VisitSections(
        [&](const xref::LineList& warning) {
            if (warning.IsEmpty()) return;
            any = true;
            out += "<p class=\"warning\">Warning: Commands within comments on these lines: ";
            LineLinks(out, warning);
            out += "</p>\n";
        },
        [&](xref::Section section, std::string_view name, const xref::LineList& lines) {
            any = true;
            if (current != section) {
                if (open) out += "</table>\n";
                current = section;
                out += "<h3>";
                out += xref::SectionHeading(section);
                out += "</h3>\n<table class=\"xref\">\n";
                open = true;
            }
            bool braces = section == xref::Section::CommandsAndKeys;
            out += "<tr><td class=\"name\">";
            if (braces) out += "{";
            AppendHtml(out, name);
            if (braces) out += "}";
            out += "</td><td class=\"lines\">";
            LineLinks(out, lines);
            out += "</td></tr>\n";
        });
    if (open) out += "</table>\n";
    if (!any) out += "<p>The macro uses no commands, keys, variables, labels or macro files.</p>\n";
    out += "</section>\n";
}

}  // namespace

std::string MacroPage(const std::vector<SiteMacro>& macros, std::size_t index, const KeyNameTable& names,
                      const NotationSettings& settings) {
    const SiteMacro& macro = macros[index];
    std::string out;
    out.reserve(16384);
    PageHead(out, HtmlFileName(macro.shown), "../", "macro");
    out += "<nav><a href=\"../index.html\">All macros</a></nav>\n<h1>";
    AppendHtmlFileName(out, macro.shown);
    out += "</h1>\n<table class=\"facts\">\n<tr><th>Description</th><td class=\"description\">";
    AppendHtml(out, macro.description);
    out += "</td></tr>\n<tr><th>Product</th><td>" + ProductText(macro) + "</td></tr>\n";
    if (macro.readable) {
        out += "<tr><th>Size</th><td>" + Number(macro.lines) + " lines, " + Number(macro.words) + " words</td></tr>\n";
    }
    if (macro.copyOf != kNoMacro) {
        out += "<tr><th>Same body as</th><td>" + PageLink(macros[macro.copyOf], "") + "</td></tr>\n";
    }
    out += "</table>\n";

    out += "<section id=\"calls\">\n<h2>Calls</h2>\n";
    if (macro.calls.empty()) out += "<p>It calls no macro.</p>\n";
    else {
        out += "<ul>\n";
        for (const SiteCall& call : macro.calls) {
            out += "<li>";
            out += CallKindName(call.kind);
            out += " ";
            if (call.target != kNoMacro) {
                out += PageLink(macros[call.target], "");
            } else {
                out += "<span class=\"missing\">";
                AppendHtml(out, call.name);
                out += "</span> (missing)";
            }
            out += "</li>\n";
        }
        out += "</ul>\n";
    }
    out += "</section>\n<section id=\"callers\">\n<h2>Called by</h2>\n";
    if (macro.callers.empty()) out += "<p>No macro of the archive calls it.</p>\n";
    else {
        out += "<ul>\n";
        for (std::size_t caller : macro.callers) out += "<li>" + PageLink(macros[caller], "") + "</li>\n";
        out += "</ul>\n";
    }
    out += "</section>\n";

    SiteBody body;
    if (macro.readable) body = ReadSiteBody(macro.entry.path, names);
    if (!macro.readable || !body.problem.empty()) {
        out += "<p class=\"problem\">The file ";
        AppendHtml(out, macro.readable ? body.problem : macro.problem);
        out += ".</p>\n</body>\n</html>\n";
        return out;
    }
    WordHtmlCache cache(names, settings);
    out += "<section id=\"text\">\n<h2>Text</h2>\n<pre class=\"wpm\">";
    out += "<span class=\"header\">";
    out += converter::kFileLabel;
    AppendHtml(out, converter::NameForFileLine(macro.entry.relative));
    out += "</span>\n<span class=\"header\">";
    out += converter::kDescriptionLabel;
    AppendHtml(out, macro.description);
    out += "</span>\n\n";
    TextPage(macro, macros, body.words, cache).Write(out);
    out += "</pre>\n</section>\n";
    CrossReferenceSection(out, body.words, names, settings);
    out += "</body>\n</html>\n";
    return out;
}

namespace {

std::string DotString(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            out += ' ';
            continue;
        }
        out += c;
    }
    return out + "\"";
}

bool InGraph(const SiteMacro& macro) { return !macro.calls.empty() || !macro.callers.empty(); }

const char* EdgeStyle(calls::CallKind kind) {
    switch (kind) {
        case calls::CallKind::Chain: return "solid";
        case calls::CallKind::Nest: return "dashed";
        case calls::CallKind::ShellMacro: break;
    }
    return "dotted";
}

std::string MissingKey(const SiteCall& call) { return std::string(CallKindName(call.kind)) + ":" + call.name; }

const char kIndexScript[] = R"JS(
(function () {
  "use strict";
  var table = document.getElementById("macros");
  var body = table.tBodies[0];
  var rows = Array.prototype.slice.call(body.rows);
  var keys = SEARCH.map(function (s) { return s.toLowerCase(); });
  var box = document.getElementById("q");
  var shown = document.getElementById("shown");
  var pending = 0;
  function filter() {
    pending = 0;
    var words = box.value.toLowerCase().split(/\s+/).filter(Boolean);
    var count = 0;
    for (var i = 0; i < rows.length; i++) {
      var hit = true;
      for (var w = 0; w < words.length && hit; w++) hit = keys[i].indexOf(words[w]) >= 0;
      if (rows[i].hidden === hit) rows[i].hidden = !hit;
      if (hit) count++;
    }
    shown.textContent = String(count);
  }
  box.addEventListener("input", function () {
    if (!pending) pending = window.requestAnimationFrame(filter);
  });
  var heads = table.tHead.rows[0].cells;
  Array.prototype.forEach.call(heads, function (head, column) {
    head.addEventListener("click", function () {
      var down = head.getAttribute("aria-sort") === "ascending";
      Array.prototype.forEach.call(heads, function (h) { h.removeAttribute("aria-sort"); });
      head.setAttribute("aria-sort", down ? "descending" : "ascending");
      var numeric = head.classList.contains("num");
      var values = rows.map(function (row) {
        var text = row.cells[column].textContent;
        return numeric ? Number(text) : text.toLowerCase();
      });
      var order = rows.map(function (row, i) { return i; });
      order.sort(function (a, b) {
        var x = values[a], y = values[b];
        var c = x < y ? -1 : x > y ? 1 : a - b;
        return down ? -c : c;
      });
      var fragment = document.createDocumentFragment();
      order.forEach(function (i) { fragment.appendChild(rows[i]); });
      body.appendChild(fragment);
    });
  });
  var asked = /^#q=(.*)$/.exec(window.location.hash);
  if (asked) {
    box.value = decodeURIComponent(asked[1]);
    filter();
  }
})();
)JS";

}  // namespace

std::size_t CallGraphNodes(const std::vector<SiteMacro>& macros) {
    std::size_t nodes = 0;
    std::set<std::string> missing;
    for (const SiteMacro& macro : macros) {
        if (InGraph(macro)) ++nodes;
        for (const SiteCall& call : macro.calls)
            if (call.target == kNoMacro) missing.insert(MissingKey(call));
    }
    return nodes + missing.size();
}

std::string CallGraphDot(const std::vector<SiteMacro>& macros) {
    if (CallGraphNodes(macros) == 0) return std::string();
    std::string out = "digraph calls {\n";
    out += "  graph [rankdir=LR, fontname=\"sans-serif\", bgcolor=\"transparent\"];\n";
    out += "  node [shape=box, style=\"rounded,filled\", fillcolor=\"#eef3fb\", color=\"#4a6fa5\", "
           "fontname=\"sans-serif\", fontsize=11];\n";
    out += "  edge [color=\"#4a6fa5\", fontname=\"sans-serif\", fontsize=9];\n";
    std::map<std::string, std::size_t> missing;
    for (std::size_t i = 0; i < macros.size(); ++i) {
        const SiteMacro& macro = macros[i];
        if (!InGraph(macro)) continue;
        out += "  n" + Number(i) + " [label=" + DotString(FileNameUtf8(macro.shown)) + ", tooltip=" +
               DotString(Cp437ToUtf8(macro.description)) + ", URL=" + DotString(std::string(kPageFolder) + "/" + macro.page) +
               ", target=\"_top\"];\n";
        for (const SiteCall& call : macro.calls) {
            if (call.target != kNoMacro) continue;
            auto [it, added] = missing.emplace(MissingKey(call), missing.size());
            if (!added) continue;
            out += "  x" + Number(it->second) + " [label=" + DotString(Cp437ToUtf8(call.name) + " (missing)") +
                   ", fillcolor=\"#fbe3df\", color=\"#b03020\", fontcolor=\"#b03020\", style=\"dashed,filled\"];\n";
        }
    }
    for (std::size_t i = 0; i < macros.size(); ++i) {
        for (const SiteCall& call : macros[i].calls) {
            std::string to = call.target != kNoMacro ? "n" + Number(call.target) : "x" + Number(missing[MissingKey(call)]);
            out += "  n" + Number(i) + " -> " + to + " [style=" + EdgeStyle(call.kind) + ", tooltip=" +
                   DotString(CallKindName(call.kind)) + "];\n";
        }
    }
    out += "}\n";
    return out;
}

std::string IndexPage(const std::vector<SiteMacro>& macros, const std::string& title, const std::string& graphSvg,
                      const std::string& graphNote) {
    std::string out;
    out.reserve(macros.size() * 400 + 8192);
    std::string heading = "Macros of " + HtmlFileName(title);
    PageHead(out, heading, "", "index");
    out += "<h1>" + heading + "</h1>\n";
    out += "<div class=\"search\"><input id=\"q\" type=\"search\" autofocus "
           "placeholder=\"Search by name, description or command\" aria-label=\"Search\"> "
           "<span class=\"count\"><span id=\"shown\">" +
           Number(macros.size()) + "</span> of " + Number(macros.size()) + " macros</span></div>\n";
    out += "<table id=\"macros\">\n<thead><tr><th>Path</th><th>Description</th><th>Product</th>"
           "<th class=\"num\">Lines</th><th class=\"num\">Called by</th><th class=\"num\">Calls</th>"
           "<th>Warnings</th></tr></thead>\n<tbody>\n";
    std::string search = "<script>\nvar SEARCH = [\n";
    for (std::size_t i = 0; i < macros.size(); ++i) {
        const SiteMacro& macro = macros[i];
        std::string warnings;
        auto warn = [&warnings](const std::string& html) {
            if (!warnings.empty()) warnings += "<br>";
            warnings += html;
        };
        if (!macro.problem.empty()) warn("<span class=\"problem\">" + Html(macro.problem) + "</span>");
        for (const SiteCall& call : macro.calls)
            if (call.target == kNoMacro)
                warn(std::string("<span class=\"missing\">") + CallKindName(call.kind) + " " + Html(call.name) +
                     " missing</span>");
        if (macro.copyOf != kNoMacro) warn("same body as " + PageLink(macros[macro.copyOf], "m/"));
        out += "<tr><td class=\"path\">" + PageLink(macro, "m/") + "</td><td>" + Html(macro.description) + "</td><td>" +
               (macro.readable || macro.product != 0 ? ProductText(macro) : std::string()) + "</td><td class=\"num\">" +
               Number(macro.lines) + "</td><td class=\"num\">" + Number(macro.callers.size()) +
               "</td><td class=\"num\">" + Number(macro.calls.size()) + "</td><td>" + warnings + "</td></tr>\n";
        std::string key = FileNameUtf8(macro.shown) + " " + Cp437ToUtf8(macro.description);
        for (const std::string& command : macro.commands) key += " {" + Cp437ToUtf8(command) + "}";
        search += "\"";
        AppendJsString(search, key);
        search += i + 1 < macros.size() ? "\",\n" : "\"\n";
    }
    out += "</tbody>\n</table>\n";

    // The summary of the archive.
    out += "<section id=\"summary\">\n<h2>Summary</h2>\n<h3>Calls of missing macros</h3>\n";
    std::string missing, uncalled;
    std::map<std::size_t, std::vector<std::size_t>> copies;
    for (std::size_t i = 0; i < macros.size(); ++i) {
        const SiteMacro& macro = macros[i];
        for (const SiteCall& call : macro.calls)
            if (call.target == kNoMacro)
                missing += "<li>" + PageLink(macro, "m/") + " " + CallKindName(call.kind) + " <span class=\"missing\">" +
                           Html(call.name) + "</span></li>\n";
        if (macro.readable && macro.callers.empty()) uncalled += "<li>" + PageLink(macro, "m/") + "</li>\n";
        if (macro.copyOf != kNoMacro) copies[macro.copyOf].push_back(i);
    }
    out += missing.empty() ? "<p>None.</p>\n" : "<ul id=\"missing\">\n" + missing + "</ul>\n";
    out += "<h3>Macros no other macro calls</h3>\n";
    out += uncalled.empty() ? "<p>None.</p>\n" : "<ul id=\"uncalled\" class=\"columns\">\n" + uncalled + "</ul>\n";
    out += "<h3>Identical copies</h3>\n";
    if (copies.empty()) out += "<p>None.</p>\n";
    else {
        out += "<ul id=\"copies\">\n";
        for (const auto& [first, others] : copies) {
            out += "<li>" + PageLink(macros[first], "m/");
            for (std::size_t other : others) out += ", " + PageLink(macros[other], "m/");
            out += "</li>\n";
        }
        out += "</ul>\n";
    }
    out += "</section>\n<section id=\"graph\">\n<h2>Call graph</h2>\n";
    if (!graphSvg.empty()) {
        out += "<p class=\"legend\">Solid: chain. Dashed: nest. Dotted: shell macro. Red: a file the archive does not "
               "hold.</p>\n<div class=\"graph\">\n" + graphSvg + "</div>\n";
    } else {
        out += "<p>" + Html(graphNote) + "</p>\n";
    }
    out += "</section>\n";
    out += search + "];\n</script>\n<script>" + kIndexScript + "</script>\n</body>\n</html>\n";
    return out;
}

const std::string& SiteStyleSheet() {
    static const std::string sheet = R"CSS(:root { --ink: #1f2933; --muted: #5f6b7a; --line: #d9e0e8; --accent: #2f5d9b; }
body { font: 15px/1.45 system-ui, -apple-system, "Segoe UI", sans-serif; color: var(--ink); margin: 1.5em 2em; }
h1 { font-size: 1.5em; margin: 0 0 .6em; }
h2 { font-size: 1.2em; margin: 1.6em 0 .5em; border-bottom: 1px solid var(--line); }
h3 { font-size: 1em; margin: 1.2em 0 .3em; }
a { color: var(--accent); }
nav { margin-bottom: 1em; }
.search { margin: .5em 0 1em; }
#q { font: inherit; width: 28em; max-width: 70%; padding: .35em .6em; border: 1px solid #9aa8b8; border-radius: 4px; }
.count { color: var(--muted); margin-left: .8em; }
table { border-collapse: collapse; }
#macros { width: 100%; }
#macros th { text-align: left; background: #eef2f6; cursor: pointer; user-select: none; position: sticky; top: 0; }
#macros th[aria-sort=ascending]::after { content: " \25B2"; }
#macros th[aria-sort=descending]::after { content: " \25BC"; }
#macros th, #macros td { padding: .25em .6em; border-bottom: 1px solid var(--line); vertical-align: top; }
#macros tr:hover td { background: #f6f9fc; }
.num { text-align: right; }
.missing, .problem { color: #b03020; }
.columns { columns: 18em; }
.graph svg { max-width: 100%; height: auto; }
.facts th { text-align: left; padding-right: 1.2em; color: var(--muted); font-weight: normal; }
pre.wpm { font: 14px/1.4 ui-monospace, "DejaVu Sans Mono", Consolas, monospace; background: #fbfbf8;
  border: 1px solid var(--line); padding: .6em 0; overflow-x: auto; }
pre.wpm .header { display: block; padding-left: 8ch; color: var(--muted); }
pre.wpm .line { display: block; padding-right: 1em; }
pre.wpm .line:target { background: #fff3bf; }
pre.wpm .ln { display: inline-block; width: 6ch; margin-right: 2ch; text-align: right; color: #98a3b0; text-decoration: none; }
.command { color: #1d4f91; font-weight: bold; }
.key { color: #7a3e9d; }
.param { color: #8a5a00; }
.tilde { color: #c0392b; font-weight: bold; }
.comment, .comment * { color: #6a7f5a; font-style: italic; font-weight: normal; }
.numeric { color: #a0522d; }
.typed-space { color: #b8c2cc; }
.label { background: #e8f4ea; }
.label:target { background: #fff3bf; }
a.label-ref, a.call { text-decoration: underline dotted; }
span.missing { text-decoration: underline wavy #b03020; }
table.xref td { padding: 0 1em 0 0; vertical-align: top; }
table.xref td.name { font-family: ui-monospace, "DejaVu Sans Mono", monospace; white-space: nowrap; }
.warning { color: #8a5a00; }
)CSS";
    return sheet;
}

}  // namespace quillkit_cli

/*
 * Renders the HTML of a static site about an archive of macros: a page for a macro, an index page
 * with a searchable table, the style sheet, and a test that tells whether some bytes begin a macro
 * page. Facts, calls and callers come from the site plan, whose lists are all indexed by the same
 * macro number. A macro's body is walked word by word into numbered lines, with a cache supplying
 * the HTML of repeated words and a reference scanner reading along. A second pass over the same
 * words then builds the cross-reference, whose links point at the line ids written by the first,
 * so both passes must number lines alike. The index page carries its rows as script arrays, which
 * the embedded script sorts, filters and draws.
 */
#include "quillkit/site_pages.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <streambuf>

#include "calls/call_scan.h"
#include "common/code_page.h"
#include "common/macro_word.h"
#include "converter/macro_to_text.h"
#include "quillkit/macro_source.h"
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

// What the page needs to know of one word. It depends on the word, the names and the settings,
// never on the word's place in the body, which is why it can be cached.
struct WordHtml {
    Kind kind = Kind::Nothing;
    std::string text;   // as the text form writes it (code page 437)
    std::string html;   // escaped, in its span
    std::string listed;                 // as the cross-reference lists it
    std::optional<std::string> name;    // the name the cross-reference records it by
};

// A two-level table from a word to its HTML. The names are held by reference and must outlive the
// cache; the settings are held as a member of its own.
class WordHtmlCache {
public:
    WordHtmlCache(const NameLookup& names, const NotationSettings& settings) : names_(names), settings_(settings) {}
    // The high byte picks the block and the low byte the entry: 0x8105 is entry 0x05 of block
    // 0x81. Blocks never move once made, so a returned reference stays good as long as the cache
    // lives.
    const WordHtml& Of(std::uint16_t word) {
        std::unique_ptr<std::optional<WordHtml>[]>& block = blocks_[word >> 8];
        if (!block) block = std::make_unique<std::optional<WordHtml>[]>(256);
        std::optional<WordHtml>& w = block[word & 0xFF];
        if (!w) w = Make(word);
        return *w;
    }

private:
    // Decodes the word twice, once for the page and once for the scanner, then sorts it into a
    // kind. TextPage decides by that kind what a word does to a pending argument, so a change of
    // kind here also changes which arguments become links.
    WordHtml Make(std::uint16_t word) const {
        WordHtml w;
        DecodeOptions options;
        // Only the page's text is decoded with this option off; the listed form below has decoding
        // options of its own.
        options.lineEndText = false;
        w.text = DecodeWord(word, settings_, names_, options);
        w.listed = DecodeWord(word, settings_, names_, xref::kListingDecoding);
        w.name = xref::RecordedName(word, names_);
        const char* cls = nullptr;
        MacroWord m(word);
        // The order of the tests matters: single words are picked out before the wider tests by
        // kind and class, and the look at the decoded text comes last, for words nothing else
        // claimed.
        if (word == 0) {
            w.kind = Kind::Nothing;
        } else if (word == kTabWord) {
            // A tab gets no class, so its text goes out without a span.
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
            // Class 0xFF is marked as a variable, 0xF8 to 0xFE as a parameter, yet both share one
            // kind, because either one ends a name that is being read.
            cls = m.Class() == 0xFF ? css::kVariable : css::kParameter;
        } else if (w.text.size() > 2 && w.text[0] == '{' && w.text[1] == '\\') {
            // The length test comes first, so the two characters are looked at only when they
            // exist; a text of just these two stays plain text.
            w.kind = Kind::Numeric;
            cls = css::kNumeric;
        } else {
            w.kind = Kind::Text;
        }
        if (cls != nullptr) {
            // An unknown word keeps the class of its kind and gets a second one after a space, so
            // both style rules apply. Words without a class never get the mark.
            w.html = std::string("<span class=\"") + cls + (w.text == "{Unknown}" ? std::string(" ") + css::kUnknown : std::string()) + "\">";
            AppendHtml(w.html, w.text);
            w.html += "</span>";
        } else {
            AppendHtml(w.html, w.text);
        }
        return w;
    }

    const NameLookup& names_;
    NotationSettings settings_;
    // Indexed by the high byte. A null pointer means that no word of the class has been asked for
    // yet.
    std::unique_ptr<std::optional<WordHtml>[]> blocks_[256];   // by class, made when first met
};

// A name as the listing records it: what the characters after a command spell up to
// the tilde (typed spaces and tabs join no name), upper-cased and cut to 20 characters.
// Nothing when a key or command comes first, or the body ends.
std::optional<std::string> ArgumentName(const std::vector<std::uint16_t>& words, std::size_t at,
                                        WordHtmlCache& cache) {
    // Collects the text in code page 437; a caller that compares it with the index's names has to
    // convert it to UTF-8 first.
    std::string name;
    for (std::size_t i = at; i < words.size(); ++i) {
        const WordHtml& w = cache.Of(words[i]);
        switch (w.kind) {
            // A tilde straight away gives an empty name, not an absent one, so callers must allow
            // for both. The cut counts code page 437 bytes, one to a character.
            case Kind::Tilde: return UpperCp437(name.substr(0, std::min(name.size(), xref::kRecordedNameCapacity)));
            case Kind::Text:
            case Kind::Numeric: name += w.text; break;
            case Kind::Space:
            case Kind::Layout:
            case Kind::Nothing: break;
            // A command, key or parameter means the name is not fully spelled out in the body, so
            // there is none to give.
            default: return std::nullopt;
        }
        // A line end gives up as well, whatever was gathered before it. The test comes after the
        // switch because these words also have a kind of their own.
        if (words[i] == kLineEndWord || words[i] == kReturnWord) return std::nullopt;
    }
    return std::nullopt;
}

// Tells TextPage to hold back the text after this command until its tilde, when it is known
// whether that text becomes a link, an anchor or a mark for something missing.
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

// Compares the word with the command word of each call kind. An empty result makes FinishArgument
// treat the argument as the name of a label.
std::optional<calls::CallKind> CallKindOf(std::uint16_t word) {
    for (calls::CallKind kind : calls::kCallKinds)
        if (calls::CallWord(kind) == word) return kind;
    return std::nullopt;
}

// A stream that keeps nothing: the cross-reference is built by the listing, whose
// text the page does not need.
class NullBuffer : public std::streambuf {
protected:
    // Returning not_eof reports success even when c is the end-of-file value; a failure here would
    // set the stream's bad bit.
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    // Claims the full count as written, since a smaller number would count as a failed write.
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// The title goes in as it stands, so it must already be escaped. The prefix is the way from the
// page's folder to the style sheet: empty for the index, "../" for a macro's page.
// IsMacroPageStart compares against this very text.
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

// What follows the head of a macro's page: the way back to the index.
constexpr std::string_view kMacroPageNav = "<nav><a href=\"../index.html\">All macros</a></nav>\n<h1>";

std::string Number(std::uint64_t n) { return std::to_string(n); }

// A number's decimal digits, held without a string of their own (a page writes one
// for every line and every line it links to).
class Digits {
public:
    // The largest 64-bit number has 20 digits, so 24 characters always hold it and the error code
    // of to_chars need not be looked at. No terminating zero is written, hence the stored size.
    explicit Digits(std::uint64_t n)
        : size_(static_cast<std::size_t>(std::to_chars(text_, text_ + sizeof text_, n).ptr - text_)) {}
    // The view points into this object, so the object must live as long as the view is used;
    // callers keep it in a named local.
    operator std::string_view() const { return {text_, size_}; }

private:
    char text_[24];
    std::size_t size_;
};

// A record without a product name shows the type's number instead: type 1 with version 2.0 gives
// "product 1 (format 2.0)". Number widens the fields first, so even a byte-sized one prints as
// digits.
std::string ProductText(const IndexRecord& record) {
    std::string version = Number(record.majorVersion) + "." + Number(record.minorVersion);
    std::string product = record.productName.empty() ? "product " + Number(record.productType) : record.productName;
    return Html(product) + " (format " + version + ")";
}

// The folder is the way from the linking page to the macro pages: "m/" from the index, empty
// between macro pages, which lie side by side. The page name is written unescaped into the
// attribute, while the shown name is escaped.
std::string PageLink(const SitePlan& plan, std::size_t i, const char* folder) {
    std::string out = "<a href=\"";
    out += folder;
    out += plan.pages[i];
    out += "\">";
    AppendHtmlUtf8(out, plan.shown[i]);
    out += "</a>";
    return out;
}

// The text of the body: a numbered line for every line of the listing. The
// cross-reference's scanner reads along, so that the labels of a case list link to
// their definitions as the scanner finds them.
class TextPage : private xref::ReferenceRecorder {
public:
    // Lays the words out as bytes, low byte first, because ReadCalledName reads bytes: 0x8105
    // becomes 0x05, 0x81. Word i therefore starts at byte 2 * i.
    TextPage(const SitePlan& plan, std::size_t index, const std::vector<std::uint16_t>& words, WordHtmlCache& cache)
        : plan_(plan), record_(plan.index.records[index]), words_(words), cache_(cache), ahead_(words) {
        bytes_.resize(words.size() * 2);
        for (std::size_t i = 0; i < words.size(); ++i) {
            bytes_[2 * i] = static_cast<std::uint8_t>(words[i]);
            bytes_[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
        }
        // The labels are known before the first word is written, so a jump can link forward to a
        // label defined further down.
        for (const std::string& label : record_.labelsDefined) labels_.insert(label);
    }

    // Meant to be called once for an object, as the line number and the anchors already given are
    // not reset.
    void Write(std::string& out) {
        out_ = &out;
        for (std::size_t i = 0; i < words_.size(); ++i) Word(i);
        // A body whose last line has no line end still needs its line closed. After a final line
        // end no line is open, so no empty numbered line is added.
        if (lineOpen_) EndLine();
    }

private:
    // The marker of a case list's label being read (the case command takes no argument
    // of its own).
    static constexpr std::uint16_t kCaseLabel = CommandWord(command::kCase);

    // Called back by the scanner from within Feed. Only labels matter here, and the name is copied
    // so that it does not depend on the scanner's storage.
    void Record(xref::Section section, std::string_view name, bool) override {
        if (section == xref::Section::Labels) caseLabel_ = std::string(name);
    }
    void RecordKey(std::uint16_t, std::string_view, bool) override {}

    std::string& Out() { return argument_ != 0 ? argumentHtml_ : *out_; }

    void OpenLine() {
        const Digits number(line_);
        std::string& out = *out_;
        out += "<span class=\"line\" id=\"L";
        out += number;
        out += "\"><a class=\"ln\" href=\"#L";
        out += number;
        out += "\">";
        out += number;
        out += "</a>";
        // A comment can run over several lines, but a span must close within its line's block.
        // EndLine closes it and leaves inComment_ set, so it is opened again here.
        if (inComment_) *out_ += "<span class=\"comment\">";
        lineOpen_ = true;
    }

    void EndLine() {
        // Two line ends in a row reach this with no line open; the empty line is opened first so
        // that it gets its number too.
        if (!lineOpen_) OpenLine();
        // An argument does not carry over a line end. Its held text must go out before the spans
        // close, or it would land outside its line.
        DropArgument();
        if (inComment_) *out_ += "</span>";
        *out_ += "</span>";   // each line a block of its own: no line feed between them
        lineOpen_ = false;
        ++line_;
    }

    // The argument's text as it stands, without a link (a name built at run time).
    void DropArgument() {
        // Clearing the command as well as the text makes the words that follow go straight to the
        // page again.
        if (argument_ == 0) return;
        argument_ = 0;
        *out_ += argumentHtml_;
        argumentHtml_.clear();
    }

    // Runs at the tilde, before the tilde itself is written, and wraps the held text in a link, an
    // anchor or a mark. Which one depends on the command: a case label is settled first, then a
    // label definition, then a macro call; the rest are references to labels.
    void FinishArgument() {
        std::uint16_t command = argument_;
        argument_ = 0;
        std::optional<std::string> label = ArgumentName(words_, argumentAt_, cache_);
        std::string& out = *out_;
        if (command == kCaseLabel) {
            // A label only when the scanner recorded one at this tilde.
            if (!caseLabel_) {
                // The scanner took this tilde for something other than the end of a label, so the
                // text goes out unmarked.
                out += argumentHtml_;
                argumentHtml_.clear();
                return;
            }
            // The scanner's name replaces the one spelled from the words, upper-cased and cut in
            // the same way, so that it can be compared with the recorded labels below.
            label = UpperCp437(caseLabel_->substr(0, std::min(caseLabel_->size(), xref::kRecordedNameCapacity)));
        }
        if (command == CommandWord(command::kLabel)) {
            out += "<span class=\"label\"";
            // A label defined twice gets its id once, since insert reports true only for a new
            // name. Links therefore lead to the first definition, and no id occurs twice on the
            // page.
            if (label && !label->empty() && anchored_.insert(*label).second) out += " id=\"" + LabelAnchor(*label) + "\"";
            out += ">" + argumentHtml_ + "</span>";
        } else if (std::optional<calls::CallKind> kind = CallKindOf(command)) {
            // The argument's word position is doubled to give its byte position: word 10 starts at
            // byte 20.
            std::optional<std::string> called = calls::ReadCalledName(bytes_, argumentAt_ * 2);
            const CalledMacro* found = nullptr;
            for (const CalledMacro& call : record_.calls)
                if (called && call.kind == *kind && call.name == Cp437ToUtf8(*called)) found = &call;
            if (found != nullptr && found->status == CallStatus::Archive) {
                // Macro pages lie in one folder, so the page name alone is enough for the link.
                out += "<a class=\"call\" href=\"" + plan_.pages[found->target] + "\">" + argumentHtml_ + "</a>";
            } else if (found != nullptr && found->status == CallStatus::Outside) {
                out += "<span class=\"call outside\" title=\"";
                AppendHtmlUtf8(out, found->path);
                out += " (outside the archive)\">" + argumentHtml_ + "</span>";
            } else {
                // A call with no matching entry in the record is marked in the same way as one
                // whose target is missing.
                out += "<span class=\"call missing\" title=\"no such macro in the archive\">" + argumentHtml_ +
                       "</span>";
            }
        } else if (label && labels_.count(Cp437ToUtf8(*label)) != 0) {
            out += "<a class=\"label-ref\" href=\"#" + LabelAnchor(*label) + "\">" + argumentHtml_ + "</a>";
        } else {
            out += "<span class=\"label-ref missing\" title=\"no such label in this macro\">" + argumentHtml_ +
                   "</span>";
        }
        argumentHtml_.clear();
    }

    // Handles one word in a fixed order: the scanner reads it, line ends are dealt with, a pending
    // argument is continued or closed, the word is written, and last it may itself start a comment
    // or an argument.
    void Word(std::size_t i) {
        std::uint16_t word = words_[i];
        const WordHtml& w = cache_.Of(word);
        // Cleared before the scanner runs, so that a value afterwards means this very word
        // completed a label.
        caseLabel_.reset();
        // The look-ahead starts at the word after the current one.
        ahead_.SetNext(i + 1);
        // This comes before the early returns below, so that the scanner also sees line ends and
        // words that show nothing; skipping any would put its state out of step with the body.
        scanner_.Feed(word, w.listed, w.name ? &*w.name : nullptr, ahead_);
        if (word == kLineEndWord || word == kReturnWord) {
            EndLine();
            return;
        }
        // A word without text opens no line, so such words at the end of a body do not produce an
        // extra numbered line.
        if (w.kind == Kind::Nothing && w.text.empty()) return;
        if (!lineOpen_) OpenLine();
        // Words that can belong to a name are held back and return here. Other words close the
        // argument and go on to be written themselves.
        if (argument_ != 0) {
            switch (w.kind) {
                case Kind::Text:
                case Kind::Numeric:
                case Kind::Space:
                case Kind::Layout:
                case Kind::Nothing: argumentHtml_ += w.html; return;
                // The break, not a return, lets the tilde be written after the finished link,
                // outside it.
                case Kind::Tilde: FinishArgument(); break;
                // A key, command or parameter inside the argument means the name is not fixed
                // text, so what was held goes out unlinked. The word then carries on and may start
                // an argument of its own.
                default: DropArgument(); break;
            }
        }
        // The span opens before the comment word so that the word takes the comment's style too. A
        // second comment word inside a comment is written like any other, as one tilde ends the
        // whole.
        if (word == kCommentWord && !inComment_) {
            *out_ += "<span class=\"comment\">" + w.html;
            inComment_ = true;
            return;
        }
        // No argument is pending at this point, so the word goes to the page itself.
        Out() += w.html;
        // The closing tilde still belongs to the comment, so the span ends after it has been
        // written.
        if (w.kind == Kind::Tilde && inComment_) {
            *out_ += "</span>";
            inComment_ = false;
        }
        // Commands inside a comment start no argument, so nothing there turns into a link.
        if (!inComment_ && TakesArgument(word)) {
            argument_ = word;
            argumentAt_ = i + 1;
        }
        // After the tilde of a value, the case list's label.
        const xref::ScanState& scan = scanner_.State();
        // Read after Feed, so the step already takes this tilde into account. Steps 3, 5, 7 and so
        // on pass the test; step 1 and the even steps do not.
        if (w.kind == Kind::Tilde && scan.caseMode && scan.caseStep >= 3 && scan.caseStep % 2 == 1) {
            argument_ = kCaseLabel;
            argumentAt_ = i + 1;
        }
    }

    // The plan, record, words and cache are references and must outlive this object.
    const SitePlan& plan_;
    const IndexRecord& record_;
    const std::vector<std::uint16_t>& words_;
    WordHtmlCache& cache_;
    std::vector<std::uint8_t> bytes_;
    std::set<std::string> labels_;     // defined in the body (UTF-8, as the index holds them)
    std::set<std::string> anchored_;   // given their anchor (the first definition)
    std::string* out_ = nullptr;
    // Must advance just as the listing counts lines, since the cross-reference takes its numbers
    // from there.
    std::uint64_t line_ = 1;
    bool lineOpen_ = false;
    bool inComment_ = false;
    // Zero means no argument is being read. That is free to use as a mark because the word 0 is
    // never a command.
    std::uint16_t argument_ = 0;       // the command whose argument is being read
    std::size_t argumentAt_ = 0;       // its first word
    // Held apart from the page until the tilde, because the tag in front of the text depends on
    // how the argument ends.
    std::string argumentHtml_;
    xref::WordsLookAhead ahead_;
    // Given this object as its recorder, so feeding it a word can call Record before Feed returns.
    xref::ReferenceScanner scanner_{*this};
    std::optional<std::string> caseLabel_;   // the label the scanner recorded at this word
};

void LineLinks(std::string& out, const xref::LineList& lines) {
    bool first = true;
    lines.ForEach([&](std::uint64_t line) {
        if (!first) out += ' ';
        first = false;
        const Digits number(line);
        out += "<a href=\"#L";
        out += number;
        out += "\">";
        out += number;
        out += "</a>";
    });
}

// Lists the whole body once more, into a stream that drops the text, for the sake of the
// references gathered on the way, and then writes those out section by section.
void CrossReferenceSection(std::string& out, const std::vector<std::uint16_t>& words, const NameLookup& names,
                           const NotationSettings& settings) {
    // The order of these declarations matters: the stream uses the buffer and the report uses the
    // stream, and destruction runs the other way round.
    NullBuffer nothing;
    std::ostream discard(&nothing);
    auto report = std::make_unique<xref::ReportWriter>(discard);
    xref::CrossReference references;
    // Fills the references, so it has to run before they are visited.
    xref::ListWords(words, names, settings, *report, references);
    out += "<section id=\"xref\">\n<h2>Cross-reference</h2>\n";
    bool any = false;
    bool open = false;
    std::optional<xref::Section> current;
    references.VisitSections(
        [&](const xref::LineList& warning) {
            // An empty warning must not set the flag below, or a macro that uses nothing would
            // lose its closing remark.
            if (warning.IsEmpty()) return;
            any = true;
            out += "<p class=\"warning\">Warning: Commands within comments on these lines: ";
            LineLinks(out, warning);
            out += "</p>\n";
        },
        [&](xref::Section section, std::string_view name, const xref::LineList& lines) {
            any = true;
            // Before the first entry current holds no value and so differs from any section, which
            // opens the first heading. Entries of one section must arrive together; a return to an
            // earlier section would start a second heading for it.
            if (current != section) {
                if (open) out += "</table>\n";
                current = section;
                out += "<h3>";
                out += xref::SectionHeading(section);
                out += "</h3>\n<table class=\"xref\">\n";
                open = true;
            }
            // Names in this one section are shown in braces, which are added here and are not part
            // of the recorded name.
            bool braces = section == xref::Section::CommandsAndKeys;
            out += "<tr><td class=\"name\">";
            if (braces) out += "{";
            AppendHtml(out, name);
            if (braces) out += "}";
            out += "</td><td class=\"lines\">";
            LineLinks(out, lines);
            out += "</td></tr>\n";
        });
    // The loop closes a table only when the next section starts, so the last one is closed here.
    if (open) out += "</table>\n";
    if (!any) out += "<p>The macro uses no commands, keys, variables, labels or macro files.</p>\n";
    out += "</section>\n";
}

// The table of the index is drawn by the page's script from ROWS (one array of cells a
// macro, in the order of the archive) and SEARCH (the words a search finds it by): only
// the rows that match, and of them a few hundred at a time, so that a large archive
// opens at once and a search answers while it is typed.
const char kIndexScript[] = R"JS(
(function () {
  "use strict";
  var STEP = 200;
  var table = document.getElementById("macros");
  var body = table.tBodies[0];
  var keys = SEARCH.map(function (s) { return s.toLowerCase(); });
  var box = document.getElementById("q");
  var shown = document.getElementById("shown");
  var more = document.getElementById("more");
  var order = ROWS.map(function (row, i) { return i; });
  var matches = order;
  var limit = STEP;
  var pending = 0;
  var NUMERIC = [false, false, false, true, true, true, false];
  function row(i) {
    var cells = ROWS[i], html = "<tr>";
    for (var c = 0; c < cells.length; c++) {
      html += c === 0 ? "<td class=\"path\">" : NUMERIC[c] ? "<td class=\"num\">" : "<td>";
      html += cells[c] + "</td>";
    }
    return html + "</tr>";
  }
  function draw() {
    var end = Math.min(limit, matches.length), parts = [];
    for (var k = 0; k < end; k++) parts.push(row(matches[k]));
    body.innerHTML = parts.join("");
    shown.textContent = String(matches.length);
    var rest = matches.length - end;
    more.hidden = rest <= 0;
    more.textContent = "Show " + Math.min(STEP, rest) + " more (" + rest + " not shown)";
  }
  function filter() {
    pending = 0;
    var words = box.value.toLowerCase().split(/\s+/).filter(Boolean);
    matches = words.length === 0 ? order : order.filter(function (i) {
      for (var w = 0; w < words.length; w++) if (keys[i].indexOf(words[w]) < 0) return false;
      return true;
    });
    limit = STEP;
    draw();
  }
  box.addEventListener("input", function () {
    if (!pending) pending = window.requestAnimationFrame(filter);
  });
  more.addEventListener("click", function () {
    limit += STEP;
    draw();
  });
  var scratch = document.createElement("textarea");
  function text(html) {
    var plain = html.replace(/<[^>]*>/g, "");
    if (plain.indexOf("&") < 0) return plain.toLowerCase();
    scratch.innerHTML = plain;
    return scratch.value.toLowerCase();
  }
  var heads = table.tHead.rows[0].cells;
  Array.prototype.forEach.call(heads, function (head, column) {
    head.addEventListener("click", function () {
      var down = head.getAttribute("aria-sort") === "ascending";
      Array.prototype.forEach.call(heads, function (h) { h.removeAttribute("aria-sort"); });
      head.setAttribute("aria-sort", down ? "descending" : "ascending");
      var values = ROWS.map(function (cells) {
        return NUMERIC[column] ? Number(cells[column]) : text(cells[column]);
      });
      order = ROWS.map(function (cells, i) { return i; });
      order.sort(function (a, b) {
        var x = values[a], y = values[b];
        var c = x < y ? -1 : x > y ? 1 : a - b;
        return down ? -c : c;
      });
      filter();
    });
  });
  var asked = /^#q=(.*)$/.exec(window.location.hash);
  if (asked) box.value = decodeURIComponent(asked[1]);
  filter();
})();
)JS";

// Written for a macro's page, hence the empty folder in the links. A call outside the archive is
// shown by its path, a missing one by its name, as neither has a page to link to.
std::string CallList(const SitePlan& plan, const IndexRecord& record) {
    if (record.calls.empty()) return "<p>It calls no macro.</p>\n";
    std::string out = "<ul>\n";
    for (const CalledMacro& call : record.calls) {
        out += "<li>";
        out += CallKindName(call.kind);
        out += " ";
        switch (call.status) {
            case CallStatus::Archive: out += PageLink(plan, call.target, ""); break;
            case CallStatus::Outside:
                out += "<span class=\"outside\">" + HtmlUtf8(call.path) + "</span> (outside the archive)";
                break;
            case CallStatus::Missing:
                out += "<span class=\"missing\">" + HtmlUtf8(call.name) + "</span> (missing)";
                break;
        }
        out += "</li>\n";
    }
    return out + "</ul>\n";
}

// A list of the summary, folded away when it is long: a browser then need not lay out
// thousands of items before the page shows.
constexpr std::size_t kOpenList = 100;

// With 100 items the list starts open, with 101 it starts folded. The count is shown as given and
// is not checked against the finished list.
std::string Folded(const std::string& list, std::size_t count, const char* what) {
    return std::string("<details") + (count <= kOpenList ? " open" : "") + "><summary>" + Number(count) + " " + what +
           "</summary>\n" + list + "</details>\n";
}

}  // namespace

// Reads the macro's file again and hands its words on. A problem already in the index keeps the
// file from being read, and the words then stay empty.
std::string MacroPage(const SitePlan& plan, std::size_t index, const NameLookup& names,
                      const NotationSettings& settings) {
    MacroSource macro;
    std::string problem = plan.index.records[index].problem;
    // The tests must stay in this order: the first keeps a known problem, the read may fill in a
    // reason of its own, and the last test supplies a general reason only if it did not.
    if (problem.empty() && ReadMacroSource(plan.index.records[index].path, macro, problem) != ReadOutcome::Macro &&
        problem.empty())
        problem = "is no longer a macro";
    return MacroPageOfBody(plan, index, macro.words, problem, names, settings);
}

// Takes words that are already read. The facts, calls and known labels still come from the index
// record, so the words must be the body that record was made from.
std::string MacroPageOfBody(const SitePlan& plan, std::size_t index, const std::vector<std::uint16_t>& words,
                            const std::string& problem, const NameLookup& names, const NotationSettings& settings) {
    const IndexRecord& record = plan.index.records[index];
    std::string out;
    out.reserve(16384);
    PageHead(out, HtmlUtf8(plan.shown[index]), "../", "macro");
    out += kMacroPageNav;
    AppendHtmlUtf8(out, plan.shown[index]);
    out += "</h1>\n<table class=\"facts\">\n<tr><th>Description</th><td class=\"description\">";
    AppendHtmlUtf8(out, record.description);
    out += "</td></tr>\n<tr><th>Product</th><td>" + ProductText(record) + "</td></tr>\n";
    out += "<tr><th>Size</th><td>" + Number(record.bodyLines) + " lines, " + Number(record.bodyWords) +
           " words</td></tr>\n";
    // kNoMacro marks a macro that has no earlier body to point to, so the row is left out.
    if (plan.copyOf[index] != kNoMacro)
        out += "<tr><th>Same body as</th><td>" + PageLink(plan, plan.copyOf[index], "") + "</td></tr>\n";
    out += "</table>\n";
    out += "<section id=\"calls\">\n<h2>Calls</h2>\n" + CallList(plan, record) + "</section>\n";
    out += "<section id=\"callers\">\n<h2>Called by</h2>\n";
    if (plan.callers[index].empty()) {
        out += "<p>No macro of the archive calls it.</p>\n";
    } else {
        out += "<ul>\n";
        for (std::size_t caller : plan.callers[index]) out += "<li>" + PageLink(plan, caller, "") + "</li>\n";
        out += "</ul>\n";
    }
    out += "</section>\n";

    // A macro with a problem still gets its facts, calls and callers, but no text and no
    // cross-reference. The page is closed here because the function returns early.
    if (!problem.empty()) {
        out += "<p class=\"problem\">";
        AppendHtmlUtf8(out, problem);
        out += "</p>\n</body>\n</html>\n";
        return out;
    }
    // Made anew for each page and after the early return, so a page with a problem builds none.
    WordHtmlCache cache(names, settings);
    out += "<section id=\"text\">\n<h2>Text</h2>\n<pre class=\"wpm\">";
    out += "<span class=\"header\">";
    out += converter::kFileLabel;
    AppendHtml(out, converter::NameForFileLine(record.path));
    out += "</span><span class=\"header last\">";
    out += converter::kDescriptionLabel;
    AppendHtmlUtf8(out, record.description);
    out += "</span>";
    // The cache is only borrowed, so it has to exist until the writing is done.
    TextPage(plan, index, words, cache).Write(out);
    out += "</pre>\n</section>\n";
    CrossReferenceSection(out, words, names, settings);
    out += "</body>\n</html>\n";
    return out;
}

// Builds the script rows, the search keys and the plain list in one loop, then appends them in the
// order the page needs. Row i and key i belong to the same macro, which the script relies on.
std::string IndexPage(const SitePlan& plan, const std::string& title, const std::string& graphSvg,
                      const std::string& graphNote) {
    const std::vector<IndexRecord>& records = plan.index.records;
    const IndexSummary& summary = plan.index.summary;
    std::string out;
    // A rough guess that saves regrowing the string: 1000 macros reserve 408192 characters. A
    // wrong guess costs time, not correctness.
    out.reserve(records.size() * 400 + 8192);
    std::string heading = "Macros of " + HtmlUtf8(title);
    PageHead(out, heading, "", "index");
    out += "<h1>" + heading + "</h1>\n";
    // Both counts start equal; the script replaces the first one whenever it draws.
    out += "<div class=\"search\"><input id=\"q\" type=\"search\" autofocus "
           "placeholder=\"Search by name, description or command\" aria-label=\"Search\"> "
           "<span class=\"count\"><span id=\"shown\">" +
           Number(records.size()) + "</span> of " + Number(records.size()) + " macros</span></div>\n";
    // The seven headings must keep the order of the cells in ROWS and of the NUMERIC flags in the
    // script, which count columns from 0, so 3, 4 and 5 are the numbers. The table body is left
    // empty for the script to fill.
    out += "<table id=\"macros\">\n<thead><tr><th>Path</th><th>Description</th><th>Product</th>"
           "<th class=\"num\">Lines</th><th class=\"num\">Called by</th><th class=\"num\">Calls</th>"
           "<th>Warnings</th></tr></thead>\n<tbody></tbody>\n</table>\n"
           "<button id=\"more\" type=\"button\" hidden></button>\n";
    // Without the script, a plain list of the macros stands for the table.
    std::string plainList = "<noscript>\n<ul class=\"columns\">\n";
    // This opens a script element that is closed only at the end of the page, so the string must
    // not be added to the page before then.
    std::string rows = "<script>\nvar ROWS = [\n";
    std::string search = "var SEARCH = [\n";
    auto jsString = [](std::string& to, std::string_view text) {
        to += '"';
        AppendJsString(to, text);
        to += '"';
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        const IndexRecord& record = records[i];
        std::string warnings;
        // Several warnings share one cell with a line break between them. The text passed in must
        // already be HTML.
        auto warn = [&warnings](const std::string& html) {
            if (!warnings.empty()) warnings += "<br>";
            warnings += html;
        };
        if (!record.problem.empty()) warn("<span class=\"problem\">" + HtmlUtf8(record.problem) + "</span>");
        for (const CalledMacro& call : record.calls)
            if (call.status == CallStatus::Missing)
                warn(std::string("<span class=\"missing\">") + CallKindName(call.kind) + " " + HtmlUtf8(call.name) +
                     " missing</span>");
        // The index lies one folder above the macro pages, hence the "m/" here and in the links
        // that follow.
        if (plan.copyOf[i] != kNoMacro) warn("same body as " + PageLink(plan, plan.copyOf[i], "m/"));
        std::string link = PageLink(plan, i, "m/");
        plainList += "<li class=\"path\">" + link + "</li>\n";
        rows += "[";
        jsString(rows, link);
        rows += ",";
        jsString(rows, HtmlUtf8(record.description));
        rows += ",";
        jsString(rows, ProductText(record));
        // Written without quotes, as numbers, so that the columns sort by value: 9 before 10.
        rows += "," + Number(record.bodyLines) + "," + Number(plan.callers[i].size()) + "," +
                Number(record.calls.size()) + ",";
        jsString(rows, warnings);
        // The last row takes no comma: of three rows, those with i = 0 and 1 get one. With no
        // records the loop does not run and the array stays empty.
        rows += i + 1 < records.size() ? "],\n" : "]\n";
        // The key is searched but never shown, so the name is not escaped for HTML. The script
        // lower-cases it and keeps a row when every typed word occurs somewhere in it.
        std::string key = FileNameUtf8(plan.shown[i]) + " " + record.description;
        for (const auto& [command, count] : record.commands) key += " " + command;
        jsString(search, key);
        search += i + 1 < records.size() ? ",\n" : "\n";
    }
    out += plainList + "</ul>\n</noscript>\n";

    out += "<section id=\"summary\">\n<h2>Summary</h2>\n<h3>Calls of missing macros</h3>\n";
    std::string missing;
    for (std::size_t i : summary.callingMissing)
        for (const CalledMacro& call : records[i].calls)
            if (call.status == CallStatus::Missing)
                missing += "<li>" + PageLink(plan, i, "m/") + " " + CallKindName(call.kind) + " <span class=\"missing\">" +
                           HtmlUtf8(call.name) + "</span></li>\n";
    // Counts with the same condition that picked the items above, so the number in the heading
    // agrees with the list. Each comparison adds 0 or 1.
    std::size_t missingCount = 0;
    for (std::size_t i : summary.callingMissing)
        for (const CalledMacro& call : records[i].calls) missingCount += call.status == CallStatus::Missing;
    out += missing.empty() ? "<p>None.</p>\n" : Folded("<ul id=\"missing\">\n" + missing + "</ul>\n", missingCount, "calls");
    out += "<h3>Macros no other macro calls</h3>\n";
    if (summary.neverCalled.empty()) {
        out += "<p>None.</p>\n";
    } else {
        std::string list = "<ul id=\"uncalled\" class=\"columns\">\n";
        for (std::size_t i : summary.neverCalled) list += "<li>" + PageLink(plan, i, "m/") + "</li>\n";
        // The count is that of the macros listed, so Folded leaves the list open up to its limit.
        out += Folded(list + "</ul>\n", summary.neverCalled.size(), "macros");
    }
    out += "<h3>Identical copies</h3>\n";
    if (summary.identical.empty()) {
        out += "<p>None.</p>\n";
    } else {
        std::string list = "<ul id=\"copies\">\n";
        for (const std::vector<std::size_t>& group : summary.identical) {
            list += "<li>";
            // A comma goes before every link but the first of its group.
            for (std::size_t k = 0; k < group.size(); ++k) list += (k ? ", " : "") + PageLink(plan, group[k], "m/");
            list += "</li>\n";
        }
        // Counts the groups, not the macros in them: two groups of three copies show as 2.
        out += Folded(list + "</ul>\n", summary.identical.size(), "groups");
    }
    // Unlike the lists above, this one is left out altogether when there is nothing to report.
    if (!summary.problems.empty()) {
        out += "<h3>Files that could not be read</h3>\n<ul id=\"problems\">\n";
        for (const ArchiveProblem& problem : summary.problems)
            out += "<li>" + HtmlUtf8(problem.path) + ": " + HtmlUtf8(problem.reason) + "</li>\n";
        out += "</ul>\n";
    }
    out += "</section>\n<section id=\"graph\">\n<h2>Call graph</h2>\n";
    // The drawing goes in unescaped and must be finished markup. Without one, the note takes its
    // place and is escaped as text.
    if (!graphSvg.empty()) {
        out += "<p class=\"legend\">Solid: chain. Dashed: nest. Dotted: shell macro. Red: a file the archive does not "
               "hold. Each macro is a link to its page.</p>\n<div class=\"graph\">\n" + graphSvg + "</div>\n";
    } else {
        out += "<p>" + Html(graphNote) + "</p>\n";
    }
    out += "</section>\n";
    // The data must come before the script that reads it, and both come after the table, search
    // box and button, because the script looks these up as soon as it runs.
    out += rows + "];\n" + search + "];\n</script>\n<script>" + kIndexScript + "</script>\n</body>\n</html>\n";
    return out;
}

// Tells a macro page by its fixed opening, leaving the title free. The bytes must reach as far as
// the opening of the main heading; anything shorter gives false. A page whose head was written
// with other wording is not recognised.
bool IsMacroPageStart(std::string_view bytes) {
    // The head of a page with an empty title, cut where the title goes: a title is
    // escaped text, so the first "</title>" ends it.
    static const std::pair<std::string, std::string> kAround = [] {
        // Taken from the functions that write the page, so the comparison follows any change to
        // them. It is built once, on the first call.
        std::string head;
        PageHead(head, "", "../", "macro");
        head += kMacroPageNav;
        const std::size_t title = head.find("</title>");
        return std::make_pair(head.substr(0, title), head.substr(title));
    }();
    const auto& [before, after] = kAround;
    // substr cuts at the end of the bytes, so a short input simply fails to match.
    if (bytes.substr(0, before.size()) != before) return false;
    // The search starts behind the part already matched, and the second part begins with this same
    // closing tag, so the comparison starts at the tag.
    const std::size_t end = bytes.find("</title>", before.size());
    return end != std::string_view::npos && bytes.substr(end, after.size()) == after;
}

// The selectors must agree with the class names and ids that the functions above write. Lines of
// the body are separated by the block display of .line alone, as EndLine writes no line feed. The
// string is built once, and the reference stays good while the program runs.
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
#more { font: inherit; margin: .6em 0; padding: .3em .8em; }
table { border-collapse: collapse; }
#macros { width: 100%; table-layout: fixed; }
#macros th:nth-child(1) { width: 15%; } #macros th:nth-child(2) { width: 27%; }
#macros th:nth-child(3) { width: 17%; } #macros th:nth-child(4), #macros th:nth-child(6) { width: 5%; }
#macros th:nth-child(5) { width: 8%; }
#macros td { overflow-wrap: anywhere; }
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
pre.wpm .header.last { margin-bottom: 1.4em; }
pre.wpm .line { display: block; padding-right: 1em; }
pre.wpm .line:target { background: #fff3bf; }
pre.wpm .ln { display: inline-block; width: 6ch; margin-right: 2ch; text-align: right; color: #98a3b0; text-decoration: none; }
.command { color: #1d4f91; font-weight: bold; }
.key { color: #7a3e9d; }
.parameterised { color: #8a5a00; }
.var { color: #00766c; }
.unknown { color: #b03020; text-decoration: underline dotted; }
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

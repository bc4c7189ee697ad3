// quillkit site, run as a program over a small archive built here: the pages are read
// back with an HTML parser (tests/site/check_site.py), which also checks that they are
// well formed and that every link finds its file or anchor; then the links, anchors,
// classes and escaping that matter are checked, and two pages compared whole.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/macro_builder.h"
#include "support/notation_words.h"
#include "support/test_files.h"

namespace quillkit::testing {
namespace {

using nlohmann::json;

const std::string kDescription = "Starts <script>alert('x')</script> & \"more\"\x01";
// The description as the page shows it: the control character as its picture.
const std::string kShownDescription = "Starts <script>alert('x')</script> & \"more\"\xE2\x90\x81";

std::string Macro(const std::string& description, const std::string& body) {
    return MacroBuilder().Description(description).Words(NotationWords(body)).String();
}

// The archive: a macro that calls, nests, chains and starts a shell macro (one call
// finds nothing), labels gone to, called and named in a case list, two names that differ only in case, two
// macros with the same body, and one in a folder below.
void BuildArchive(const TempDir& dir) {
    std::filesystem::create_directories(dir / "archive/sub");
    dir.Write("archive/main.wpm", Macro(kDescription,
                                        "{;}Start {Home} here~\n"
                                        "{LABEL}top~a<b&c\n"
                                        "{CALL}sub~{GO}top~\n"
                                        "{GO}nowhere~\n"
                                        "{NEST}helper~{CHAIN}Report~\n"
                                        "{SHELL MACRO}tool~{CHAIN}gone~\n"
                                        "{LABEL}sub~{ASSIGN}total~1~{RETURN}\n"
                                        "{CASE}{VARIABLE}n~~1~Top~2~else where~~"));
    dir.Write("archive/helper.wpm", Macro("Helps", "{ASSIGN}x~1~\n"));
    dir.Write("archive/copy.wpm", Macro("A copy", "{ASSIGN}x~1~\n"));
    dir.Write("archive/REPORT.WPM", Macro("Upper", "{Home}\n"));
    dir.Write("archive/Report.wpm", Macro("Lower", "{End}\n"));
    dir.Write("archive/tool.shm", Macro("Shell tool", "{QUIT}"));
    dir.Write("archive/sub/deep.wpm", Macro("Deep", "{CHAIN}main~"));
}

RunOptions InFolder(const TempDir& dir) {
    RunOptions options;
    options.workingDirectory = dir.Path();
    return options;
}

struct Site {
    ProgramResult run;
    json pages;
};

Site MakeSite(const TempDir& dir, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"site", "archive", "-o", "site"};
    args.insert(args.end(), extra.begin(), extra.end());
    Site site;
    site.run = RunProgram(ProgramFile("quillkit"), args, InFolder(dir));
    ProgramResult check = RunProgram("/usr/bin/env", {"python3", std::string(QUILLKIT_SOURCE_DIR) + "/tests/site/check_site.py",
                                                      dir / "site"});
    EXPECT_EQ(check.err, "");
    EXPECT_EQ(check.status, 0);
    site.pages = json::parse(check.out.empty() ? "{}" : check.out);
    return site;
}

std::vector<std::string> Texts(const json& page, const std::string& cls) {
    if (!page["classes"].contains(cls)) return {};
    return page["classes"][cls].get<std::vector<std::string>>();
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

bool HasLink(const json& page, const std::string& href, const std::string& text, const std::string& cls) {
    for (const json& link : page["links"])
        if (link[0] == href && link[1] == text && link[2] == cls) return true;
    return false;
}

TEST(QuillkitSite, WritesAPageForEveryMacroAndTheIndex) {
    TempDir dir;
    BuildArchive(dir);
    Site site = MakeSite(dir);
    EXPECT_EQ(site.run.status, 0) << site.run.err;
    EXPECT_EQ(site.run.out, "");
    EXPECT_EQ(site.run.err, "7 macros, 9 files written, 0 not readable, 0 failed\n");
    std::vector<std::string> names;
    for (const auto& [name, page] : site.pages.items()) names.push_back(name);
    // The two names that differ in case have a page each; "/" in a path becomes "~".
    EXPECT_EQ(names, (std::vector<std::string>{"index.html", "m/REPORT.WPM.html", "m/Report.wpm-2.html",
                                               "m/copy.wpm.html", "m/helper.wpm.html", "m/main.wpm.html",
                                               "m/sub~deep.wpm.html", "m/tool.shm.html"}));
    EXPECT_TRUE(dir.Exists("site/site.css"));
}

TEST(QuillkitSite, MacroPageLinksLabelsAndCallsAndEscapesItsText) {
    TempDir dir;
    BuildArchive(dir);
    Site site = MakeSite(dir);
    const json& page = site.pages["m/main.wpm.html"];
    EXPECT_EQ(page["title"], "main.wpm");
    EXPECT_EQ(Texts(page, "description"), std::vector<std::string>{kShownDescription});
    // Typed "<" and "&" of the body are text, not markup.
    EXPECT_EQ(page["byId"]["L2"], "2{LABEL}top~a<b&c");

    // A label's first definition is an anchor; {GO} and {CALL} link to it, or are
    // marked when the macro has no such label.
    EXPECT_EQ(page["byId"]["label-TOP"], "top");
    EXPECT_EQ(page["byId"]["label-SUB"], "sub");
    EXPECT_TRUE(HasLink(page, "#label-SUB", "sub", "label-ref"));
    EXPECT_TRUE(HasLink(page, "#label-TOP", "top", "label-ref"));
    // So do the labels of a case list (a name in any case; typed spaces join none),
    // but not its expression or values.
    EXPECT_TRUE(HasLink(page, "#label-TOP", "Top", "label-ref"));
    EXPECT_EQ(Texts(page, "missing"), (std::vector<std::string>{"GONE", "nowhere", "gone", "else\xC2\xB7where"}));

    // Chains, nests and shell macros link to the called macro's page; of two names
    // that differ in case the first in the archive's order answers.
    EXPECT_TRUE(HasLink(page, "helper.wpm.html", "helper", "call"));
    EXPECT_TRUE(HasLink(page, "REPORT.WPM.html", "Report", "call"));
    EXPECT_TRUE(HasLink(page, "tool.shm.html", "tool", "call"));

    // The highlighting.
    EXPECT_TRUE(Has(Texts(page, "comment"), "{;}Start\xC2\xB7{Home}\xC2\xB7here~"));
    EXPECT_TRUE(Has(Texts(page, "command"), "{SHELL MACRO}"));
    EXPECT_TRUE(Has(Texts(page, "key"), "{Home}"));
    EXPECT_TRUE(Has(Texts(page, "tilde"), "~"));
    EXPECT_TRUE(Has(Texts(page, "typed-space"), "\xC2\xB7"));

    // The cross-reference: the sections of the listing, each line a link to its line.
    EXPECT_EQ(Texts(page, "name"),
              (std::vector<std::string>{"{;}", "{ASSIGN}", "{CALL}", "{CASE}", "{CHAIN}", "{GO}", "{HOME}", "{LABEL}",
                                        "{NEST}", "{RETURN}", "{SHELL MACRO}", "{VARIABLE}", "N", "TOTAL", "ELSEWHERE",
                                        "NOWHERE", "SUB", "TOP", "GONE", "HELPER", "REPORT", "TOOL"}));
    EXPECT_TRUE(HasLink(page, "#L3", "3", ""));
    EXPECT_NE(page["byId"]["xref"].get<std::string>().find("Warning: Commands within comments on these lines: 1"),
              std::string::npos);

    // The pages of its callers, and the one that calls it.
    EXPECT_TRUE(HasLink(site.pages["m/helper.wpm.html"], "main.wpm.html", "main.wpm", ""));
    EXPECT_EQ(site.pages["m/Report.wpm-2.html"]["byId"]["callers"], "\nCalled by\nNo macro of the archive calls it.\n");
    // sub/deep.wpm chains "main", which its own folder does not hold.
    EXPECT_EQ(Texts(site.pages["m/sub~deep.wpm.html"], "missing"), (std::vector<std::string>{"MAIN", "main"}));
}

TEST(QuillkitSite, IndexListsEveryMacroWithTheSummary) {
    TempDir dir;
    BuildArchive(dir);
    Site site = MakeSite(dir);
    const json& index = site.pages["index.html"];
    EXPECT_EQ(Texts(index, "path"), (std::vector<std::string>{"REPORT.WPM", "Report.wpm", "copy.wpm", "helper.wpm",
                                                              "main.wpm", "sub/deep.wpm", "tool.shm"}));
    EXPECT_TRUE(HasLink(index, "m/Report.wpm-2.html", "Report.wpm", ""));
    EXPECT_NE(index["byId"]["missing"].get<std::string>().find("main.wpm chain GONE"), std::string::npos);
    EXPECT_NE(index["byId"]["missing"].get<std::string>().find("sub/deep.wpm chain MAIN"), std::string::npos);
    EXPECT_EQ(index["byId"]["copies"], "\ncopy.wpm, helper.wpm\n");
    EXPECT_NE(index["byId"]["uncalled"].get<std::string>().find("Report.wpm"), std::string::npos);
    EXPECT_EQ(index["byId"]["uncalled"].get<std::string>().find("helper.wpm"), std::string::npos);
    // The description is text for its cell (HTML-escaped, then written into the script's
    // string with no character that could end the string or the script), not a script of
    // the page.
    std::string html = dir.Read("site/index.html");
    EXPECT_NE(html.find("\"Starts \\u0026lt;script\\u0026gt;alert(\\u0026#39;x\\u0026#39;)\\u0026lt;/script\\u0026gt; "
                        "\\u0026amp; \\u0026quot;more\\u0026quot;\xE2\x90\x81\","),
              std::string::npos);
    EXPECT_EQ(html.find("<script>alert"), std::string::npos);
    // Without the script, a list of links stands for the table (in the archive's order).
    EXPECT_NE(html.find("<noscript>\n<ul class=\"columns\">\n<li class=\"path\"><a href=\"m/REPORT.WPM.html\">"),
              std::string::npos);
    // The graph's nodes are links to the pages.
    EXPECT_TRUE(HasLink(index, "m/main.wpm.html", "main.wpm", "")) << "the graph needs Graphviz's dot";
}

TEST(QuillkitSite, SameArchiveGivesTheSameBytesWhateverTheThreads) {
    TempDir dir;
    BuildArchive(dir);
    MakeSite(dir, {"-j", "1"});
    std::map<std::string, std::string> first;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "site"))
        if (entry.is_regular_file()) first[entry.path().string()] = ReadFileBytes(entry.path().string());
    MakeSite(dir, {"-j", "8"});
    std::map<std::string, std::string> second;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "site"))
        if (entry.is_regular_file()) second[entry.path().string()] = ReadFileBytes(entry.path().string());
    EXPECT_EQ(first.size(), 9u);
    EXPECT_TRUE(first == second);
}

// The macro page compared whole with the one kept in tests/site (QUILLKIT_UPDATE_GOLDEN=1
// writes it anew after a change that is meant).
TEST(QuillkitSite, MacroPageIsTheKeptOne) {
    TempDir dir;
    BuildArchive(dir);
    MakeSite(dir);
    const std::string kept = std::string(QUILLKIT_SOURCE_DIR) + "/tests/site/main.wpm.html";
    std::string page = dir.Read("site/m/main.wpm.html");
    if (std::getenv("QUILLKIT_UPDATE_GOLDEN") != nullptr) WriteFileBytes(kept, page);
    EXPECT_EQ(page, ReadFileBytes(kept));
}

// A macro gone from the archive, and one renamed, leave pages from the run before;
// the next run removes those, and nothing else that is in the pages' folder.
TEST(QuillkitSite, ARunRemovesThePagesAnEarlierRunLeftAndNothingElse) {
    TempDir dir;
    BuildArchive(dir);
    MakeSite(dir);
    const std::string oldPage = dir.Read("site/m/helper.wpm.html");
    std::filesystem::remove(dir / "archive/helper.wpm");
    std::filesystem::rename(dir / "archive/copy.wpm", dir / "archive/twin.wpm");
    const std::pair<const char*, std::string> kKept[] = {
        {"site/m/notes.html", "<p>mine</p>\n"},                                // named like a page
        {"site/m/draft.wpm.html", oldPage.substr(0, oldPage.find("<nav>"))},   // begins like one, no more
        {"site/m/saved copy.html", oldPage},                                   // a page under another name
        {"site/m/HELPER.WPM.bak", oldPage},
        {"site/old.wpm.html", oldPage},                                        // not in the pages' folder
    };
    for (const auto& [name, bytes] : kKept) dir.Write(name, bytes);
    std::filesystem::create_symlink("../index.html", dir / "site/m/alias.wpm.html");

    ProgramResult run = RunProgram(ProgramFile("quillkit"), {"site", "archive", "-o", "site"}, InFolder(dir));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "6 macros, 8 files written, 2 old pages removed, 0 not readable, 0 failed\n");
    EXPECT_FALSE(dir.Exists("site/m/helper.wpm.html"));
    EXPECT_FALSE(dir.Exists("site/m/copy.wpm.html"));
    EXPECT_TRUE(dir.Exists("site/m/twin.wpm.html"));
    for (const auto& [name, bytes] : kKept) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dir.Read(name), bytes);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "site/m/alias.wpm.html"));
}

TEST(QuillkitSite, ReportsWhatItCannotUse) {
    TempDir dir;
    std::filesystem::create_directories(dir / "archive");
    dir.Write("archive/doc.wpm", std::string("\xFFWPC", 4) + std::string(12, '\0'));
    dir.Write("named.wpm", "not a macro at all");
    ProgramResult noTable =
        RunProgram(ProgramFile("quillkit"), {"site", "archive", "-o", "site", "--names", "missing.mrs"},
                   InFolder(dir));
    EXPECT_EQ(noTable.status, 2);
    EXPECT_NE(noTable.err.find("quillkit site: "), std::string::npos);
    ProgramResult run = RunProgram(ProgramFile("quillkit"), {"site", "archive", "named.wpm", "-o", "site"},
                                   InFolder(dir));
    // The document in the folder is passed over; the file named is reported.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "0 macros, 2 files written, 1 not readable, 0 failed\nquillkit: named.wpm is not a macro\n");
    EXPECT_EQ(run.out, "");
    EXPECT_NE(dir.Read("site/index.html").find("<li>named.wpm: named.wpm is not a macro</li>"), std::string::npos);
}

}  // namespace
}  // namespace quillkit::testing

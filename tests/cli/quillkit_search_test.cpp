// quillkit find, index and graph run as a user runs them, over small archives built in
// the test.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/document_builder.h"
#include "support/macro_builder.h"
#include "support/test_files.h"

namespace quillkit::testing {
namespace {

// These words go into a macro body as they stand. A command's arguments follow it as typed text,
// each closed by a tilde: kAssign and then "count~1~" is what the tools show as {ASSIGN}count~1~.
// kHome and kEnter are keys without arguments, shown as {Home} and {Enter}, and kVar1 is counted
// as {VAR 1}.
constexpr std::uint16_t kAssign = 0xFC01, kCall = 0xFC04, kCase = 0xFC07, kChain = 0xFC09, kGo = 0xFC14,
                        kLabel = 0xFC16, kNest = 0xFC18, kShellMacro = 0xFC1A, kVariable = 0xFC34,
                        kSystem = 0xFC35, kShellAssign = 0xFC3E, kHome = 0x8008, kEnter = 0x800A, kVar1 = 0xFF01;
// Ends a line of the macro without showing as a command: the search reports nothing for it and the
// index leaves it out of the command counts. It does move the line numbers and bodyLines.
constexpr std::uint16_t kLineEnd = 0x000A;

// The parent folders are made first, so a name such as "many/f0/m100.wpm" can be used without
// preparing its folder.
void Put(const TempDir& dir, const std::string& name, const MacroBuilder& macro) {
    std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
    dir.Write(name, macro.Bytes());
}

// Runs with the temporary directory as the current one, so relative arguments resolve there and
// the paths printed for them are relative too. That is what lets the expected output be written
// out in full.
ProgramResult Quillkit(const TempDir& dir, const std::vector<std::string>& args) {
    RunOptions options;
    options.workingDirectory = dir.Path();
    return RunProgram(ProgramFile("quillkit"), args, options);
}

// Paths that the program prints in full differ from run to run, so the directory becomes DIR
// before a comparison. The canonical form is looked for because a temporary directory reached
// through a symbolic link may be printed resolved. The loop ends because DIR holds no absolute
// path.
std::string WithoutDir(std::string text, const TempDir& dir) {
    const std::string path = std::filesystem::canonical(dir.Path()).string();
    for (std::size_t at; (at = text.find(path)) != std::string::npos;) text.replace(at, path.size(), "DIR");
    return text;
}

// A final line end adds no empty line, while empty lines inside the text are kept, so that index n
// is line n + 1. The carriage return is dropped, which makes CRLF and LF output read alike; a test
// of the line ends themselves has to compare the raw text.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A macro of four lines: an assignment, a key and typed text, a line long enough for
// the text form to break it, and a word split by a line end of the macro.
MacroBuilder Memo() {
    return MacroBuilder().Description("Letters and memos").Words(Join({
        {kAssign}, Typed("total~5~"), {kLineEnd},
        {kHome}, Typed("Dear Sir:"), {kLineEnd},
        Typed(std::string(198, 'a') + "needle"), {kLineEnd},
        Typed("nee"), {kLineEnd}, Typed("dle"), {kLineEnd},
    }));
}

// Gives each search test one macro at the top, one in a subfolder and a text file that is no
// macro. GoogleTest builds a new fixture object for each test, so files that one test adds belong
// to its own dir.
class FindTest : public ::testing::Test {
protected:
    void SetUp() override {
        Put(dir, "memo.wpm", Memo());
        // The braces of {x} are typed characters, not a command. The search must find them as
        // text, beside the real {Enter} key that follows.
        Put(dir, "sub/other.wpm", MacroBuilder().Description("Other").Words(Join({Typed("Total{x}"), {kEnter}})));
        // Holds a word that the tests look for, so a folder search that took in plain text files
        // would give an extra hit.
        dir.Write("sub/readme.txt", "needle\n");
    }
    TempDir dir;
};

TEST_F(FindTest, LinesAreNumberedAsTheConvertedText) {
    const std::string longLine = std::string(198, 'a') + "needle";
    // The failure messages read the first two arguments, so each case needs at least two.
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        // Brace names in any letter case; the text of a typed space as a blank or the dot.
        {{"{assign}total~", "memo.wpm"}, "memo.wpm:4:{ASSIGN}total~5~\n"},
        {{"{HOME}Dear Sir", "."}, "./memo.wpm:5:{Home}Dear\xC2\xB7Sir:\n"},
        {{"Dear\xC2\xB7Sir", "memo.wpm"}, "memo.wpm:5:{Home}Dear\xC2\xB7Sir:\n"},
        // Across the text form's break of a long line: at the line where the match begins.
        {{"needle", "memo.wpm"}, "memo.wpm:6:" + longLine + "\n"},
        {{"edle", "memo.wpm"}, "memo.wpm:7:" + longLine + "\n"},
        {{"-i", "TOTAL", "."}, "./memo.wpm:4:{ASSIGN}total~5~\n./sub/other.wpm:4:Total{x}{Enter}\n"},
        {{"-e", "D[a-z]+r", "memo.wpm"}, "memo.wpm:5:{Home}Dear\xC2\xB7Sir:\n"},
        {{"-e", "^{home}", "memo.wpm"}, "memo.wpm:5:{Home}Dear\xC2\xB7Sir:\n"},
        {{"-e", "^dle$", "memo.wpm"}, "memo.wpm:9:dle\n"},
        {{"-l", "e", "."}, "./memo.wpm\n./sub/other.wpm\n"},
        {{"-c", "e", "."}, "./memo.wpm:5\n./sub/other.wpm:2\n"},
        {{"--description", "memos", "."}, "./memo.wpm:2:Description    Letters and memos\n"},
        {{"--color", "always", "Sir", "memo.wpm"},
         "\x1b[35mmemo.wpm\x1b[0m:\x1b[32m5\x1b[0m:{Home}Dear\xC2\xB7\x1b[1;31mSir\x1b[0m:\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"find"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProgramResult r = Quillkit(dir, args);
        EXPECT_EQ(r.out, c.out) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.status, 0) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.err, "") << c.args[0];
    }
    // The numbers are those of the text the converter writes.
    ProgramResult converted = RunProgram(ProgramFile("tarvessa"), {"/i" + dir / "memo.wpm", "/o" + dir / "memo.txt"});
    // Stops here if the conversion failed, since there would be no converted text worth reading.
    ASSERT_EQ(converted.status, 0) << converted.out;
    std::vector<std::string> text = Lines(dir.Read("memo.txt"));
    // Guards the fixed indexes below, the highest of which is 8.
    ASSERT_GE(text.size(), 9u);
    EXPECT_EQ(text[3], "{ASSIGN}total~5~");
    // Past the 198 letters only "ne" fits before the break at 200 characters. The converter marks
    // the break with {(*} at the end of one line and {*)} at the start of the next. The search
    // joins the two parts and leaves the marks out.
    EXPECT_EQ(text[5].substr(198), "ne{(*}");
    EXPECT_EQ(text[6], "{*)}edle");
    EXPECT_EQ(text[8], "dle");
}

// One run of quillkit find: its arguments and all that it should give.
struct FindCase {
    // Holds what follows the word find. At least two are needed, as CheckFind names the first two
    // in its messages.
    std::vector<std::string> args;
    // The cases expect 0 when something matched, 1 when nothing did and 2 when a source or the
    // pattern was bad. A bad source gives 2 even if another file matched.
    int status;
    // Both streams are compared whole, so an unexpected warning fails the case just as a wrong
    // match does.
    std::string out, err;
};

// Uses EXPECT throughout, so a wrong status still shows the two streams, and the caller's loop
// goes on to its next case.
void CheckFind(const TempDir& dir, const FindCase& c) {
    std::vector<std::string> args{"find"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramResult r = Quillkit(dir, args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(r.out, c.out) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(r.err, c.err) << c.args[0] << " " << c.args[1];
}

// A WordPerfect 5 document is searched as the macro it holds, numbered as the text of
// that macro; a keyed one is reported, and a text file named on the command line is
// neither.
TEST(QuillkitFindTest, DocumentsAreSearchedAsTheirMacros) {
    TempDir dir;
    dir.Write("letter.wp", DocumentBuilder()
                               .Text("File           letter").HardReturn()
                               .Text("Description    A letter & more").HardReturn().HardReturn()
                               .BoldOn().Text("{Home}").BoldOff().Text("Dear Madam").HardReturn()
                               .Text("Yours").String());
    // Carries the same words as letter.wp, so listing it as a match would show up in the output.
    // The folder search must report it, still list letter.wp and end with status 2.
    dir.Write("keyed.wp", DocumentBuilder().EncryptionKey(0x1234).Text("Dear Madam").String());
    // Also holds the searched word. The walk of the folder passes it over in silence; it is an
    // error only when named as an argument.
    dir.Write("plain.txt", "Dear Madam\n");
    const FindCase cases[] = {
        {{"{home}Dear", "letter.wp"}, 0, "letter.wp:4:{Home}Dear\xC2\xB7Madam\n", ""},
        {{"Yours", "letter.wp"}, 0, "letter.wp:5:Yours\n", ""},
        {{"--description", "& more", "letter.wp"}, 0, "letter.wp:2:Description    A letter & more\n", ""},
        {{"-l", "Madam", "."}, 2, "./letter.wp\n", "quillkit find: ./keyed.wp is password-protected: save it without a password first\n"},
        {{"-l", "Madam", "plain.txt"}, 2, "", "quillkit find: plain.txt is neither a macro nor a WordPerfect 5 document\n"},
    };
    for (const FindCase& c : cases) CheckFind(dir, c);
}

TEST_F(FindTest, ExitStatusesAndMatchesThatAreNotThere) {
    const FindCase cases[] = {
        // A line end of the macro ends a line: "nee" and "dle" are two lines.
        {{"eedle", "memo.wpm"}, 0, "memo.wpm:6:" + std::string(198, 'a') + "needle\n", ""},
        {{"nee dle", "memo.wpm"}, 1, "", ""},
        {{"--body", "memos", "memo.wpm"}, 1, "", ""},
        // The text file among the macros is not searched.
        {{"-l", "needle", "sub"}, 1, "", ""},
        // An unreadable source is reported and the search goes on.
        {{"-l", "Sir", "gone.wpm", "memo.wpm"}, 2, "memo.wpm\n", "quillkit find: gone.wpm: No such file or directory\n"},
        {{"-e", "(", "memo.wpm"}, 2, "", "quillkit find: Bad regular expression: missing ): (\n"},
        {{"{x}", "."}, 0, "./sub/other.wpm:4:Total{x}{Enter}\n", "Warning: {x} not recognized. Treating as text\n"},
    };
    for (const FindCase& c : cases) CheckFind(dir, c);
}

// Fixed text and the same text as an expression find the same lines with the shipped
// table: a macro passed over unread by the fixed search must hold no match.
TEST_F(FindTest, FixedTextFindsWhatTheExpressionFinds) {
    // These three sit between typed letters to check how they appear in the searched text. kEnds
    // leaves nothing, so "ab" is found across it; kHighTyped appears as the bytes C2 BF and kWpDel
    // as the byte 7F.
    constexpr std::uint16_t kEnds = 0x0000, kHighTyped = 0x0085, kWpDel = 0x050C;
    // The description and the {Home} key both hold "ome", so one pattern has to be found in a
    // heading line and inside a command's name.
    Put(dir, "more/words.wpm", MacroBuilder().Description("Home and away").Words(Join({
        {kHome}, Typed("x"), {kLineEnd},
        Typed("a"), {kEnds}, Typed("b"), {kLineEnd},
        Typed("p"), {kHighTyped}, Typed("q"), {kWpDel}, Typed("r"), {kLineEnd},
        Typed("dear sir"), {kLineEnd},
    })));
    // The expression is the fixed text with braces, brackets and the star escaped where they would
    // be special. The dot that stands for a typed blank is written as a blank there.
    struct Case {
        std::string fixed, expression;
    } cases[] = {
        {"ome", "ome"},
        {"me}x", "me\\}x"},
        {"{home}x", "\\{Home\\}x"},
        {"ab", "ab"},
        {"p\xC2\xBFq", "p\xC2\xBFq"},
        {"q\x7Fr", "q\x7Fr"},
        {"r sir", "r sir"},
        {"r\xC2\xB7sir", "r sir"},
        {"and away", "and away"},
        {"needle", "needle"},
        {"e{(*}", "e\\{\\(\\*\\}"},
    };
    for (const Case& c : cases) {
        // An empty mode means no option. The three modes cover matching lines, file names and
        // counts, so a file wrongly passed over shows in each of them.
        for (const char* mode : {"", "-l", "-c"}) {
            std::vector<std::string> fixed{"find", c.fixed, "."}, expression{"find", "-e", c.expression, "."};
            if (*mode) {
                // The option goes straight after the word find and before the pattern.
                fixed.insert(fixed.begin() + 1, mode);
                expression.insert(expression.begin() + 1, mode);
            }
            ProgramResult f = Quillkit(dir, fixed), e = Quillkit(dir, expression);
            // The two runs are held against each other and not against a written result. The
            // status check below is what keeps two empty outputs from passing as agreement.
            EXPECT_EQ(f.out, e.out) << c.fixed << " " << mode;
            EXPECT_EQ(f.status, e.status) << c.fixed << " " << mode;
            // Only the break mark must be absent, since it belongs to the converter's text and not
            // to the macro. Each other pattern must be found at least once.
            EXPECT_EQ(f.status, c.fixed == "e{(*}" ? 1 : 0) << c.fixed << " " << mode;
        }
    }
}

// Files found in many folders are listed in the order of the walk, whatever the number
// of threads, however many of them there are.
TEST_F(FindTest, ManyFilesInTheOrderOfTheWalk) {
    // Filled while the files are made, in the order of folder and then name, so the loop order
    // below has to stay that of the walk.
    std::string expected;
    for (int folder = 0; folder < 3; ++folder) {
        for (int k = 0; k < 40; ++k) {
            // Counting from 100 keeps the numbers at three digits, so the order by name is the
            // order of k. With plain numbers m10 would sort before m2.
            const std::string name = "many/f" + std::to_string(folder) + "/m" + std::to_string(100 + k) + ".wpm";
            Put(dir, name, MacroBuilder().Words(Typed(k % 3 == 0 ? "a needle" : "a pin")));
            // Every third file matches: k = 0, 3 and so on to 39, which is 14 in a folder and 42
            // of the 120 in all.
            if (k % 3 == 0) expected += name + "\n";
        }
    }
    // One thread gives the plain order, and the larger numbers let files finish out of turn, which
    // must not show in the output.
    for (const char* jobs : {"1", "3", "16"}) {
        ProgramResult r = Quillkit(dir, {"find", "-j", jobs, "-l", "needle", "many"});
        EXPECT_EQ(r.out, expected) << jobs;
        EXPECT_EQ(r.status, 0);
    }
}

// A tree with a macro of each kind: assignments and reads, a case list, labels, calls
// of every kind (one of them missing), and two macros with one body.
class IndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The case list sends value 1 to label one and 2 to label two, and only one is defined.
        // "sub" and "Sub" name the same macro, and "gone" has no file. The last line has no line
        // end, so four line ends make five body lines.
        Put(dir, "top/main.wpm",
            MacroBuilder().Description("Main").Words(Join({
                {kAssign}, Typed("count~1~"), {kLineEnd},
                {kVariable}, Typed("count~"), {kSystem}, Typed("cell~"), {kShellAssign}, Typed("sv~x~"), {kLineEnd},
                {kCase, kVar1}, Typed("~1~one~2~two~~"), {kLineEnd},
                {kLabel}, Typed("one~"), {kGo}, Typed("three~"), {kCall}, Typed("one~"), {kLineEnd},
                {kChain}, Typed("sub~"), {kNest}, Typed("Sub~"), {kNest}, Typed("gone~"), {kShellMacro},
                Typed("tool~"),
            })));
        // This macro and copy.wpm have the same body under different descriptions, so they must
        // count as identical.
        Put(dir, "top/sub.wpm", MacroBuilder().Description("Sub").Words(Join({Typed("hello"), {kEnter}})));
        Put(dir, "top/copy.wpm", MacroBuilder().Description("Copy").Words(Join({Typed("hello"), {kEnter}})));
        Put(dir, "top/tool.shm", MacroBuilder().Description("Tool").Words(Typed("x")));
    }
    TempDir dir;
};

// The index writes one JSON record to a line, the macros in path order and the summary last. Three
// jobs are asked for, so the order must hold with files read in parallel.
TEST_F(IndexTest, RecordsAndSummaryAsBuiltByHand) {
    ProgramResult r = Quillkit(dir, {"index", "top", "--jobs", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<nlohmann::json> records;
    for (const std::string& line : Lines(WithoutDir(r.out, dir))) records.push_back(nlohmann::json::parse(line));
    // Four macros and the summary. The fixed indexes into records below rely on this.
    ASSERT_EQ(records.size(), 5u);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < 4; ++i) paths.push_back(records[i]["path"]);
    EXPECT_EQ(paths, (std::vector<std::string>{"top/copy.wpm", "top/main.wpm", "top/sub.wpm", "top/tool.shm"}));

    const nlohmann::json& main = records[1];
    EXPECT_EQ(main["kind"], "macro");
    EXPECT_EQ(main["product"], 1);
    EXPECT_EQ(main["productName"], "WordPerfect");
    EXPECT_EQ(main["description"], "Main");
    EXPECT_EQ(main["bodyLines"], 5);
    EXPECT_EQ(main["assigns"], nlohmann::json({"COUNT"}));
    // {VAR 1} in the case list gives "1" and {VARIABLE}count~ gives COUNT. Names are put in
    // capitals.
    EXPECT_EQ(main["reads"], nlohmann::json({"1", "COUNT"}));
    EXPECT_EQ(main["systemVariables"], nlohmann::json({"CELL"}));
    EXPECT_EQ(main["shellAssigns"], nlohmann::json({"SV"}));
    EXPECT_EQ(main["labelsDefined"], nlohmann::json({"ONE"}));
    // ONE comes from both the case list and the call but is listed once. TWO is from the case list
    // and THREE from {GO}.
    EXPECT_EQ(main["labelsUsed"], nlohmann::json({"ONE", "THREE", "TWO"}));
    EXPECT_EQ(main["commands"], nlohmann::json({{"{ASSIGN}", 1}, {"{CALL}", 1}, {"{CASE}", 1}, {"{CHAIN}", 1},
                                                {"{GO}", 1}, {"{LABEL}", 1}, {"{NEST}", 2}, {"{SHELL ASSIGN}", 1},
                                                {"{SHELL MACRO}", 1}, {"{SYSTEM}", 1}, {"{VAR 1}", 1},
                                                {"{VARIABLE}", 1}}));
    // Ordered by kind and then by name. A callee in the archive keeps its path there, found
    // although the name is in capitals and the file's is not. The missing one gets the full path
    // where it was looked for, beside its caller.
    nlohmann::json calls = nlohmann::json::array({
        {{"kind", "chain"}, {"name", "SUB"}, {"path", "top/sub.wpm"}, {"status", "archive"}},
        {{"kind", "nest"}, {"name", "GONE"}, {"path", "DIR/top/GONE.wpm"}, {"status", "missing"}},
        {{"kind", "nest"}, {"name", "SUB"}, {"path", "top/sub.wpm"}, {"status", "archive"}},
        {{"kind", "shell"}, {"name", "TOOL"}, {"path", "top/tool.shm"}, {"status", "archive"}},
    });
    EXPECT_EQ(main["calls"], calls);
    // Only the body enters the digest: these two files differ in name and description.
    EXPECT_EQ(records[0]["bodyDigest"], records[2]["bodyDigest"]);
    EXPECT_NE(records[0]["bodyDigest"], records[1]["bodyDigest"]);

    const nlohmann::json& summary = records[4];
    EXPECT_EQ(summary["kind"], "summary");
    EXPECT_EQ(summary["macros"], 4);
    EXPECT_EQ(summary["callingMissing"],
              nlohmann::json::array({{{"path", "top/main.wpm"},
                                      {"missing", nlohmann::json::array({{{"kind", "nest"},
                                                                          {"name", "GONE"},
                                                                          {"path", "DIR/top/GONE.wpm"}}})}}}));
    // main.wpm calls sub.wpm and tool.shm, which leaves itself and the copy without a caller.
    EXPECT_EQ(summary["neverCalled"], nlohmann::json({"top/copy.wpm", "top/main.wpm"}));
    // ONE is both defined and used, so the unused list is empty but still present.
    EXPECT_EQ(summary["labels"], nlohmann::json::array({{{"path", "top/main.wpm"},
                                                         {"undefined", {"THREE", "TWO"}},
                                                         {"unused", nlohmann::json::array()}}}));
    // A list of groups, each a list of paths. array() is needed here, because nlohmann reads a
    // bare brace list of string-led pairs as an object and would make the first path a key.
    EXPECT_EQ(summary["identical"], nlohmann::json::array({{"top/copy.wpm", "top/sub.wpm"}}));
    EXPECT_EQ(summary["problems"], nlohmann::json::array());
}

TEST_F(IndexTest, CsvWithItsSummaryFile) {
    // Only two files are named, so the archive is smaller than the folder: copy.wpm takes no part,
    // and no identical macros are reported.
    ProgramResult r = Quillkit(dir, {"index", "top/main.wpm", "top/sub.wpm", "--format", "csv", "--summary", "s.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> rows = Lines(WithoutDir(r.out, dir));
    ASSERT_EQ(rows.size(), 3u);
    // Compares the first 40 characters only, which cuts the fifth column name short.
    EXPECT_EQ(rows[0].substr(0, 40), "path,folder,product,product_name,major_v");
    // Semicolons join several values within a field. The empty field after SV must stay, or the
    // later columns would shift.
    EXPECT_NE(rows[1].find(",COUNT,1;COUNT,SV,,CELL,ONE,ONE;THREE;TWO,"), std::string::npos) << rows[1];
    // tool.shm is not in this archive, but stands beside it.
    EXPECT_NE(rows[1].find("nest:GONE=!DIR/top/GONE.wpm;nest:SUB=top/sub.wpm;shell:TOOL=DIR/top/tool.shm"),
              std::string::npos)
        << rows[1];
    // Read raw and not through Lines, so the CRLF line ends are checked too. The shell macro is
    // not listed as missing because its file exists, though outside the archive.
    EXPECT_EQ(WithoutDir(dir.Read("s.csv"), dir),
              "finding,path,detail\r\n"
              "calls_missing,top/main.wpm,nest:GONE\r\n"
              "never_called,top/main.wpm,\r\n"
              "label_undefined,top/main.wpm,THREE\r\n"
              "label_undefined,top/main.wpm,TWO\r\n");
}

// Each body's lines, names and counts, whether or not the name table decodes the macro
// (a macro of version 5.2 is not one the shipped 5.1 table reads: no names, the same
// lines).
TEST(QuillkitIndexBodiesTest, LinesNamesAndCountsOfEachBody) {
    constexpr std::uint16_t kReturn = 0x000D, kTab = 0x0009, kNoKeystroke = 0x0000;
    struct Case {
        const char* name;
        std::vector<std::uint16_t> words;
        int lines;
        nlohmann::json assigns;
        nlohmann::json commands;
    };
    // An empty array and an empty object are not equal in nlohmann's JSON, so the two fields need
    // separate empty values.
    const nlohmann::json none = nlohmann::json::array(), noCommands = nlohmann::json::object();
    // A line end closes a line, so "ab" and a line end make 1 line, and empty keystrokes after it
    // open no second one, while a tab does. A name of 30 letters is cut to 20, and blanks and tabs
    // drop out of it: "ab cd", a tab and "ef" give ABCDEF. In "counts" two of the three {Home}
    // keys and the line end stand inside the assigned value and still count.
    const Case cases[] = {
        {"empty", {}, 0, none, noCommands},
        {"text", Typed("ab"), 1, none, noCommands},
        {"ends-at-line-end", Join({Typed("ab"), {kLineEnd}}), 1, none, noCommands},
        {"empty-keystrokes-after", Join({Typed("ab"), {kLineEnd, kNoKeystroke, kNoKeystroke}}), 1, none, noCommands},
        {"two-line-ends", {kLineEnd, kLineEnd}, 2, none, noCommands},
        {"return-ends-a-line", Join({Typed("a"), {kReturn}, Typed("b")}), 2, none, noCommands},
        {"a-tab-opens-a-line", {kLineEnd, kTab}, 2, none, noCommands},
        {"long-name-cut", Join({{kAssign}, Typed(std::string(30, 'q') + "~1~")}), 1,
         nlohmann::json({std::string(20, 'Q')}), {{"{ASSIGN}", 1}}},
        {"name-across-runs", Join({{kAssign}, Typed("ab cd"), {kTab}, Typed("ef~1~"), {kLineEnd}}), 1,
         nlohmann::json({"ABCDEF"}), {{"{ASSIGN}", 1}}},
        {"counts", Join({{kHome, kAssign}, Typed("x~"), {kHome, kLineEnd, kHome}, Typed("~")}), 2,
         nlohmann::json({"X"}), {{"{ASSIGN}", 1}, {"{Home}", 3}}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        Put(dir, std::string("t/") + c.name + ".wpm", MacroBuilder().Words(c.words));
        // The same words under version 5.2, so any difference between the two records comes from
        // the version alone.
        Put(dir, std::string("t/") + c.name + ".v52.wpm", MacroBuilder().Product(1, 5, 2).Words(c.words));
    }
    ProgramResult r = Quillkit(dir, {"index", "t"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Keyed by path, so that the checks don't depend on the order of the records.
    std::map<std::string, nlohmann::json> records;
    for (const std::string& line : Lines(r.out)) {
        nlohmann::json record = nlohmann::json::parse(line);
        // The summary record is left out, as it describes the whole archive and has no macro's
        // path to be kept under.
        if (record["kind"] == "macro") records[record["path"]] = record;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const nlohmann::json& decoded = records[std::string("t/") + c.name + ".wpm"];
        const nlohmann::json& other = records[std::string("t/") + c.name + ".v52.wpm"];
        EXPECT_EQ(decoded["bodyLines"], c.lines);
        EXPECT_EQ(decoded["assigns"], c.assigns);
        EXPECT_EQ(decoded["commands"], c.commands);
        // Asked with contains because the field is there only when something went wrong, and [] on
        // a const JSON object needs a key that exists.
        EXPECT_FALSE(decoded.contains("problem"));
        // The lines are counted from the words themselves, so they must agree even where no
        // command can be named.
        EXPECT_EQ(other["bodyLines"], c.lines);
        EXPECT_EQ(other["commands"], noCommands);
        EXPECT_TRUE(other.contains("problem"));
    }
}

// a chains to b, b nests a (a cycle), a starts a missing shell macro, and a chains to
// c in a folder of its own.
class GraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The quotes in the description must come out escaped in the DOT text. The name forms\c
        // has a folder part and is looked for from the current directory, not from tree, so it
        // ends as a missing macro although tree/forms/c.wpm exists.
        Put(dir, "tree/a.wpm",
            MacroBuilder().Description("First \"one\"").Words(Join({
                {kChain}, Typed("b~"), {kShellMacro}, Typed("tool~"), {kChain}, Typed("forms\\c~"),
            })));
        Put(dir, "tree/b.wpm", MacroBuilder().Description("Second").Words(Join({{kNest}, Typed("a~")})));
        // With an empty description the node's label is the file name alone, without a second
        // line.
        Put(dir, "tree/forms/c.wpm", MacroBuilder().Description("").Words(Typed("x")));
        // Neither calls nor is called. It belongs in the whole graph but must vanish when the
        // graph starts from b.
        Put(dir, "tree/lone.wpm", MacroBuilder().Description("Alone").Words(Typed("x")));
    }
    TempDir dir;
};

TEST_F(GraphTest, DotWhole) {
    // The chain to forms\c is looked for from the current folder, as dunmorex does.
    ProgramResult r = Quillkit(dir, {"graph", "tree"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Macros are numbered by path, m0 to m3, and missing callees apart from them, x0 and x1. m2
    // has no edge because the chain to forms\c leads to x0. Both edges between a and b carry the
    // cycle mark, since each lies on the loop.
    EXPECT_EQ(WithoutDir(r.out, dir),
              "digraph calls {\n"
              "  graph [rankdir=LR, fontname=\"Helvetica\", fontsize=11, newrank=true];\n"
              "  node [shape=box, style=\"rounded,filled\", fillcolor=\"#f2f2f2\", fontname=\"Helvetica\", "
              "fontsize=10];\n"
              "  edge [fontname=\"Helvetica\", fontsize=8];\n"
              "  m0 [label=\"a.wpm\\nFirst \\\"one\\\"\", tooltip=\"tree/a.wpm\"];\n"
              "  m1 [label=\"b.wpm\\nSecond\", tooltip=\"tree/b.wpm\"];\n"
              "  m3 [label=\"lone.wpm\\nAlone\", tooltip=\"tree/lone.wpm\"];\n"
              "  subgraph cluster_0 {\n"
              "    label=\"forms/\"; style=\"rounded\"; color=\"#9a9a9a\";\n"
              "    m2 [label=\"c.wpm\", tooltip=\"tree/forms/c.wpm\"];\n"
              "  }\n"
              "  x0 [label=\"C.wpm\\n(missing)\", tooltip=\"DIR/FORMS/C.wpm\", style=\"rounded,filled,dashed\", "
              "color=\"#c62828\", fillcolor=\"#ffebee\", fontcolor=\"#b71c1c\"];\n"
              "  x1 [label=\"TOOL.SHM\\n(missing)\", tooltip=\"DIR/tree/TOOL.SHM\", style=\"rounded,filled,dashed\", "
              "color=\"#c62828\", fillcolor=\"#ffebee\", fontcolor=\"#b71c1c\"];\n"
              "  m0 -> m1 [style=solid, label=\"chain (cycle)\", color=\"#6a1b9a\", fontcolor=\"#6a1b9a\", "
              "penwidth=2];\n"
              "  m0 -> x0 [style=solid, label=\"chain\"];\n"
              "  m0 -> x1 [style=dotted, arrowhead=vee, label=\"shell\"];\n"
              "  m1 -> m0 [style=dashed, arrowhead=empty, label=\"nest (cycle)\", color=\"#6a1b9a\", "
              "fontcolor=\"#6a1b9a\", penwidth=2];\n"
              "}\n");

    // Only what b reaches: a, b and a's callees.
    ProgramResult rooted = Quillkit(dir, {"graph", "tree", "--root", "B.WPM", "--no-clusters"});
    // The root is given in capitals and must still match b.wpm.
    ASSERT_EQ(rooted.status, 0) << rooted.err;
    EXPECT_EQ(rooted.out.find("lone.wpm"), std::string::npos);
    // The nodes keep the numbers of the whole graph's example: b is m1 and a is m0.
    EXPECT_NE(rooted.out.find("m1 -> m0"), std::string::npos);
    EXPECT_EQ(rooted.out.find("cluster"), std::string::npos);

    ProgramResult unknown = Quillkit(dir, {"graph", "tree", "--root", "nothing"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "quillkit graph: No macro nothing in the archive\n");
}

// The titles of the nodes and the ends of the edges in an SVG that dot made.
TEST_F(GraphTest, SvgFromGraphvizParsesWithTheNodesAndEdges) {
    // Only the SVG form needs dot, so its absence skips this test and leaves the DOT test running.
    if (std::system("command -v dot >/dev/null 2>&1") != 0) GTEST_SKIP() << "Graphviz's dot is not installed";
    ProgramResult r = Quillkit(dir, {"graph", "tree", "--format", "svg", "-o", "calls.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = dir.Read("calls.svg");
    // The SVG that dot writes names an external document type; XML_PARSE_NONET keeps libxml2 from
    // using the network for it.
    xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "calls.svg", nullptr, XML_PARSE_NONET);
    ASSERT_NE(doc, nullptr);
    std::set<std::string> nodes, edges;
    // A stack of elements still to visit takes the place of recursion. The order of the visits
    // doesn't matter, as the results go into sets.
    std::vector<xmlNodePtr> todo{xmlDocGetRootElement(doc)};
    while (!todo.empty()) {
        xmlNodePtr n = todo.back();
        todo.pop_back();
        // The children are pushed before the test below can skip this element. Otherwise the
        // groups inside svg, which is no g itself, would never be reached.
        for (xmlNodePtr child = n->children; child; child = child->next)
            if (child->type == XML_ELEMENT_NODE) todo.push_back(child);
        if (n->type != XML_ELEMENT_NODE || std::string(reinterpret_cast<const char*>(n->name)) != "g") continue;
        // xmlGetProp returns a copy that the caller must free, or null without the attribute. The
        // text goes into kind before the copy is freed.
        xmlChar* cls = xmlGetProp(n, reinterpret_cast<const xmlChar*>("class"));
        std::string kind = cls ? reinterpret_cast<const char*>(cls) : "";
        xmlFree(cls);
        // Looks at direct children only, so a group that encloses the nodes doesn't take their
        // titles as its own.
        for (xmlNodePtr child = n->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE || std::string(reinterpret_cast<const char*>(child->name)) != "title")
                continue;
            // This is an allocated string too, freed after the set has copied it. Entities are
            // decoded, so an edge reads as "m0->m1".
            xmlChar* title = xmlNodeGetContent(child);
            if (kind == "node") nodes.insert(reinterpret_cast<const char*>(title));
            if (kind == "edge") edges.insert(reinterpret_cast<const char*>(title));
            xmlFree(title);
        }
    }
    xmlFreeDoc(doc);
    EXPECT_EQ(nodes, (std::set<std::string>{"m0", "m1", "m2", "m3", "x0", "x1"}));
    EXPECT_EQ(edges, (std::set<std::string>{"m0->m1", "m0->x0", "m0->x1", "m1->m0"}));
}

TEST(QuillkitGraphTest, SaysHowToInstallGraphviz) {
    TempDir dir;
    Put(dir, "a.wpm", MacroBuilder().Words(Typed("x")));
    RunOptions options;
    options.workingDirectory = dir.Path();
    // PATH names just the temporary directory, which holds a.wpm and no dot, so Graphviz can't be
    // found even where it is installed. The run is set up here because the Quillkit helper takes
    // no environment.
    options.env["PATH"] = dir.Path();
    ProgramResult r = RunProgram(ProgramFile("quillkit"), {"graph", "a.wpm", "--format", "svg"}, options);
    EXPECT_EQ(r.status, 2);
    // No part of a graph may reach the output when the picture can't be made.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("sudo apt-get install graphviz"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace quillkit::testing

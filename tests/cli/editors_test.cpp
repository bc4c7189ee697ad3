// The editor files: the Vim syntax file and its file-type detection, run in a real Vim,
// and the VS Code grammar, run in the TextMate engine VS Code uses (node with
// tests/editors/node_modules, which "make test" installs), on the same texts in code
// page 437 and in UTF-8, and with the names of another table.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/code_page.h"
#include "support/macro_builder.h"
#include "support/name_file_builder.h"
#include "support/test_files.h"

namespace quillkit::testing {
namespace {

const std::string kSource = QUILLKIT_SOURCE_DIR;
const std::string kBuild = QUILLKIT_BUILD_DIR;
const std::string kVimSyntax = "vim/syntax/quillkit.vim";
const std::string kGrammar = "vscode/syntaxes/quillkit.tmLanguage.json";

// A program found on PATH, or "" when there is none.
std::string OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string file = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(file.c_str(), X_OK) == 0) return file;
    }
    return "";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A place in a text: the character `offset` characters after the start of the first
// occurrence of `needle` (plain ASCII, so that it reads the same in both code pages).
struct Place {
    std::string needle;
    int offset;
};

std::string CasesFile(const std::vector<Place>& places) {
    std::string cases;
    for (const Place& p : places) cases += std::to_string(p.offset) + " " + p.needle + "\n";
    return cases;
}

// Vim as a user's Debian Vim reads a file (UTF-8 inside, a file that is not UTF-8 read
// as latin1), with the editor files of `runtime` on its runtime path. The first line
// is the file type Vim gave the file, then the syntax group at each place.
std::vector<std::string> VimGroups(const TempDir& dir, const std::string& runtime, const std::string& file,
                                   const std::vector<Place>& places) {
    std::string vim = OnPath("vim");
    if (vim.empty()) ADD_FAILURE() << "vim is missing: scripts/ensure-deps test installs it";
    dir.Write("vim-cases", CasesFile(places));
    RunOptions options;
    options.env["HOME"] = dir.Path();   // no ~/.vim of the user's
    ProgramResult r = RunProgram(
        vim, {"-Nu", "NONE", "-i", "NONE", "-es", "-c", "set encoding=utf-8 fileencodings=ucs-bom,utf-8,latin1",
              "-c", "set runtimepath^=" + runtime, "-c", "filetype on", "-c", "syntax on", "-c",
              "let g:cases = '" + dir / "vim-cases" + "' | let g:out = '" + dir / "vim-out" + "'", "-c",
              "edit " + dir / file, "-S", kSource + "/tests/editors/syntax_at.vim"},
        options);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return dir.Exists("vim-out") ? Lines(dir.Read("vim-out")) : std::vector<std::string>{};
}

// Why the TextMate engine can not run here, or "" when it can.
std::string WhyNoTextMate() {
    if (OnPath("node").empty()) return "node is not installed: the VS Code grammar is not checked";
    struct stat st;
    if (::stat((kSource + "/tests/editors/node_modules/vscode-textmate").c_str(), &st) != 0)
        return "tests/editors/node_modules is missing (make test installs it with npm ci when npm is there)";
    return "";
}

// The innermost scope at each place of a UTF-8 text, as VS Code's engine gives it.
std::vector<std::string> TextMateScopes(const TempDir& dir, const std::string& grammar, const std::string& utf8Text,
                                        const std::vector<Place>& places) {
    dir.Write("tm-text", utf8Text);
    dir.Write("tm-cases", CasesFile(places));
    ProgramResult r = RunProgram(OnPath("node"), {kSource + "/tests/editors/scopes_at.js", grammar, dir / "tm-text",
                                                  dir / "tm-cases"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> scopes;
    for (const std::string& line : Lines(r.out)) scopes.push_back(line.substr(line.rfind(' ') + 1));
    return scopes;
}

struct Expect {
    Place place;
    std::string vimGroup;   // "" for plain text
    std::string scope;      // the innermost TextMate scope
};

std::vector<Place> PlacesOf(const std::vector<Expect>& expects) {
    std::vector<Place> places;
    for (const Expect& e : expects) places.push_back(e.place);
    return places;
}

// Checks both editors on one text, given in UTF-8 with "·" for the typed space: written
// in code page 437 (which Vim reads as latin1, and VS Code reopens as "DOS (CP 437)")
// and in UTF-8, as tarvessa writes it without and with /u.
void CheckBothEditors(const std::string& name, const std::string& utf8Text, const std::vector<Expect>& expects,
                      const std::string& vimRuntime = kBuild + "/editors/vim",
                      const std::string& grammar = kBuild + "/editors/" + kGrammar) {
    std::optional<std::string> cp437 = Utf8ToCp437(utf8Text);
    ASSERT_TRUE(cp437.has_value());
    TempDir dir;
    const std::vector<Place> places = PlacesOf(expects);
    for (const auto& [codePage, bytes] : {std::pair<std::string, std::string>{"cp437", *cp437}, {"utf-8", utf8Text}}) {
        SCOPED_TRACE(codePage);
        dir.Write(name, bytes);
        std::vector<std::string> groups = VimGroups(dir, vimRuntime, name, places);
        ASSERT_EQ(groups.size(), expects.size() + 1);
        EXPECT_EQ(groups[0], "filetype=quillkit");
        for (std::size_t i = 0; i < expects.size(); ++i)
            EXPECT_EQ(groups[i + 1], expects[i].vimGroup) << "Vim at " << expects[i].place.offset << " "
                                                          << expects[i].place.needle;
    }
    if (std::string why = WhyNoTextMate(); !why.empty()) GTEST_SKIP() << why;
    for (const std::string& text : {Cp437ToUtf8(*cp437), utf8Text}) {
        std::vector<std::string> scopes = TextMateScopes(dir, grammar, text, places);
        ASSERT_EQ(scopes.size(), expects.size());
        for (std::size_t i = 0; i < expects.size(); ++i)
            EXPECT_EQ(scopes[i], expects[i].scope) << "TextMate at " << expects[i].place.offset << " "
                                                   << expects[i].place.needle;
    }
}

// A text as a user edits one: every kind of token, and the faults to be seen.
const std::string kEditedText =
    "File           SAMPLE\r\n"
    "Description    Every kind of token~\r\n"
    "\r\n"
    "{ASSIGN}total~0~\r\n"
    "{;}a·comment{Enter}here~ after\r\n"
    "{Home}{enter}{Del Word (Row)}{L/R Indent}{^\\}{~}\r\n"
    "{VAR 5}{alt x}{KEY MACRO 12}{VAR x}{KEY MACRO 256}\r\n"
    "{\\\\1,26}{\\13}{\\\\1,255}{\\256}\r\n"
    "{(*}dropped{Enter}{*)}{/*}more~{*/}{*)}\r\n"
    "Dear·Sir:\t\r\n"
    "{Shift F1}{}{IFF}{ABCDEFGHIJKLMNOPQ}\r\n"
    "{;}a {~} in a comment~\r\n"
    "{;}no tilde here\r\n"
    "{QUIT}~\r\n";

TEST(EditorFiles, EveryKindOfTokenInVimAndTextMate) {
    const std::string command = "keyword.control.command.quillkit", key = "support.function.key.quillkit",
                      param = "support.function.key.parameterised.quillkit", unknown = "invalid.illegal.unknown-name.quillkit",
                      comment = "comment.block.quillkit", plain = "source.quillkit";
    CheckBothEditors("SAMPLE.WPM.txt", kEditedText, {
        {{"File", 0}, "quillkitHeaderLabel", "keyword.other.header.quillkit"},
        {{"SAMPLE", 0}, "quillkitHeader", "string.unquoted.header.quillkit"},
        {{"token~", 5}, "quillkitHeader", "string.unquoted.header.quillkit"},
        {{"{ASSIGN}", 1}, "quillkitCommand", command},
        {{"total", 0}, "", plain},
        {{"total~", 5}, "quillkitTilde", "keyword.control.tilde.quillkit"},
        {{"{;}a", 1}, "quillkitCommentMark", "punctuation.definition.comment.begin.quillkit"},
        {{"{;}a", 3}, "quillkitComment", comment},
        {{"{;}a", 4}, "quillkitTypedSpace", "constant.character.typed-space.quillkit"},
        {{"{Enter}here", 1}, "quillkitCodeInComment", "invalid.illegal.code-in-comment.quillkit"},
        {{"here~", 4}, "quillkitCommentMark", "punctuation.definition.comment.end.quillkit"},
        {{"~ after", 2}, "", plain},
        {{"{Home}", 1}, "quillkitKey", key},
        {{"{enter}", 1}, "quillkitKey", key},
        {{"{Del Word (Row)}", 10}, "quillkitKey", key},
        {{"{L/R Indent}", 2}, "quillkitKey", key},
        {{"{^\\}", 2}, "quillkitKey", key},
        {{"}{~}", 2}, "quillkitCommand", command},
        {{"{VAR 5}", 5}, "quillkitVariable", "variable.other.var.quillkit"},
        {{"{alt x}", 5}, "quillkitParamKey", param},
        {{"{KEY MACRO 12}", 11}, "quillkitParamKey", param},
        {{"{VAR x}", 1}, "quillkitUnknown", unknown},
        {{"{KEY MACRO 256}", 1}, "quillkitUnknown", unknown},
        {{"{\\\\1,26}", 3}, "quillkitNumericWord", "constant.numeric.word.quillkit"},
        {{"{\\13}", 1}, "quillkitCharCode", "constant.character.escape.quillkit"},
        {{"{\\\\1,255}", 1}, "quillkitUnknown", unknown},
        {{"{\\256}", 1}, "quillkitUnknown", unknown},
        {{"{(*}", 1}, "quillkitBlockCommentMark", "punctuation.definition.comment.begin.quillkit"},
        {{"dropped", 0}, "quillkitBlockComment", comment},
        {{"dropped{Enter}", 8}, "quillkitKey", key},
        {{"{*)}{/*}", 1}, "quillkitBlockCommentMark", "punctuation.definition.comment.end.quillkit"},
        {{"more~", 4}, "quillkitBlockComment", comment},
        {{"{*/}{*)}", 5}, "quillkitBlockCommentMark", "punctuation.definition.comment.quillkit"},
        {{"Dear", 4}, "quillkitTypedSpace", "constant.character.typed-space.quillkit"},
        {{"Sir:\t", 4}, "quillkitTrailingTab", "invalid.illegal.trailing-tab.quillkit"},
        {{"{Shift F1}", 1}, "quillkitUnknown", unknown},
        {{"{}", 0}, "quillkitUnknown", unknown},
        {{"{IFF}", 1}, "quillkitUnknown", unknown},
        {{"{ABCDEFGHIJKLMNOPQ}", 1}, "", plain},
        {{"in a comment~", 3}, "quillkitComment", comment},
        {{"no tilde", 0}, "quillkitComment", comment},
        {{"{QUIT}~", 1}, "quillkitCodeInComment", "invalid.illegal.code-in-comment.quillkit"},
    });
}

// What tarvessa itself writes of a macro, in both code pages.
TEST(EditorFiles, TheConvertersOwnTextInVimAndTextMate) {
    TempDir dir;
    dir.Write("SAMPLE.WPM", MacroBuilder()
                                .Description("Shown by the editors")
                                .Words({0xFC01, 't', '~', '0', '~', 0x000A, 0xFC0B, 'a', 0x0020, 'b', '~', 0x000A,
                                        0x8008, 0xFF05, 0xFE61, 'x', 0x0020, 'y', 0x0009, 0x000A, 0})
                                .Bytes());
    for (const std::string utf8 : {"", "/u"}) {
        SCOPED_TRACE(utf8.empty() ? "code page 437" : "/u");
        std::vector<std::string> args = {"/i" + dir / "SAMPLE.WPM", "/o" + dir / "out.txt"};
        if (!utf8.empty()) args.push_back(utf8);
        ProgramResult r = RunProgram(ProgramFile("tarvessa"), args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::string text = dir.Read("out.txt");
        ASSERT_EQ(Lines(text).size(), 6u) << text;
        // The text was written without /u in code page 437: the checks take it in UTF-8.
        CheckBothEditors("SAMPLE.WPM.txt", utf8.empty() ? Cp437ToUtf8(text) : text, {
            {{"SAMPLE", 0}, "quillkitHeader", "string.unquoted.header.quillkit"},
            {{"{ASSIGN}", 1}, "quillkitCommand", "keyword.control.command.quillkit"},
            {{"t~", 1}, "quillkitTilde", "keyword.control.tilde.quillkit"},
            {{"{;}a", 4}, "quillkitTypedSpace", "constant.character.typed-space.quillkit"},
            {{"b~", 1}, "quillkitCommentMark", "punctuation.definition.comment.end.quillkit"},
            {{"{Home}", 1}, "quillkitKey", "support.function.key.quillkit"},
            {{"{VAR 5}", 1}, "quillkitVariable", "variable.other.var.quillkit"},
            {{"{\\\\254,97}", 1}, "quillkitNumericWord", "constant.numeric.word.quillkit"},
            {{"x", 1}, "quillkitTypedSpace", "constant.character.typed-space.quillkit"},
            {{"{\\\\0,9}", 1}, "quillkitNumericWord", "constant.numeric.word.quillkit"},
        });
    }
}

TEST(EditorFiles, VimKnowsAQuillkitTextByNameOrByItsFileLine) {
    struct Case {
        std::string name, firstLine, fileType;
    };
    const std::vector<Case> cases = {
        {"MENU.WPM.txt", "{QUIT}", "quillkit"},        {"menu.wpm.txt", "{QUIT}", "quillkit"},
        {"Menu.Drm.TXT", "{QUIT}", "quillkit"},        {"menu.lpm.txt", "{QUIT}", "quillkit"},
        {"menu.txt", "File           menu", "quillkit"}, {"menu", "File           menu", "quillkit"},
        {"notes.txt", "File menu", "text"},            {"menu.wpm", "{QUIT}", ""},
        {"menu.sh", "File           menu", "sh"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write(c.name, c.firstLine + "\r\nDescription    d\r\n\r\n{QUIT}\r\n");
        std::vector<std::string> out = VimGroups(dir, kBuild + "/editors/vim", c.name, {});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], "filetype=" + c.fileType);
    }
}

// The files under editors/ are the ones the build writes with the shipped table's names.
TEST(EditorFiles, TheKeptCopiesHoldTheShippedTablesNames) {
    for (const std::string& file : {kVimSyntax, kGrammar}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(ReadFileBytes(kBuild + "/editors/" + file) == ReadFileBytes(kSource + "/editors/" + file))
            << "editors/" << file << " differs from the build's; after a change of the name table run"
            << " cmake --build " << kBuild << " --target update_editor_files";
    }
}

// Another table's names reach both editors: a renamed command and key are named, the
// old names are not, and a name that can not stand in braces is left out with a note.
TEST(EditorFiles, TheNamesComeFromTheTable) {
    TempDir dir;
    dir.Write("other.mrs", MrsBuilder()
                               .ClassNames({"VAR ", "ALT ", "KEY MACRO "})
                               .Commands({"INVALID", "SETVAR", ";"})
                               .Keys80({"Compose", "Homing", "A{B"})
                               .String());
    ASSERT_EQ(::mkdir((dir / "vim").c_str(), 0755), 0);
    for (const char* sub : {"vim/syntax", "vim/ftdetect", "syntaxes"}) ASSERT_EQ(::mkdir((dir / sub).c_str(), 0755), 0);
    dir.Write("vim/ftdetect/quillkit.vim", ReadFileBytes(kSource + "/editors/vim/ftdetect/quillkit.vim"));
    ProgramResult r = RunProgram(kBuild + "/editors/make_editor_files",
                                 {dir / "other.mrs", kSource + "/editors/" + kVimSyntax, dir / kVimSyntax,
                                  kSource + "/editors/" + kGrammar, dir / "syntaxes/quillkit.tmLanguage.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "make_editor_files: the name \"A{B\" can not stand in braces; left out\n");
    CheckBothEditors("OTHER.WPM.txt",
                     "File           OTHER\nDescription    \n\n{SETVAR}{ASSIGN}{homing}{Home}{VAR 2}{;}x~\n",
                     {
                         {{"{SETVAR}", 1}, "quillkitCommand", "keyword.control.command.quillkit"},
                         {{"{ASSIGN}", 1}, "quillkitUnknown", "invalid.illegal.unknown-name.quillkit"},
                         {{"{homing}", 1}, "quillkitKey", "support.function.key.quillkit"},
                         {{"{Home}", 1}, "quillkitUnknown", "invalid.illegal.unknown-name.quillkit"},
                         {{"{VAR 2}", 1}, "quillkitVariable", "variable.other.var.quillkit"},
                         {{"{;}x", 3}, "quillkitComment", "comment.block.quillkit"},
                     },
                     dir / "vim", dir / "syntaxes/quillkit.tmLanguage.json");
}

}  // namespace
}  // namespace quillkit::testing

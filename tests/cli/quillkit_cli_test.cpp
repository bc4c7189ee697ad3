// quillkit: whole archives converted, checked and shown for git, run as the real
// program over trees built here, its outputs compared with tarvessa's for each file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/benchmark_macro.h"
#include "support/document_builder.h"
#include "support/macro_builder.h"
#include "support/test_files.h"

namespace quillkit::testing {
namespace {

namespace fs = std::filesystem;

// The directory is always taken from dir, so a caller that only wants to give standard input can
// leave that field empty, as the stream test does.
ProgramResult Quillkit(const TempDir& dir, const std::vector<std::string>& args, RunOptions options = {}) {
    options.workingDirectory = dir.Path();
    return RunProgram(ProgramFile("quillkit"), args, options);
}

// Every regular file below a folder, by its name below it, "/" between the names.
std::set<std::string> FilesBelow(const std::string& folder) {
    // A set, so the order in which the file system lists names does not matter. Links to folders
    // are not followed, and a folder that does not exist throws, so callers that may be too early
    // check for it first.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

// Missing parent folders are created first, so a nested tree can be written file by file in any
// order.
std::string Made(const std::string& dir, const std::string& name, const std::string& bytes) {
    fs::create_directories(fs::path(dir + "/" + name).parent_path());
    WriteFileBytes(dir + "/" + name, bytes);
    return name;
}

// tarvessa's output for one input, with the same settings.
std::string TarvessaOutput(const TempDir& dir, const std::string& input, std::vector<std::string> switches = {}) {
    // The input and output switches go in front of the caller's. Each call writes the same
    // tarvessa.out, which is why the result is read back before returning.
    switches.insert(switches.begin(), {"/i" + input, "/o" + dir.Path() + "/tarvessa.out"});
    ProgramResult r = RunProgram(ProgramFile("tarvessa"), switches, RunOptions{dir.Path(), "", false, {}});
    EXPECT_EQ(r.status, 0) << input << "\n" << r.err;
    return dir.Read("tarvessa.out");
}

// The archive of the golden tests: nested folders, names in mixed case, the other
// products' extensions, a text and a document to become macros, files passed over,
// and one of each input that cannot be converted.
class ConvertArchive : public ::testing::Test {
protected:
    // Six inputs can be converted, README.txt and notes are passed over, and six entries under BAD
    // fail, the link among them. The file in .hidden is in none of these counts unless --hidden is
    // given. Adding a file here changes the totals the tests expect.
    void SetUp() override {
        Made(src_, "LETTERS/MEMO.WPM", MacroBuilder().Description("Memo").Text("Dear sir").Words({0x8008, 0}).String());
        Made(src_, "LETTERS/Old/Mixed.Wpm",
             MacroBuilder().Description("Caf\xC0\x29\x01\xC0").Words({0xFC01, 'x', '~', 0x000A, 0x0020, 0}).String());
        Made(src_, "OTHER/report.DRM", MacroBuilder().Description("Report").Text("draw").Words({0}).String());
        Made(src_, "OTHER/plan.plm", MacroBuilder().Text("plan").Words({0x0009, 0}).String());
        Made(src_, "TEXTS/hand.WPM.txt", "File           hand\r\nDescription    By hand\r\n\r\nHello{Enter}\r\n");
        Made(src_, "TEXTS/letter.wp5", DocumentBuilder().Text("Hi").HardReturn().String());
        Made(src_, "README.txt", "Macros of the office\n");
        Made(src_, "notes", "nothing\n");
        Made(src_, ".hidden/SECRET.WPM", MacroBuilder().Text("s").Words({0}).String());
        // Inputs that are refused, each with the converter's reason.
        Made(src_, "BAD/locked.WPM", MacroBuilder().EncryptionKey(0x1234).Text("x").String());
        Made(src_, "BAD/wp6.wpd", DocumentBuilder().Version(2, 0).Text("new").String());
        Made(src_, "BAD/keys.wpk", MacroBuilder().FileType(3).String());
        Made(src_, "BAD/picture.wpg", MacroBuilder().FileType(22).String());
        // The link made next points to the parent of BAD, which is src itself, so following it
        // would walk the same tree without end.
        Made(src_, "BAD/other.WPM", MacroBuilder().Product(2, 1, 0).Text("x").Words({0}).String());
        fs::create_directory_symlink("..", src_ + "/BAD/loop");
    }

    // Must stay ahead of src_ and out_, whose initial values call its Path(); members are
    // initialised in the order they are declared. The folder out_ is only named here, not created.
    TempDir dir_;
    std::string src_ = dir_.Path() + "/src";
    std::string out_ = dir_.Path() + "/out";
};

TEST_F(ConvertArchive, MirrorsTheTreeWritesWhatTarvessaWritesAndReportsEveryFailure) {
    // The failures set the status to 1, yet every input that can be converted must still have its
    // output.
    ProgramResult r = Quillkit(dir_, {"convert", "src", "out", "--manifest", "manifest.json", "--jobs", "3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // A macro keeps its whole name and gains .txt, a text loses its .txt and is a macro again, and
    // a document has its extension replaced by WPM. The case of the names is kept.
    const std::set<std::string> expected = {"LETTERS/MEMO.WPM.txt", "LETTERS/Old/Mixed.Wpm.txt",
                                            "OTHER/report.DRM.txt", "OTHER/plan.plm.txt",
                                            "TEXTS/hand.WPM",       "TEXTS/letter.WPM"};
    EXPECT_EQ(FilesBelow(out_), expected);
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"LETTERS/MEMO.WPM", "LETTERS/MEMO.WPM.txt"}, {"LETTERS/Old/Mixed.Wpm", "LETTERS/Old/Mixed.Wpm.txt"},
        {"OTHER/report.DRM", "OTHER/report.DRM.txt"}, {"OTHER/plan.plm", "OTHER/plan.plm.txt"},
        {"TEXTS/hand.WPM.txt", "TEXTS/hand.WPM"},     {"TEXTS/letter.wp5", "TEXTS/letter.WPM"}};
    for (const auto& [input, output] : pairs)
        EXPECT_EQ(ReadFileBytes(out_ + "/" + output), TarvessaOutput(dir_, "src/" + input)) << input;

    // The summary, then each failure with the converter's words.
    EXPECT_NE(r.err.find("6 converted, 0 up to date, 0 with warnings, 6 failed, 2 passed over\n"), std::string::npos)
        << r.err;
    // Some entries hold only the start of the message, so for those the reason that follows is not
    // pinned down.
    for (const char* failure :
         {"src/BAD/locked.WPM: Input file (src/BAD/locked.WPM) is password-protected",
          "src/BAD/wp6.wpd: Input file (src/BAD/wp6.wpd)", "src/BAD/keys.wpk: Input file (src/BAD/keys.wpk)",
          "src/BAD/picture.wpg: Input file (src/BAD/picture.wpg)",
          "src/BAD/other.WPM: MRS file and Macro do not match.  Check programs and versions",
          "src/BAD/loop: a folder met again through a link (a loop): not entered"})
        EXPECT_NE(r.err.find(failure), std::string::npos) << failure << "\n" << r.err;

    nlohmann::json manifest = nlohmann::json::parse(dir_.Read("manifest.json"));
    EXPECT_EQ(manifest["converted"], 6);
    EXPECT_EQ(manifest["failed"], 6);
    EXPECT_EQ(manifest["passed over"], 2);
    // Keyed by path because the test does not rely on the order of the records in the manifest.
    std::map<std::string, nlohmann::json> byPath;
    for (const auto& record : manifest["files"]) byPath[record["path"]] = record;
    // Six converted and six failed; files passed over are counted in the manifest but get no
    // record.
    EXPECT_EQ(byPath.size(), 12u);
    const nlohmann::json& mixed = byPath["src/LETTERS/Old/Mixed.Wpm"];
    EXPECT_EQ(mixed["status"], "converted");
    EXPECT_EQ(mixed["kind"], "macro");
    EXPECT_EQ(mixed["output"], "out/LETTERS/Old/Mixed.Wpm.txt");
    // The four bytes C0 29 01 C0 of the description come out as one accented letter in the
    // manifest.
    EXPECT_EQ(mixed["description"], "Caf\u00e9");
    EXPECT_EQ(mixed["product"], 1);
    EXPECT_EQ(mixed["version"], "1.1");
    EXPECT_EQ(mixed["size"], fs::file_size(src_ + "/LETTERS/Old/Mixed.Wpm"));
    EXPECT_EQ(byPath["src/TEXTS/letter.wp5"]["kind"], "document");
    EXPECT_EQ(byPath["src/TEXTS/hand.WPM.txt"]["kind"], "text");
    EXPECT_EQ(byPath["src/BAD/locked.WPM"]["status"], "failed");
    EXPECT_NE(byPath["src/BAD/locked.WPM"]["reason"].get<std::string>().find("password-protected"),
              std::string::npos);
    EXPECT_EQ(byPath["src/BAD/loop"]["status"], "failed");

    // A second run finds every output up to date and writes nothing.
    ProgramResult again = Quillkit(dir_, {"convert", "src", "out"});
    // Still 1, because the inputs that failed have no output to be up to date and fail again.
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("0 converted, 6 up to date, 0 with warnings, 6 failed, 2 passed over\n"),
              std::string::npos)
        << again.err;

    // The mirror converted back gives every macro byte for byte, under its own name.
    ProgramResult back = Quillkit(dir_, {"convert", "out", "back"});
    // The mirror holds only what could be converted, so this run has no failure. Taking .txt off
    // MEMO.WPM.txt gives back the first name, which is why the extension is added and not
    // exchanged.
    EXPECT_EQ(back.status, 0) << back.err;
    for (const char* macro : {"LETTERS/MEMO.WPM", "LETTERS/Old/Mixed.Wpm", "OTHER/report.DRM", "OTHER/plan.plm"})
        EXPECT_EQ(ReadFileBytes(dir_.Path() + "/back/" + macro), ReadFileBytes(src_ + "/" + macro)) << macro;
}

// The converter's settings reach every file as tarvessa's switches do.
TEST_F(ConvertArchive, EachSettingWritesWhatTarvessaWritesWithItsSwitch) {
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> switches;
    };
    // Each row pairs the quillkit options with the tarvessa switches that must give the same
    // bytes. An empty --space is a setting of its own, matched by a bare /s.
    const Case cases[] = {
        {{"--utf8"}, {"/u"}},
        {{"--space", "#"}, {"/s#"}},
        {{"--space", ""}, {"/s"}},
        {{"--low-ascii", "--space", "\\35"}, {"/n", "/s\\35"}},
        {{"--names", std::string(QUILLKIT_BUILD_DIR) + "/data/quillkit-wp51.mrq"},
         {"/a" + std::string(QUILLKIT_BUILD_DIR) + "/data/quillkit-wp51.mrq"}},
    };
    // Holds a typed space and the low words 1, 9, 10 and 32, so the settings for spaces and low
    // characters have something to act on.
    Made(src_, "LETTERS/LOW.WPM", MacroBuilder().Text("a b").Words({0x0001, 0x0009, 0x000A, 0x0020, 0}).String());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches.front());
        // All the cases write to the same folder, so --force makes each one replace the outputs of
        // the case before. What lies in a source folder lands directly in the destination, without
        // the folder's own name, and a single file lands there under its file name.
        std::vector<std::string> args = {"convert", "--force", "src/LETTERS", "src/TEXTS/hand.WPM.txt", "out"};
        // The options go in right after the word convert, ahead of the sources.
        args.insert(args.begin() + 1, c.options.begin(), c.options.end());
        ProgramResult r = Quillkit(dir_, args);
        EXPECT_EQ(r.status, 0) << r.err;
        for (const char* macro : {"MEMO.WPM", "Old/Mixed.Wpm", "LOW.WPM"})
            EXPECT_EQ(ReadFileBytes(out_ + "/" + macro + ".txt"), TarvessaOutput(dir_, "src/LETTERS/" + std::string(macro), c.switches))
                << macro;
        EXPECT_EQ(ReadFileBytes(out_ + "/hand.WPM"), TarvessaOutput(dir_, "src/TEXTS/hand.WPM.txt", c.switches));
    }
    // A named source that is not there is reported; the others are converted.
    ProgramResult gone = Quillkit(dir_, {"convert", "src/LETTERS/MEMO.WPM", "src/GONE.WPM", "out"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.err.find("src/GONE.WPM: No such file or directory\n"), std::string::npos) << gone.err;
}

// With --to document the macros gain .wp5 after their full name, and the result must equal what
// tarvessa writes with /w. The status is still 1 because the BAD folder fails here too.
TEST_F(ConvertArchive, HiddenNamesAndTheTargetFormAreTheUsersChoice) {
    ProgramResult r = Quillkit(dir_, {"convert", "--hidden", "--to", "document", "--quiet", "src", "out"});
    EXPECT_EQ(r.status, 1);
    std::set<std::string> files = FilesBelow(out_);
    EXPECT_EQ(files.count(".hidden/SECRET.WPM.wp5"), 1u);
    EXPECT_EQ(files.count("LETTERS/MEMO.WPM.wp5"), 1u);
    EXPECT_EQ(files.count("TEXTS/hand.WPM"), 0u);   // texts are not macros: passed over
    EXPECT_EQ(r.err.find("converted,"), std::string::npos);   // --quiet: no summary
    ProgramResult tarvessa = RunProgram(ProgramFile("tarvessa"), {"/isrc/LETTERS/MEMO.WPM", "/wmemo.wp5"},
                                        RunOptions{dir_.Path(), "", false, {}});
    EXPECT_EQ(tarvessa.status, 0) << tarvessa.err;
    EXPECT_EQ(ReadFileBytes(out_ + "/LETTERS/MEMO.WPM.wp5"), dir_.Read("memo.wp5"));
}

// Refusals come before anything is written, with status 2.
TEST_F(ConvertArchive, RefusesADestInsideTheSourceAndAnOutputReplacingAnInput) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The macro a.WPM would be written as a.WPM.txt, and that text is itself one of the sources,
    // so converting into the same folder would overwrite an input.
    Made(dir_.Path(), "flat/a.WPM", MacroBuilder().Text("a").Words({0}).String());
    Made(dir_.Path(), "flat/a.WPM.txt", "File           a\r\nDescription    x\r\n\r\nb\r\n");
    const Case cases[] = {
        {{"convert", "src", "src/LETTERS/out"}, "lies inside SOURCE src"},
        {{"convert", "src", "src"}, "lies inside SOURCE src"},
        {{"convert", "flat/a.WPM", "flat/a.WPM.txt", "flat"}, "would replace an input"},
        {{"convert", "src"}, "needs at least one SOURCE and a DEST"},
        {{"convert", "--to", "picture", "src", "out"}, "--to takes text, macro or document"},
        {{"convert", "--frobnicate", "src", "out"}, "--frobnicate"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& arg : c.args) line += " " + arg;
        SCOPED_TRACE(line);
        ProgramResult r = Quillkit(dir_, c.args);
        // Status 2 marks a request refused as a whole, while 1 is used when single files fail.
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Checked once after the loop, so it covers all the cases: none may have created a destination
    // or touched the flat folder.
    EXPECT_FALSE(fs::exists(src_ + "/LETTERS/out"));
    EXPECT_FALSE(fs::exists(out_));
    EXPECT_EQ(FilesBelow(dir_.Path() + "/flat"), (std::set<std::string>{"a.WPM", "a.WPM.txt"}));
}

TEST(QuillkitStandardStreams, ConvertsStandardInputToStandardOutputAsTarvessaReadsIt) {
    TempDir dir;
    std::string macro = MacroBuilder().Description("Piped").Text("from a pipe").Words({0x8008, 0}).String();
    dir.Write("P.WPM", macro);
    ProgramResult direct = RunProgram(ProgramFile("tarvessa"), {"/iP.WPM", "/oP.TXT"}, RunOptions{dir.Path(), "", false, {}});
    std::string expected = dir.Read("P.TXT");
    // The File line names the input, so P from the direct run must become - to match the piped
    // one. The search includes the line end, which keeps it from stopping at the P of the
    // description.
    expected.replace(expected.find("P\r\n"), 1, "-");   // the name on the File line
    // The macro is passed as the standard input of the run; the empty directory is filled in by
    // Quillkit.
    ProgramResult piped = Quillkit(dir, {"convert", "-", "-"}, RunOptions{"", macro, false, {}});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, expected);
    for (const char* name : {"/i-", "/i/dev/stdin"}) {
        SCOPED_TRACE(name);
        ProgramResult r = RunProgram(ProgramFile("tarvessa"), {name, "/oS.TXT"}, RunOptions{dir.Path(), macro, false, {}});
        EXPECT_EQ(r.status, 0) << r.err;
        std::string text = dir.Read("S.TXT");
        // Compared from the first line end on, because the File line before it names the input and
        // differs between the runs.
        EXPECT_EQ(text.substr(text.find("\r\n")), expected.substr(expected.find("\r\n")));
    }
    // Standard input closed: the input cannot be read, in the converter's words.
    ProgramResult closed = RunProgram("/bin/sh", {"-c", ProgramFile("tarvessa") + " /i- /oC.TXT <&-"},
                                      RunOptions{dir.Path(), "", false, {}});
    EXPECT_EQ(closed.status, 1);
    // The text stops at the opening bracket, so the system's own reason is not fixed by the test.
    EXPECT_NE(closed.err.find("Cannot find or open -\n  ("), std::string::npos) << closed.err;
    // An input that cannot be read must not leave an empty output behind.
    EXPECT_FALSE(dir.Exists("C.TXT"));
}

TEST(QuillkitVerify, ListsAMacroWhoseWordsDoNotComeBack) {
    TempDir dir;
    dir.Write("GOOD.WPM", MacroBuilder().Text("fine").Words({0x8008, 0x0009, 0}).String());
    // A carriage return goes into a document as its line break, which reads back as 0x000A.
    dir.Write("CR.WPM", MacroBuilder().Description("x").Text("a").Words({0x000D, 'b', 0}).String());
    // The first dot is the folder and the second is a value of --space. The option is given three
    // times, yet each macro is counted once: the expected total is 2, not 6.
    ProgramResult texts = Quillkit(dir, {"verify", ".", "--space", ".", "--space", "#", "--space", ""});
    EXPECT_EQ(texts.status, 0) << texts.out << texts.err;
    EXPECT_EQ(texts.out, "");
    EXPECT_EQ(texts.err, "2 came back exactly, 0 did not, 0 failed\n");
    ProgramResult documents = Quillkit(dir, {"verify", "--document", "."});
    EXPECT_EQ(documents.status, 1);
    // Words are counted from 0, so 'a' is word 0 and the carriage return is word 1. At two bytes a
    // word, offset 60 puts the first word at 58. The list of differences is on standard output and
    // the totals are on standard error.
    EXPECT_EQ(documents.out, "./CR.WPM: word 1 (offset 60) came back as 0x000A, not 0x000D (document)\n");
    EXPECT_EQ(documents.err, "1 came back exactly, 1 did not, 0 failed\n");
}

TEST(QuillkitTextconv, GitDiffShowsTheChangedLineOfAMacro) {
    TempDir dir;
    // HOME points to the temporary directory and the system settings are turned off, so the user's
    // own git configuration cannot change the result. The author and committer names are given
    // because a commit fails without an identity.
    RunOptions git{dir.Path(), "", false,
                   {{"HOME", dir.Path()}, {"GIT_CONFIG_NOSYSTEM", "1"}, {"GIT_AUTHOR_NAME", "Office"},
                    {"GIT_AUTHOR_EMAIL", "office@example.org"}, {"GIT_COMMITTER_NAME", "Office"},
                    {"GIT_COMMITTER_EMAIL", "office@example.org"}}};
    // Checks the status of every git command, so a step that fails in the setup is reported where
    // it happens.
    auto Git = [&](const std::vector<std::string>& args) {
        ProgramResult r = RunProgram("/usr/bin/git", args, git);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    Git({"init", "-q"});
    // Both spellings are listed because git matches these patterns by case, and the macro's name
    // is in capitals.
    dir.Write(".gitattributes", "*.wpm diff=wpm\n*.WPM diff=wpm\n");
    // Git runs this command with the name of a file added at the end and compares what it prints.
    Git({"config", "diff.wpm.textconv", ProgramFile("quillkit") + " textconv"});
    dir.Write("LETTER.WPM", MacroBuilder().Description("Letter").Text("Dear sir").Words({0x000A}).Text("Yours").Words({0}).String());
    Git({"add", "."});
    Git({"commit", "-q", "-m", "first"});
    dir.Write("LETTER.WPM", MacroBuilder().Description("Letter").Text("Dear madam").Words({0x000A}).Text("Yours").Words({0}).String());
    std::string diff = Git({"diff"});
    // The space between the words shows as a middle dot. The old and new lines stand next to each
    // other, so only this line of the macro differs.
    EXPECT_NE(diff.find("\n-Dear\u00b7sir\n+Dear\u00b7madam\n"), std::string::npos) << diff;
    // Without the conversion git would call the macro binary, since it holds zero bytes, and show
    // no lines at all.
    EXPECT_EQ(diff.find("Binary files"), std::string::npos);
}

// Black-box: a run killed outright leaves whole outputs and no temporaries.
TEST(QuillkitConvertKilled, LeavesOnlyCompleteOutputsAndNoTemporaries) {
    TempDir dir;
    // Spread over 30 folders of 100, and many enough for the run to be still busy once 300 outputs
    // exist.
    const int kMacros = 3000;
    for (int i = 0; i < kMacros; ++i)
        Made(dir.Path(), "tree/F" + std::to_string(i / 100) + "/M" + std::to_string(i) + ".WPM",
             ArchiveMacroBytes(4000, static_cast<unsigned>(i), "Macro"));
    // An undisturbed run over the same tree gives the bytes that each output of the killed run is
    // compared with.
    ProgramResult whole = Quillkit(dir, {"convert", "-q", "tree", "whole"});
    ASSERT_EQ(whole.status, 0) << whole.err;

    // Started by hand and not through RunProgram, because the test needs the process number to
    // kill it part way.
    pid_t child = ::fork();
    if (child == 0) {
        // The child leaves through _exit so that it never runs the test program's own exit
        // handlers or goes on with the tests.
        if (::chdir(dir.Path().c_str()) != 0) _exit(127);
        std::string program = ProgramFile("quillkit");
        ::execl(program.c_str(), program.c_str(), "convert", "-q", "-j", "2", "tree", "part", nullptr);
        _exit(127);
    }
    // Killed once a part of the outputs is there.
    for (int wait = 0; wait < 2000; ++wait) {
        // The folder is tested first because listing a missing one throws. The wait is limited to
        // 2000 rounds of 5 ms, about ten seconds plus the time for the listings.
        if (fs::exists(dir.Path() + "/part") && FilesBelow(dir.Path() + "/part").size() >= 300) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGKILL);
    // A child that has ended keeps its process number until it is waited for, so the signal sent
    // before this cannot reach another process.
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    std::size_t present = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path() + "/part")) {
        std::string name = entry.path().filename().string();
        // No input has a name starting with a dot, so such a name in the output tree can only come
        // from the run itself.
        EXPECT_NE(name[0], '.') << "a temporary is left: " << entry.path();
        if (!entry.is_regular_file()) continue;
        ++present;
        std::string relative = fs::relative(entry.path(), dir.Path() + "/part").string();
        EXPECT_EQ(ReadFileBytes(entry.path()), ReadFileBytes(dir.Path() + "/whole/" + relative)) << relative;
    }
    // These two bounds show that the kill came in the middle: some outputs were there, but not all
    // of them.
    EXPECT_GT(present, 0u);
    EXPECT_LT(present, static_cast<std::size_t>(kMacros));
}

// The progress line on a terminal: drawn, and erased before the summary.
TEST(QuillkitProgress, DrawnOnATerminalOnlyAndErasedAtTheEnd) {
    TempDir dir;
    for (int i = 0; i < 50; ++i)
        Made(dir.Path(), "tree/M" + std::to_string(i) + ".WPM", ArchiveMacroBytes(4000, static_cast<unsigned>(i), "M"));
    std::string command = ProgramFile("quillkit") + " convert -j 1 tree out";
    // The script program gives the command a terminal of its own and records what it shows in the
    // typescript file. With -e it passes on the command's status, so a failed conversion is seen
    // here.
    ProgramResult terminal =
        RunProgram("/usr/bin/script", {"-qfec", command, dir.Path() + "/typescript"}, RunOptions{dir.Path(), "", false, {}});
    EXPECT_EQ(terminal.status, 0) << terminal.err;
    std::string screen = dir.Read("typescript");
    std::size_t line = screen.find(" files  ");
    ASSERT_NE(line, std::string::npos) << screen;
    EXPECT_NE(screen.find("/50 files  ", 0), std::string::npos);
    EXPECT_NE(screen.find(" MB/s  "), std::string::npos);
    EXPECT_NE(screen.find(" left  tree/M"), std::string::npos) << screen;
    // The carriage return goes back to the start of the line and the escape sequence clears it, so
    // the summary does not stand on the remains of the progress text.
    std::size_t erased = screen.find("\r\x1b[K50 converted, 0 up to date");
    EXPECT_NE(erased, std::string::npos) << screen;
    EXPECT_LT(line, erased);

    ProgramResult file = Quillkit(dir, {"convert", "--force", "tree", "out2"});
    // An exact match, so any progress text written when standard error is no terminal fails here.
    // With nothing passed over, the summary leaves that part out.
    EXPECT_EQ(file.err, "50 converted, 0 up to date, 0 with warnings, 0 failed\n");
}

TEST(QuillkitCommandLine, HelpVersionAndUsageErrors) {
    TempDir dir;
    ProgramResult version = Quillkit(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    // A search limited to position 0, so the output has to start with the program's name.
    EXPECT_EQ(version.out.rfind("quillkit ", 0), 0u);
    for (const char* command : {"convert", "verify", "textconv"}) {
        ProgramResult help = Quillkit(dir, {command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find(std::string("Usage: quillkit ") + command), std::string::npos) << help.out;
    }
    ProgramResult none = Quillkit(dir, {});
    EXPECT_EQ(none.status, 2);
    // Neither a nor b exists, but the count of 0 is refused as wrong usage with status 2, not as a
    // failed file with status 1.
    ProgramResult jobs = Quillkit(dir, {"convert", "-j", "0", "a", "b"});
    EXPECT_EQ(jobs.status, 2);
}

}  // namespace
}  // namespace quillkit::testing

/*
 * Runs the dunmorex program on small macros in a temporary directory and compares its exit status,
 * its listing on standard output and its banner and closing word on standard error. A test writes
 * its files, mostly with Macro and Call, and starts the program through Dunmorex, which takes the
 * directory's path out of the listing so that the rest can be compared as exact text. The cases
 * follow the search: which names a body yields, where they are looked for, their order, and what
 * is printed for a macro met again, missing, locked or of another kind. The tests share constants
 * but no files, so their order does not matter.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <gtest/gtest.h>

#include "support/macro_builder.h"
#include "support/test_files.h"

namespace quillkit::testing {
namespace {

const std::string kBanner = ToolBanner("Dunmorex Version 1.0");
// Built from kBanner, which must stay above it: variables of one file are initialized from top to
// bottom. The three strings are complete standard error texts, so an extra message in a run fails
// the comparison.
const std::string kDone = kBanner + "DONE\n";
const std::string kProblem = kBanner + "Some problem with the files\n";

const char kUsage[] =
    "Usage: Dunmorex MacFileSpec [ShellMacroDir]\n"
    "\n"
    "          lists chained and nested macros in a macro and\n"
    "            shell macro calls; then does the same for those it finds\n"
    "\n"
    "          MacFileSpec: file specification (with drive, path if\n"
    "           needed) of macros to search.  May include wildcards\n"
    "            Extension defaults to wpm\n"
    "          ShellMacroDir: directory for shell macros.  Use only if\n"
    "            shell macros not in MacFileSpec directory\n"
    "          Output to standard output.  May be piped or redirected\n"
    "            Only first 65518 bytes of macro body searched\n";

// Command words that open a call to a chained, nested or shell macro. kVar1 is a variable's word;
// inside a name it makes the name one that is known only at run time.
constexpr std::uint16_t kChain = 0xFC09, kNest = 0xFC18, kShell = 0xFC1A, kVar1 = 0xFF01;

// A call command with its name in plain characters and the closing tilde.
std::vector<std::uint16_t> Call(std::uint16_t command, const std::string& name) {
    // Call(kChain, "B") gives the three words FC09, 'B' and '~'.
    return Join({{command}, Typed(name), {'~'}});
}

// The body starts with an ordinary character and has more text after each call, so the search must
// pass over words that belong to no call. Macro({}) is a valid macro that calls nothing.
std::string Macro(std::initializer_list<std::vector<std::uint16_t>> parts) {
    MacroBuilder builder;
    builder.Text("x");
    for (const auto& words : parts) builder.Words(words).Text("{}\n");
    return builder.Words({0}).String();
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    // The listing may show the directory with its symbolic links resolved, so the prefix to remove
    // is resolved too. When that fails, the path is used as given.
    return realpath(path.c_str(), resolved) ? resolved : path;
}

// The listing with the test directory's path taken out, so that no machine path is compared.
std::string Relative(std::string text, const TempDir& dir) {
    const std::string prefix = RealPath(dir.Path()) + "/";
    // After an erase the rest of the text moves down to the same position, so the search goes on
    // from there and not past it. The prefix ends in a slash and is never empty, so each round
    // shortens the text and the loop ends.
    for (auto at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at)) text.erase(at, prefix.size());
    return text;
}

struct Listing {
    int status;
    std::string out;   // relative to the test directory
    std::string err;
};

Listing Dunmorex(const TempDir& dir, const std::vector<std::string>& args, bool unprivileged = false) {
    RunOptions options;
    options.workingDirectory = dir.Path();
    options.unprivileged = unprivileged;
    ProgramResult r = RunProgram(ProgramFile("dunmorex"), args, options);
    // Only the listing is made relative; standard error is handed on as it came.
    return {r.status, Relative(r.out, dir), r.err};
}

TEST(DunmorexCli, WithoutParametersShowsTheUsage) {
    TempDir dir;
    auto r = Dunmorex(dir, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.err, kBanner);
}

TEST(DunmorexCli, ListsChainsAndNestsBelowEachOtherOnce) {
    TempDir dir;
    mkdir((dir / "m").c_str(), 0777);
    dir.Write("m/A.WPM", Macro({Call(kChain, "B"), Call(kNest, "c")}));
    dir.Write("m/B.WPM", Macro({Call(kChain, "A")}));
    dir.Write("m/C.WPM", Macro({}));
    // The backslash serves as a path separator, the missing extension becomes wpm, and "m\a" finds
    // m/A.WPM whatever its case.
    auto r = Dunmorex(dir, {"m\\a"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, kDone);
    // Each level of calls is indented by two more blanks. A chains to B, and B chains back to A,
    // which is reported as already searched instead of being followed for ever. Only when B is
    // finished does A's nest of C come.
    EXPECT_EQ(r.out,
              "m/A.WPM -- \n"
              "\n"
              "  Chains:\n"
              "  m/B.WPM -- \n"
              "\n"
              "    Chains:\n"
              "    m/A.WPM already searched\n"
              "\n"
              "\n"
              "  Nests:\n"
              "  m/C.WPM -- \n"
              "\n"
              "\n");
}

TEST(DunmorexCli, WalksEveryMatchAndSearchesEachMacroOnce) {
    // a.wpm and b.wpm nest each other; c.wpm chains to itself; the names the macros
    // call are upper-cased and take the file spec's extension as typed.
    TempDir dir;
    dir.Write("a.wpm", Macro({Call(kNest, "b")}));
    dir.Write("b.wpm", Macro({Call(kNest, "A")}));
    dir.Write("c.wpm", Macro({Call(kChain, "c")}));
    dir.Write("notes.txt", "plain text");
    auto r = Dunmorex(dir, {"*.wpm"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, kDone);
    // b.wpm is first reached from a.wpm under the name B.wpm, so when the pattern comes to the
    // file itself it is already searched. The two spellings must therefore count as one macro.
    EXPECT_EQ(r.out,
              "a.wpm -- \n"
              "\n"
              "  Nests:\n"
              "  B.wpm -- \n"
              "\n"
              "    Nests:\n"
              "    A.wpm already searched\n"
              "\n"
              "\n"
              "b.wpm already searched\n"
              "c.wpm -- \n"
              "\n"
              "  Chains:\n"
              "  C.wpm already searched\n"
              "\n");
}

TEST(DunmorexCli, SectionsHoldEachNameOnceInOrderAndLeaveOutNamesBuiltAtRunTime) {
    TempDir dir;
    // Shell macros come last whatever their place in the body; a chain through a
    // variable and a nest of a key are not listed.
    dir.Write("TOP.WPM", Macro({Call(kShell, "zed"), Call(kChain, "sub"), Call(kChain, "SUB"), Call(kChain, "Alpha"),
                                {kChain, kVar1, '~'}, {kNest, 0x8000, '~'}, Call(kNest, "sub")}));
    dir.Write("sub.wpm", Macro({}));
    dir.Write("ALPHA.WPM", Macro({}));
    auto r = Dunmorex(dir, {"TOP"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "TOP.WPM -- \n"
              "\n"
              "  Chains:\n"
              "  ALPHA.WPM -- \n"
              "\n"
              "  SUB.WPM -- \n"
              "\n"
              "\n"
              "  Nests:\n"
              "  SUB.WPM already searched\n"
              "\n"
              "  Shell Macro calls:\n"
              "  ZED.SHM not found or opened\n"
              "\n");
}

TEST(DunmorexCli, FindsAnExtendedCharacterNameInCodePage437OrUtf8) {
    // (1,41) is the PC character 0x82, "é": the listing shows that byte; on disk the
    // name may be in UTF-8 (copied from DOS) or hold the byte itself.
    TempDir dir;
    // The word 0x0129 holds the character set, 1, in its high byte and the character, 41 (hex 29),
    // in its low byte.
    dir.Write("A.WPM", Macro({{kChain, 'c', 'a', 'f', 0x0129, '~'}, {kNest, 'n', 0x0129, '~'}}));
    // C3 A9 is "é" in UTF-8. The listing below must still show the single byte 82 for this file,
    // so it prints the name as called and not as found on disk.
    dir.Write("CAF\xC3\xA9.WPM", Macro({}));
    dir.Write("N\x82.WPM", Macro({}));
    auto r = Dunmorex(dir, {"A.WPM"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "A.WPM -- \n"
              "\n"
              "  Chains:\n"
              "  CAF\x82.WPM -- \n"
              "\n"
              "\n"
              "  Nests:\n"
              "  N\x82.WPM -- \n"
              "\n"
              "\n");
}

TEST(DunmorexCli, CalledNamesTakeTheFileSpecsExtension) {
    TempDir dir;
    dir.Write("one.mac", Macro({Call(kChain, "two"), Call(kNest, "three.wpm")}));
    dir.Write("two.mac", Macro({}));
    // two.wpm is there as a decoy: the call "two" has to take MAC from the file spec and find
    // two.mac. "three.wpm" brings its own extension and keeps it.
    dir.Write("two.wpm", Macro({}));
    dir.Write("three.wpm", Macro({}));
    auto r = Dunmorex(dir, {"*.MAC"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "one.mac -- \n"
              "\n"
              "  Chains:\n"
              "  TWO.MAC -- \n"
              "\n"
              "\n"
              "  Nests:\n"
              "  THREE.WPM -- \n"
              "\n"
              "\n"
              "two.mac already searched\n");
}

TEST(DunmorexCli, ShellMacrosAreLookedForInTheirDirectoryOrUnderTheirOwnPath) {
    TempDir dir;
    mkdir((dir / "shm").c_str(), 0777);
    mkdir((dir / "other").c_str(), 0777);
    dir.Write("A.WPM", Macro({Call(kShell, "x"), Call(kShell, "OTHER\\Y")}));
    // This X.SHM lies beside the calling macro. It must be passed over when a shell macro
    // directory is given, and found when none is.
    dir.Write("X.SHM", Macro({}));
    dir.Write("shm/x.shm", Macro({}));
    dir.Write("other/y.shm", Macro({}));
    const std::string inShm =
        "A.WPM -- \n"
        "\n"
        "  Shell Macro calls:\n"
        "  OTHER/Y.SHM -- \n"
        "\n"
        "  shm/X.SHM -- \n"
        "\n"
        "\n";
    EXPECT_EQ(Dunmorex(dir, {"A", "shm"}).out, inShm);
    // A trailing slash on the directory must not change the listing, for instance by doubling the
    // slash in shm/X.SHM.
    EXPECT_EQ(Dunmorex(dir, {"A", "shm/"}).out, inShm);
    auto besideIt = Dunmorex(dir, {"A"});
    EXPECT_EQ(besideIt.out,
              "A.WPM -- \n"
              "\n"
              "  Shell Macro calls:\n"
              "  OTHER/Y.SHM -- \n"
              "\n"
              "  X.SHM -- \n"
              "\n"
              "\n");
}

TEST(DunmorexCli, FilesThatAreNoMacrosAreLeftOutAndMissingOnesSaidSo) {
    TempDir dir;
    dir.Write("A.WPM", Macro({Call(kChain, "doc"), Call(kChain, "gone"), Call(kChain, "short"), Call(kChain, "text"),
                              Call(kChain, "dir")}));
    dir.Write("DOC.WPM", MacroBuilder().FileType(10).Text("a letter").String());
    // The length is given because the text holds zero bytes, at the first of which a plain literal
    // would end. The ten bytes start like a macro's but stop short of a full header.
    dir.Write("SHORT.WPM", std::string("\xFFWPC\x10\0\0\0\1\1", 10));
    dir.Write("TEXT.WPM", "{CHAIN MACRO}x~ is not a macro");
    mkdir((dir / "DIR.WPM").c_str(), 0777);
    auto r = Dunmorex(dir, {"A"});
    EXPECT_EQ(r.status, 0);
    // DOC, SHORT and TEXT exist but are no macros, so they get no line at all. The directory
    // DIR.WPM is reported like the missing GONE.WPM, and neither changes the exit status.
    EXPECT_EQ(r.out,
              "A.WPM -- \n"
              "\n"
              "  Chains:\n"
              "  DIR.WPM not found or opened\n"
              "  GONE.WPM not found or opened\n"
              "\n");
}

TEST(DunmorexCli, OnlyTheFirst65518BytesOfABodyAreSearched) {
    // Filler words up to the limit, then a call wholly after it; a second macro has a
    // call whose name runs across the limit, which is not taken in part.
    auto filler = [](std::size_t bytes) { return std::vector<std::uint16_t>(bytes / 2, 'f'); };
    TempDir dir;
    dir.Write("LATE.WPM", MacroBuilder().Words(filler(65518)).Words(Call(kChain, "after")).String());
    // The command takes bytes 65510 and 65511, which leaves room for three letters before the
    // limit. The name must not be listed as CRO.
    dir.Write("ACROSS.WPM", MacroBuilder().Words(filler(65510)).Words(Call(kChain, "crossing")).String());
    // The call takes 8 bytes: the command, two letters and the tilde. It ends at byte 65516, just
    // inside the limit, so it is the one that is found.
    dir.Write("EDGE.WPM", MacroBuilder().Words(filler(65508)).Words(Call(kChain, "in")).String());
    auto r = Dunmorex(dir, {"*.WPM"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "ACROSS.WPM -- \n"
              "\n"
              "EDGE.WPM -- \n"
              "\n"
              "  Chains:\n"
              "  IN.WPM not found or opened\n"
              "\n"
              "LATE.WPM -- \n"
              "\n");
}

TEST(DunmorexCli, BodyIsTakenFromItsOffset) {
    TempDir dir;
    // The description holds the bytes of a chain; only the body from bodyOffset counts,
    // and an offset beyond the file leaves an empty body.
    dir.Write("DESC.WPM", MacroBuilder().Description(std::string("\x09\xFC\x41\x00\x7E\x00", 6)).Words({'z'}).String());
    // The offset is so close to the top of 32 bits that adding even a small length in 32-bit
    // arithmetic would wrap round to the start of the file.
    dir.Write("FAR.WPM", MacroBuilder().BodyOffset(0xFFFFFFF0).Words(Call(kChain, "b")).String());
    auto r = Dunmorex(dir, {"*.wpm"});
    EXPECT_EQ(r.out, "DESC.WPM -- \n\nFAR.WPM -- \n\n");
}

TEST(DunmorexCli, ClosingWordTellsWhetherTheSearchFoundItsDirectory) {
    struct Case {
        const char* spec;
        int status;
        // A reference is enough here, because kDone and kProblem live as long as the program.
        const std::string& err;
    } kCases[] = {
        {"*.xyz", 0, kDone},           // a pattern that matches nothing
        {"nowhere/*.wpm", 1, kProblem},  // a directory that does not exist
        {"missing", 1, kProblem},        // a plain name that does not exist
    };
    TempDir dir;
    dir.Write("A.WPM", Macro({}));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.spec);
        auto r = Dunmorex(dir, {c.spec});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(DunmorexCli, NamesExpandedByTheShellAreEachAFileSpec) {
    TempDir dir;
    mkdir((dir / "sub").c_str(), 0777);
    dir.Write("a.wpm", Macro({Call(kShell, "s")}));
    dir.Write("b.wpm", Macro({Call(kNest, "a")}));
    dir.Write("sub/c.mac", Macro({Call(kChain, "d")}));
    dir.Write("sub/S.SHM", Macro({}));
    dir.Write("S.SHM", Macro({}));
    // The second name is taken as another file spec, not as a shell macro directory. What has been
    // searched is remembered from one spec to the next, so a.wpm is not searched again when b.wpm
    // nests it.
    auto r = Dunmorex(dir, {"a.wpm", "b.wpm", "sub/c.mac"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, kDone);
    // Called names are looked for beside the macro they come from: S.SHM is the one next to a.wpm
    // and not the one in sub, while the chain from sub/c.mac leads to sub/D.mac, with that spec's
    // extension.
    EXPECT_EQ(r.out,
              "a.wpm -- \n"
              "\n"
              "  Shell Macro calls:\n"
              "  S.SHM -- \n"
              "\n"
              "\n"
              "b.wpm -- \n"
              "\n"
              "  Nests:\n"
              "  A.wpm already searched\n"
              "\n"
              "sub/c.mac -- \n"
              "\n"
              "  Chains:\n"
              "  sub/D.mac not found or opened\n"
              "\n");
}

TEST(DunmorexCli, ReadOnlyMacrosAreListedAndUnreadableOnesSaidSo) {
    TempDir dir;
    // The program may run as another user below, who must be able to get into the directory.
    dir.OpenToAll();
    dir.Write("A.WPM", Macro({Call(kChain, "locked")}));
    dir.Write("LOCKED.WPM", Macro({}));
    chmod((dir / "A.WPM").c_str(), 0444);
    chmod((dir / "LOCKED.WPM").c_str(), 0);
    // Root reads files whatever their permission bits, so LOCKED.WPM would be opened after all.
    // Run by root, the test therefore starts the program without those rights.
    const bool asOther = RunningAsRoot();
    auto r = Dunmorex(dir, {"A"}, asOther);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "A.WPM -- \n"
              "\n"
              "  Chains:\n"
              "  LOCKED.WPM not found or opened\n"
              "\n");
}

TEST(DunmorexCli, AMacroLockedByAWriterIsNotRead) {
    TempDir dir;
    dir.Write("A.WPM", Macro({Call(kNest, "busy")}));
    dir.Write("BUSY.WPM", Macro({Call(kNest, "never")}));
    const int writer = open((dir / "BUSY.WPM").c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    // The lock belongs to this open descriptor, so it has to stay open until the program has
    // ended. If the macro were read in spite of the lock, the listing would go on with its nest of
    // "never".
    ASSERT_EQ(flock(writer, LOCK_EX), 0);
    auto r = Dunmorex(dir, {"A"});
    close(writer);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "A.WPM -- \n"
              "\n"
              "  Nests:\n"
              "  BUSY.WPM not found or opened\n"
              "\n");
}

}  // namespace
}  // namespace quillkit::testing

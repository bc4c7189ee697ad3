#include "common/file_walk.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/test_files.h"

namespace quillkit {
namespace {

using testing::TempDir;

struct Walk {
    std::uint8_t result = 0;
    std::vector<std::string> names;       // in the order visited
    std::vector<std::string> parts;       // the directory part handed with each
};

WalkOptions Listing(bool typesFromListing) {
    WalkOptions options;
    options.typesFromListing = typesFromListing;
    return options;
}

// The walk as a user in the directory would start it; the names marked early, sorted,
// into *early.
Walk WalkIn(const std::string& directory, const std::string& specification, std::uint8_t mask,
           const WalkOptions& options = {}, std::vector<std::string>* early = nullptr) {
    Walk walk;
    // The pattern is relative to the directory, as a user in it would type it.
    std::string cwd(4096, '\0');
    EXPECT_NE(getcwd(cwd.data(), cwd.size()), nullptr);
    EXPECT_EQ(chdir(directory.c_str()), 0);
    walk.result = WalkFiles(specification, mask, [&](const FileMatch& m, const std::string& part) {
        walk.names.push_back(m.name);
        walk.parts.push_back(part);
        if (early && m.early) early->push_back(m.name);
    }, options);
    if (early) std::sort(early->begin(), early->end());
    EXPECT_EQ(chdir(cwd.c_str()), 0);
    return walk;
}

// A listing used by every case below: files in several letter cases, names without a
// period, a hidden file, directories (one hidden), a FIFO and a nested directory.
void MakeListing(const TempDir& dir) {
    for (const char* name : {"a.wpm", "B.WPM", "c.Wpm", "notes", "read.me", "x.wpm.bak",
                             ".hidden.wpm", "Macros/Sub.wpm", "Macros/other.txt"}) {
        if (std::string(name).find('/') != std::string::npos) mkdir((dir / "Macros").c_str(), 0755);
        dir.Write(name, "x");
    }
    mkdir((dir / "dir.wpm").c_str(), 0755);
    mkdir((dir / ".git").c_str(), 0755);
    mkfifo((dir / "pipe.wpm").c_str(), 0644);
}

struct WalkCase {
    const char* specification;
    std::uint8_t mask;
    std::uint8_t result;
    std::vector<std::string> names;
    const char* part;  // the directory part handed to every call
};

TEST(FileWalk, PatternsAgainstADirectoryListing) {
    TempDir dir;
    MakeListing(dir);
    const std::uint8_t all = 0x3F;
    const WalkCase kCases[] = {
        // Without case, in byte order, FIFOs never; directories and hidden names by mask.
        {"*.wpm", 0, 0, {"B.WPM", "a.wpm", "c.Wpm"}, ""},
        {"*.WPM", 0x10, 0, {"B.WPM", "a.wpm", "c.Wpm", "dir.wpm"}, ""},
        {"*.wpm", 0x02, 0, {".hidden.wpm", "B.WPM", "a.wpm", "c.Wpm"}, ""},
        {"*.*", 0, 0, {"B.WPM", "a.wpm", "c.Wpm", "notes", "read.me", "x.wpm.bak"}, ""},
        {"*", 0, 0, {"B.WPM", "a.wpm", "c.Wpm", "notes", "read.me", "x.wpm.bak"}, ""},
        {"*.*", all, 0,
         {".git", ".hidden.wpm", "B.WPM", "Macros", "a.wpm", "c.Wpm", "dir.wpm", "notes", "read.me",
          "x.wpm.bak"},
         ""},
        {"NOTES.*", 0, 0, {"notes"}, ""},
        {"?.wpm", 0, 0, {"B.WPM", "a.wpm", "c.Wpm"}, ""},
        {"??.wpm", 0, 18, {}, ""},
        {"*.wpm*", 0, 0, {"B.WPM", "a.wpm", "c.Wpm", "x.wpm.bak"}, ""},
        {"*e*", 0, 0, {"notes", "read.me"}, ""},
        {"*.doc", all, 18, {}, ""},
        // A plain name: found whatever its case, once.
        {"a.wpm", 0, 0, {"a.wpm"}, ""},
        {"A.WPM", 0, 0, {"a.wpm"}, ""},
        {"missing.wpm", all, 2, {}, ""},
        {"pipe.wpm", all, 2, {}, ""},
        {"dir.wpm", 0, 2, {}, ""},
        {"dir.wpm", 0x10, 0, {"dir.wpm"}, ""},
        {".hidden.wpm", 0, 2, {}, ""},
        {"..", all, 2, {}, ""},
        // A directory part: as written, either separator, found without case.
        {"Macros/*.wpm", 0, 0, {"Sub.wpm"}, "Macros/"},
        {"MACROS\\*.*", 0, 0, {"Sub.wpm", "other.txt"}, "MACROS\\"},
        {"./macros/SUB.WPM", 0, 0, {"Sub.wpm"}, "./macros/"},
        {"Macros/*.doc", 0, 18, {}, "Macros/"},
        {"nowhere/*.wpm", all, 3, {}, ""},
        {"a.wpm/*.wpm", all, 3, {}, ""},
        {"Macros/", all, 2, {}, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.specification);
        // The same whether the listing's types are taken or every entry is looked at,
        // and with the early hook, which takes the regular files among them as listed.
        for (int mode : {0, 1, 2}) {
            std::vector<std::string> early;
            WalkOptions options = Listing(mode > 0);
            if (mode == 2) {
                options.earlyLimit = 100;
                options.early = [&](const std::string& name) {
                    early.push_back(name);
                    return true;
                };
            }
            std::vector<std::string> markedEarly;
            Walk walk = WalkIn(dir.Path(), c.specification, c.mask, options, &markedEarly);
            EXPECT_EQ(walk.result, c.result) << mode;
            EXPECT_EQ(walk.names, c.names) << mode;
            for (const auto& part : walk.parts) EXPECT_EQ(part, c.part);
            std::sort(early.begin(), early.end());
            EXPECT_EQ(early, markedEarly) << mode;
            // The hook is offered the regular files of a wildcard walk, never a plain name.
            std::vector<std::string> files;
            for (const std::string& name : c.names)
                if (HasWildcards(c.specification) && name != "dir.wpm" && name != ".git" && name != "Macros")
                    files.push_back(name);
            std::sort(files.begin(), files.end());
            if (mode == 2) {
                EXPECT_EQ(early, files);
            }
        }
    }
}

// The early hook takes no more names a directory than its limit; the rest come in
// their places unmarked.
TEST(FileWalk, TheEarlyHookStopsAtItsLimit) {
    TempDir dir;
    for (const char* name : {"a.wpm", "b.wpm", "c.wpm", "d.wpm", "e.wpm"}) dir.Write(name, "x");
    WalkOptions options = Listing(true);
    options.earlyLimit = 2;
    std::size_t taken = 0;
    options.early = [&](const std::string&) { return ++taken > 0; };
    std::vector<std::string> names;
    std::size_t marked = 0;
    EXPECT_EQ(WalkFiles(dir / "*", 0, [&](const FileMatch& m, const std::string&) {
                  names.push_back(m.name);
                  marked += m.early;
              }, options),
              0);
    EXPECT_EQ(taken, 2u);
    EXPECT_EQ(marked, 2u);
    EXPECT_EQ(names, (std::vector<std::string>{"a.wpm", "b.wpm", "c.wpm", "d.wpm", "e.wpm"}));
}

// Links are followed whether or not the listing's types are taken: to a file it is a
// file, to a directory a directory, and a dangling one is no entry.
TEST(FileWalk, LinksWithTheListingsTypes) {
    TempDir dir;
    dir.Write("a.wpm", "x");
    mkdir((dir / "sub").c_str(), 0755);
    ASSERT_EQ(symlink("a.wpm", (dir / "b.wpm").c_str()), 0);
    ASSERT_EQ(symlink("sub", (dir / "c.wpm").c_str()), 0);
    ASSERT_EQ(symlink("gone", (dir / "d.wpm").c_str()), 0);
    for (bool typesFromListing : {false, true}) {
        SCOPED_TRACE(typesFromListing);
        std::vector<std::pair<std::string, std::uint8_t>> seen;
        EXPECT_EQ(WalkFiles(dir / "*", 0x10, [&](const FileMatch& m, const std::string&) {
                      seen.emplace_back(m.name, m.attributes);
                  }, Listing(typesFromListing)),
                  0);
        const std::vector<std::pair<std::string, std::uint8_t>> expected{
            {"a.wpm", kAttrArchive}, {"b.wpm", kAttrArchive}, {"c.wpm", kAttrDirectory}, {"sub", kAttrDirectory}};
        EXPECT_EQ(seen, expected);
    }
}

TEST(FileWalk, AnAbsoluteDirectoryPartIsHandedOnAsWritten) {
    TempDir dir;
    MakeListing(dir);
    std::vector<std::string> full;
    EXPECT_EQ(WalkFiles(dir / "macros/*.WPM", 0,
                        [&](const FileMatch& m, const std::string& part) { full.push_back(part + m.name); }),
              0);
    EXPECT_EQ(full, std::vector<std::string>{dir / "macros/Sub.wpm"});
}

TEST(FileWalk, TheMatchRecordCarriesSizeTimeAndAttributes) {
    TempDir dir;
    dir.Write("a.wpm", std::string(1234, 'x'));
    dir.Write(".b.wpm", "xy");
    mkdir((dir / "sub").c_str(), 0755);
    chmod((dir / "a.wpm").c_str(), 0444);
    struct stat st;
    ASSERT_EQ(stat((dir / "a.wpm").c_str(), &st), 0);
    std::vector<FileMatch> seen;
    EXPECT_EQ(WalkFiles(dir / "*", 0x3F, [&](const FileMatch& m, const std::string&) { seen.push_back(m); }), 0);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].name, ".b.wpm");
    EXPECT_EQ(seen[0].attributes, kAttrHidden | kAttrArchive);
    EXPECT_EQ(seen[1].name, "a.wpm");
    EXPECT_EQ(seen[1].size, 1234u);
    EXPECT_EQ(seen[1].modified, static_cast<std::int64_t>(st.st_mtime));
    EXPECT_EQ(seen[1].attributes, kAttrReadOnly | kAttrArchive);
    EXPECT_EQ(seen[2].attributes, kAttrDirectory);
}

// A directory the walking user may not read answers 5; run in a child process as an
// unprivileged user when the tests run as root, since root reads every directory.
TEST(FileWalk, ADirectoryThatMayNotBeReadAnswersAccessDenied) {
    TempDir dir;
    mkdir((dir / "locked").c_str(), 0755);
    dir.Write("locked/a.wpm", "x");
    chmod((dir / "locked").c_str(), 0);
    // The unprivileged walker must reach the directories to be refused by them.
    chmod(dir.Path().c_str(), 0755);
    mkdir((dir / "listed").c_str(), 0755);
    dir.Write("listed/a.wpm", "x");
    dir.Write("listed/b.wpm", "x");
    chmod((dir / "listed").c_str(), 0444);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(125);
        std::uint8_t wildcard = WalkFiles(dir / "locked/*.wpm", 0x3F, [](const FileMatch&, const std::string&) {});
        std::uint8_t plain = WalkFiles(dir / "locked/a.wpm", 0x3F, [](const FileMatch&, const std::string&) {});
        // A directory that may be listed but not searched is refused as well when the
        // listing's types are taken.
        std::uint8_t listed = WalkFiles(dir / "listed/*.wpm", 0x3F, [](const FileMatch&, const std::string&) {},
                                        Listing(true));
        // and the early hook is never offered its names.
        WalkOptions early = Listing(true);
        bool offered = false;
        early.earlyLimit = 10;
        early.early = [&](const std::string&) { return offered = true; };
        std::uint8_t hooked = WalkFiles(dir / "listed/*.wpm", 0x3F, [](const FileMatch&, const std::string&) {}, early);
        _exit(wildcard == 5 && plain == 5 && listed == 5 && hooked == 5 && !offered ? 0 : 100 + wildcard);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    chmod((dir / "locked").c_str(), 0755);
    chmod((dir / "listed").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

struct WildcardCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(FileWalk, WildcardMatching) {
    const WildcardCase kCases[] = {
        {"*.*", "README", true},     {"*.*", ".profile", true},   {"*.*", "a.b.c", true},
        {"A*.WPM", "abc.wpm", true}, {"a*c", "abxc", true},       {"a*c", "abxcd", false},
        {"*a*a", "banana", true},    {"*a*a", "banan", false},    {"?", "", false},
        {"?x", "xx", true},          {"MAC.*", "mac", true},      {"MAC.*", "macro", false},
        {"m?c.*", "MxC", true},      {"", "", true},              {"*", "", true},
        {"\xc3\xa9*", "\xc3\xa9t\xc3\xa9", true},                 {"\xc3\xa9", "\xc3\x89", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches);
    }
}

}  // namespace
}  // namespace quillkit

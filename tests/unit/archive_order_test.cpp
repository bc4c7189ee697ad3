// The walk of an archive that hands out a folder's files while the folder is listed,
// and what is made of them put back in the order of the list.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "quillkit/archive.h"
#include "support/test_files.h"

namespace quillkit_cli {
namespace {

using quillkit::testing::TempDir;

// Names whose order shows how a folder's name compares with a longer name beside it:
// "b/x.wpm" comes before "b.d/y.wpm" and "b.wpm", since a folder's names come in its place.
void MakeTree(const TempDir& dir) {
    for (const char* folder : {"tree", "tree/b", "tree/b.d", "tree/b/deep", "tree/z"}) mkdir((dir / folder).c_str(), 0755);
    for (const char* name : {"tree/c.wpm", "tree/a.wpm", "tree/b.wpm", "tree/b-.wpm", "tree/b/x.wpm",
                             "tree/b/deep/k.wpm", "tree/b/w.wpm", "tree/b.d/y.wpm", "tree/z/q.wpm", "tree/ab.wpm",
                             "named.wpm"})
        dir.Write(name, "x");
}

std::vector<std::string> Paths(const std::vector<ArchiveEntry>& entries) {
    std::vector<std::string> paths;
    for (const ArchiveEntry& e : entries) paths.push_back(e.path);
    return paths;
}

TEST(ArchiveOrder, EarlyFilesArePutBackInTheOrderOfTheList) {
    TempDir dir;
    MakeTree(dir);
    // Two sources, the second a file: the order of the sources comes first.
    const std::vector<std::string> sources{dir / "tree", dir / "named.wpm"};
    ArchiveOptions plain;
    plain.typesFromListing = true;
    const std::vector<std::string> expected = Paths(CollectArchive(sources, plain, nullptr).entries);
    ASSERT_EQ(expected.size(), 11u);
    EXPECT_EQ(expected[1], dir / "tree/ab.wpm");
    EXPECT_EQ(expected[2], dir / "tree/b/deep/k.wpm");
    EXPECT_EQ(expected[5], dir / "tree/b-.wpm");
    EXPECT_EQ(expected[6], dir / "tree/b.d/y.wpm");

    // Files handed early with each limit: one folder of five, one of two, three of one.
    const std::pair<std::size_t, std::size_t> kLimits[] = {{0, 0}, {1, 5}, {2, 7}, {1000, 10}};
    for (const auto& [early, expectedEarly] : kLimits) {
        SCOPED_TRACE(early);
        std::vector<std::string> written;
        std::size_t writtenBeforeTheEnd = 0, handedEarly = 0;
        InListOrder<std::string> order([&](std::string& path) { written.push_back(path); });
        ArchiveOptions options = plain;
        options.earlyPerFolder = early;
        options.found = [&](ArchiveEntry&& entry) {
            handedEarly += entry.early;
            order.Add(entry, std::string(entry.path));
            order.WriteWhatMayGo();
            writtenBeforeTheEnd = written.size();
        };
        Archive archive = CollectArchive(sources, options, nullptr);
        order.WriteAll();
        EXPECT_TRUE(archive.problems.empty());
        EXPECT_EQ(written, expected);
        // With none early, everything goes as it comes.
        EXPECT_EQ(handedEarly, expectedEarly);
        if (early == 0) {
            EXPECT_EQ(writtenBeforeTheEnd, expected.size());
        } else if (early == 1) {
            EXPECT_GT(writtenBeforeTheEnd, 0u);
        }
    }
}

// Entries that give nothing to write still let go what is before them.
TEST(ArchiveOrder, AnEntryWithNothingToWriteLetsGoWhatIsBeforeIt) {
    auto entry = [](const char* name, bool early) {
        ArchiveEntry e;
        e.path = std::string("t/") + name;
        e.relative = name;
        e.early = early;
        return e;
    };
    const ArchiveEntry early1 = entry("c", true), early2 = entry("a", true), inPlace = entry("b", false);
    std::vector<std::string> written;
    InListOrder<std::string> order([&](std::string& s) { written.push_back(s); });
    order.Add(early1, "c");
    order.Add(early2, "a");
    order.WriteWhatMayGo();
    EXPECT_TRUE(written.empty());
    order.Passed(inPlace);
    order.WriteWhatMayGo();
    EXPECT_EQ(written, std::vector<std::string>{"a"});
    order.WriteAll();
    EXPECT_EQ(written, (std::vector<std::string>{"a", "c"}));
}

// Comparing two entries gives the order of their keys, pair for pair: sources first,
// a folder's names before a longer name beside it, bytes from 128 up above the rest,
// a named file at the head of its source.
TEST(ArchiveOrder, EntriesCompareAsTheirKeys) {
    std::vector<ArchiveEntry> entries;
    for (std::size_t source : {0u, 1u})
        for (const char* relative : {"", "a", "a/b", "a.b", "a-", "ab", "b", "a/b/c", "\xc3\xa9", "z\xff", "A", "a/"}) {
            ArchiveEntry e;
            e.source = source;
            e.relative = relative;
            entries.push_back(e);
        }
    ArchiveEntry named;
    named.source = 1;
    named.named = true;
    named.relative = "x.wpm";
    entries.push_back(named);
    for (const ArchiveEntry& a : entries)
        for (const ArchiveEntry& b : entries)
            EXPECT_EQ(ComesBefore(a, b), ArchiveOrderKey(a) < ArchiveOrderKey(b))
                << a.source << ":" << a.relative << " against " << b.source << ":" << b.relative;
}

}  // namespace
}  // namespace quillkit_cli

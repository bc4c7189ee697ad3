// The settings cloner: its backward search over blocks, a failed write, and Clone on a
// copy of the program file.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "shell/settings_cloner.h"
#include "shell/shell_settings.h"
#include "support/test_files.h"

namespace shell {
namespace {

using quillkit::testing::ReadFileBytes;
using quillkit::testing::TempDir;

// Written in two pieces because a hex escape runs on as far as there are hex digits: in
// "\x08CLONE" the C would become part of the number. The marker is 9 bytes long.
const std::string kMarker = std::string("\x08") + "CLONE IT";
// Points into kMarker, which therefore has to be defined first.
const auto* kPattern = reinterpret_cast<const std::uint8_t*>(kMarker.data());

// A file of filler bytes with the marker at each of the offsets.
std::string FileWithMarkers(std::size_t size, std::vector<std::size_t> offsets) {
    // The filler is a letter that does not occur in the marker, so no match can arise by chance.
    std::string bytes(size, '\x5A');
    // Overwrites without changing the size, provided the offset leaves room for the 9 bytes.
    for (std::size_t at : offsets) bytes.replace(at, kMarker.size(), kMarker);
    return bytes;
}

struct SearchCase {
    const char* what;
    std::size_t size;
    std::vector<std::size_t> markers;
    // How many bytes at the end of the file the search must leave out.
    std::uint64_t skip;
    bool found;
    // Looked at only when found is true.
    std::uint64_t position;
};

// In the first row the last block of 4096 starts at 5904, so a marker at 5900 straddles it. The
// overlap of 8 is one less than the marker's length, so a marker cut by one block lies whole in
// the next: 7724 to 7732 crosses the start at 7728, but fits the block from 3640 to 7735. With 5
// bytes skipped, the marker at 9991 reaches into the skipped part and the one at 50 is the answer.
const SearchCase kSearches[] = {
    {"across the boundary of the last two blocks", 10000, {10000 - 4096 - 4}, 0, true, 10000 - 4096 - 4},
    // Blocks of 20000 bytes start at 15904, 11816 and 7728 (each overlaps the next by 8).
    {"across the boundary of earlier blocks", 20000, {7724}, 0, true, 7724},
    {"in the last bytes", 10000, {10000 - 9}, 0, true, 10000 - 9},
    {"at the very start", 10000, {0}, 0, true, 0},
    {"in a file smaller than one block", 100, {40}, 0, true, 40},
    {"the last of two", 30000, {100, 25000}, 0, true, 25000},
    {"the last of two in one block", 3000, {100, 2000}, 0, true, 2000},
    {"before the skipped end", 10000, {50, 10000 - 9}, 5, true, 50},
    {"nowhere", 10000, {}, 0, false, 0},
    {"a marker cut by the end", 10000, {}, 0, false, 0},
};

TEST(SettingsCloner, FindsTheLastMarkerSearchingBackwardsBlockByBlock) {
    for (const SearchCase& c : kSearches) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string bytes = FileWithMarkers(c.size, c.markers);
        // This row is picked out by its text, so the two strings must stay the same. It leaves
        // just the first four bytes of a marker at the end of the file.
        if (std::string(c.what) == "a marker cut by the end") bytes.replace(c.size - 4, 4, kMarker.substr(0, 4));
        dir.Write("prog", bytes);
        auto cloner = SettingsCloner::Open(dir / "prog", SettingsCloner::kWriteDate, 4096);
        ASSERT_TRUE(cloner);
        EXPECT_EQ(cloner->FindLast(kPattern, kMarker.size(), c.skip), c.found);
        if (c.found) {
            EXPECT_EQ(cloner->Position(), c.position);
        }
        // Not finding the marker is a result, not an error.
        EXPECT_EQ(cloner->TakeError(), 0);
        cloner->Close();
        EXPECT_EQ(dir.Read("prog"), bytes) << "nothing written, nothing changed";
        EXPECT_EQ(dir.List(), std::vector<std::string>{"prog"});
    }
}

TEST(SettingsCloner, AFailedWriteLeavesTheProgramFileAsItWas) {
    TempDir dir;
    std::string bytes = FileWithMarkers(20000, {15000});
    dir.Write("prog", bytes);
    auto cloner = SettingsCloner::Open(dir / "prog", SettingsCloner::kWriteDate, 4096);
    ASSERT_TRUE(cloner);
    ASSERT_TRUE(cloner->FindLast(kPattern, kMarker.size(), 0));

    // A file size limit below the marker makes the write fail as a full disk would.
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with EFBIG instead.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The marker is at 15000, past this limit. Only the soft limit is lowered, so it can be raised
    // again afterwards.
    small.rlim_cur = 10000;
    setrlimit(RLIMIT_FSIZE, &small);
    cloner->Write(cloner->Position(), "new values", 10);
    // Put back before any check, because the limit holds for the whole process, including files
    // the test program writes itself.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(cloner->Position(), 0u) << "no position after an error";
    // Errors come back as 10000 plus the errno value.
    EXPECT_EQ(cloner->TakeError(), 10000 + EFBIG);
    EXPECT_EQ(cloner->TakeError(), 0) << "taking the error clears it";
    cloner->Close();
    EXPECT_EQ(dir.Read("prog"), bytes);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"prog"});
}

TEST(SettingsCloner, KeepsTheDateWhenAskedTo) {
    TempDir dir;
    dir.Write("prog", FileWithMarkers(5000, {100}));
    // Access and modification time, both set to a known moment in the past, so any touch by the
    // write would show.
    timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, (dir / "prog").c_str(), old, 0);
    auto cloner = SettingsCloner::Open(dir / "prog", SettingsCloner::kKeepDate, 4096);
    ASSERT_TRUE(cloner);
    ASSERT_TRUE(cloner->FindLast(kPattern, kMarker.size(), 0));
    // Writes the same bytes back: only the date is of interest here.
    cloner->Write(cloner->Position(), kMarker.data(), kMarker.size());
    // The date and the error are looked at after Close, so whatever finishing the file does is
    // covered too.
    cloner->Close();
    EXPECT_EQ(cloner->TakeError(), 0);
    struct stat st;
    ASSERT_EQ(stat((dir / "prog").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1000000000);
}

// Clone on a copy of the real program file, with values changed in memory.
TEST(CloneSettings, WritesTheRecordInMemoryIntoACopyOfTheProgram) {
    TempDir dir;
    std::string copy = dir / "brankoth";
    quillkit::testing::WriteFileBytes(copy, ReadFileBytes(quillkit::testing::ProgramFile("brankoth")));
    chmod(copy.c_str(), 0750);
    timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, copy.c_str(), old, 0);
    // Settings() gives the one shared record, which is changed below; the copy puts it back before
    // the checks, so that a failed check cannot leave it altered for other tests.
    ShellSettings saved = Settings();
    Settings().glimmarTextToFind.Assign("{DISPLAY OFF}");
    Settings().quellimVar[9].Assign("last var");
    Settings().frelnickTarget = 11;

    std::string first = CloneSettings(copy, RecordBytes(Settings()), kSettingsSize);
    // Changed between the two clones, so the file can match the record taken below only if the
    // second clone really wrote.
    Settings().pellocMacroSpace = '#';
    std::string second = CloneSettings(copy, RecordBytes(Settings()), kSettingsSize);
    std::string record(RecordBytes(Settings()), RecordBytes(Settings()) + kSettingsSize);
    Settings() = saved;

    EXPECT_EQ(first, "Program Cloned");
    EXPECT_EQ(second, "Program Cloned") << "cloning again overwrites the first clone";
    std::string bytes = ReadFileBytes(copy);
    // The record itself begins with the marker, so the place where the marker is found is where
    // the whole record is compared.
    std::size_t at = bytes.find(kMarker);
    ASSERT_NE(at, std::string::npos);
    // One marker after two clones shows that the record was overwritten in place and not added
    // again.
    EXPECT_EQ(bytes.find(kMarker, at + 1), std::string::npos);
    EXPECT_EQ(bytes.substr(at, kSettingsSize), record);
    EXPECT_NE(record.find("{DISPLAY OFF}"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_GT(st.st_mtime, 1000000000) << "the file has the date of the write";
    EXPECT_EQ(dir.List(), std::vector<std::string>{"brankoth"});
}

TEST(CloneSettings, RefusesWhatItCannotClone) {
    TempDir dir;
    // It has a marker, so its size, one byte under the threshold, is the only reason to refuse it.
    dir.Write("small", FileWithMarkers(kCloneSizeThreshold - 1, {100}));
    // Large enough, but without a marker to find.
    dir.Write("plain", FileWithMarkers(kCloneSizeThreshold + 5000, {}));
    mkdir((dir / "folder").c_str(), 0755);
    const std::uint8_t* record = RecordBytes(Settings());
    struct Case {
        std::string file;
        std::string message;
    };
    const Case kCases[] = {
        {"small", "Unable to clone a compressed Brankoth"},
        {"small", "Unable to clone a compressed Brankoth"},   // the same at every attempt
        {"plain", "Unable to clone"},                         // no marker
        {"missing", "Unable to clone"},
        {"folder", "Unable to clone"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(CloneSettings(dir / c.file, record, kSettingsSize), c.message);
    }
    // No temporary is left by any of the refusals.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"folder", "plain", "small"}));
    EXPECT_EQ(dir.Read("plain"), FileWithMarkers(kCloneSizeThreshold + 5000, {}));
}

}  // namespace
}  // namespace shell

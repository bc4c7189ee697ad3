#include "common/dos_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_files.h"

namespace quillkit {
namespace {

using testing::TempDir;

struct ExtensionCase {
    const char* name;
    const char* extension;
    const char* replaced;      // ReplaceExtension(name, "WPM")
    const char* defaulted;     // AddDefaultExtension(name, "MRS")
};

TEST(DosNames, ExtensionsFollowTheLastPeriodWithoutASeparatorAfterIt) {
    const ExtensionCase kCases[] = {
        {"MYMAC", "", "MYMAC.WPM", "MYMAC.MRS"},
        {"A.WPM", "WPM", "A.WPM", "A.WPM"},
        {"A.B.C", "C", "A.B.WPM", "A.B.C"},
        {"C:\\MY.DIR\\MAC", "", "C:\\MY.DIR\\MAC.WPM", "C:\\MY.DIR\\MAC.MRS"},  // a period in a directory
        {"my.dir/mac", "", "my.dir/mac.WPM", "my.dir/mac.MRS"},
        {"FOO.", "", "FOO.WPM", "FOO."},
        {"", "", ".WPM", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtensionOf(c.name), c.extension);
        EXPECT_EQ(ReplaceExtension(c.name, "WPM"), c.replaced);
        EXPECT_EQ(AddDefaultExtension(c.name, "MRS"), c.defaulted);
    }
    EXPECT_TRUE(HasExtension("FOO."));
    EXPECT_FALSE(HasExtension("my.dir/mac"));
}

TEST(DosNames, DeviceNamesAreUsedAsGiven) {
    for (const char* name : {"/dev/null", "/dev/full", "/dev/fd/3", "/dev/stdout"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(IsDeviceName(name));
        EXPECT_EQ(AddDefaultExtension(name, "WPM"), name);
        EXPECT_EQ(UpperFileName(name), name);
    }
    // Not looked for in another case: /dev/FULL is no name for /dev/full.
    EXPECT_EQ(ResolveName("/dev/FULL"), "/dev/FULL");
    EXPECT_FALSE(IsDeviceName("dev/null"));
    EXPECT_EQ(AddDefaultExtension("/devices/x", "WPM"), "/devices/x.WPM");
}

TEST(DosNames, UpperCasingFoldsAsciiLettersOnly) {
    EXPECT_EQ(UpperFileName("a\xc3\xa9z.wpm"), "A\xc3\xa9Z.WPM");
    // Only the last component: the directories stay as typed, with either separator.
    EXPECT_EQ(UpperFileName("/tmp/w/ro/r3.wpm"), "/tmp/w/ro/R3.WPM");
    EXPECT_EQ(UpperFileName("macros\\sub.dir\\a.wpm"), "macros\\sub.dir\\A.WPM");
    EXPECT_EQ(UpperFileName("dir/"), "dir/");
    EXPECT_EQ(NativeSeparators("MACROS\\SUB\\A.WPM"), "MACROS/SUB/A.WPM");
    EXPECT_EQ(DirectoryPart("MACROS\\SUB\\A.WPM"), "MACROS\\SUB\\");
    EXPECT_EQ(BaseName("dir/A.WPM"), "A.WPM");
    EXPECT_EQ(DirectoryPart("A.WPM"), "");
}

TEST(DosNames, ExistingFilesAreFoundWhateverTheirCase) {
    TempDir dir;
    mkdir((dir / "Macros").c_str(), 0755);
    dir.Write("Macros/Sub.wpm", "x");
    EXPECT_TRUE(FileExists(dir / "MACROS/SUB.WPM"));
    EXPECT_TRUE(FileExists(dir / "macros\\sub.Wpm"));
    EXPECT_EQ(ResolveName(dir / "MACROS/SUB.WPM"), dir / "Macros/Sub.wpm");
    // A new file lands in the directory found without case, under the name as built.
    EXPECT_EQ(ResolveName(dir / "MACROS/NEW.TXT"), dir / "Macros/NEW.TXT");
    EXPECT_FALSE(FileExists(dir / "MACROS/NEW.TXT"));
}

TEST(DosNames, AnExactMatchWinsThenTheFirstInByteOrder) {
    TempDir dir;
    dir.Write("a.TXT", "1");
    dir.Write("A.txt", "2");
    EXPECT_EQ(ResolveName(dir / "a.TXT"), dir / "a.TXT");
    EXPECT_EQ(ResolveName(dir / "A.TXT"), dir / "A.txt");  // "A.txt" sorts before "a.TXT"
}

TEST(DosNames, AFolderListingScopeFindsWhatTheDiskFinds) {
    TempDir dir;
    mkdir((dir / "Macros").c_str(), 0755);
    dir.Write("Macros/Sub.wpm", "x");
    dir.Write("Macros/a.TXT", "1");
    dir.Write("Macros/A.txt", "2");
    const std::string kNames[] = {"MACROS/SUB.WPM", "macros/sub.wpm", "MACROS/A.TXT", "Macros/a.TXT",
                                  "MACROS/GONE.WPM", "NOFOLDER/SUB.WPM", "Macros", "MACROS/"};
    std::vector<std::pair<std::optional<std::string>, std::string>> plain;
    for (const std::string& name : kNames) plain.emplace_back(FindExisting(dir / name), ResolveName(dir / name));
    FolderListingScope listings;
    for (int pass = 0; pass < 2; ++pass) {   // the second pass from the kept listings
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            SCOPED_TRACE(kNames[i]);
            EXPECT_EQ(FindExisting(dir / kNames[i]), plain[i].first);
            EXPECT_EQ(ResolveName(dir / kNames[i]), plain[i].second);
        }
    }
}

TEST(DosNames, AFolderIsReadOnceWhileItsScopeLivesAndAfreshAfter) {
    TempDir dir;
    dir.Write("Old.wpm", "x");
    {
        FolderListingScope outer;
        EXPECT_EQ(ResolveName(dir / "OLD.WPM"), dir / "Old.wpm");
        {
            FolderListingScope inner;   // not kept: the outer one stays in force
        }
        unlink((dir / "Old.wpm").c_str());
        dir.Write("new.wpm", "y");
        // The folder is not read again while the scope lives.
        EXPECT_EQ(ResolveName(dir / "OLD.WPM"), dir / "Old.wpm");
        EXPECT_EQ(ResolveName(dir / "NEW.WPM"), dir / "NEW.WPM");
    }
    EXPECT_EQ(ResolveName(dir / "OLD.WPM"), dir / "OLD.WPM");
    EXPECT_EQ(ResolveName(dir / "NEW.WPM"), dir / "new.wpm");
}

TEST(DosNames, DirectoriesAndFifosAreNotFiles) {
    TempDir dir;
    mkdir((dir / "sub").c_str(), 0755);
    mkfifo((dir / "pipe").c_str(), 0644);
    EXPECT_FALSE(FileExists(dir / "sub"));
    EXPECT_FALSE(FileExists(dir / "SUB"));
    EXPECT_FALSE(FileExists(dir / "pipe"));
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(DirectoryExists(dir / "SUB"));
}

TEST(DosNames, FullNameAndSameFile) {
    TempDir dir;
    dir.Write("a.wpm", "x");
    EXPECT_EQ(FullName("/x/./y/../z"), "/x/z");
    EXPECT_EQ(FullName("/"), "/");
    EXPECT_TRUE(SameFile(dir / "a.wpm", dir / "A.WPM"));
    EXPECT_TRUE(SameFile(dir / "a.wpm", dir.Path() + "/./../" + BaseName(dir.Path()) + "/a.wpm"));
    // Neither exists: the full names compared without case.
    EXPECT_TRUE(SameFile(dir / "new.txt", dir / "NEW.TXT"));
    EXPECT_FALSE(SameFile(dir / "a.wpm", dir / "b.wpm"));
    symlink((dir / "a.wpm").c_str(), (dir / "link").c_str());
    EXPECT_TRUE(SameFile(dir / "link", dir / "a.wpm"));
    // Two names of one file are the same file, however unlike the names are.
    ASSERT_EQ(link((dir / "a.wpm").c_str(), (dir / "other.txt").c_str()), 0);
    EXPECT_TRUE(SameFile(dir / "OTHER.TXT", dir / "a.wpm"));
    EXPECT_TRUE(SameFile(dir / "other.txt", dir / "A.WPM"));
    // A name that exists against one that does not (the usual output).
    EXPECT_FALSE(SameFile(dir / "a.wpm", dir / "a.txt"));
}

}  // namespace
}  // namespace quillkit

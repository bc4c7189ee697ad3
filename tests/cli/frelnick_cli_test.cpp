/*
 * Runs the frelnick program on small files in temporary directories and checks what a user would
 * see: the exit status, the two output streams and the files left behind. The tests share one
 * sample macro: they write it to disk, run the program through Frelnick(), and compare the file
 * afterwards with the bytes Stamped() predicts from that same sample. Where an existing macro is
 * refused, they look for its old bytes instead. The tests that depend on permissions set the modes
 * first and then run the program unprivileged, since root is not held back by mode bits.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/macro_builder.h"
#include "support/test_files.h"

namespace quillkit::testing {
namespace {

// The checks on stderr expect this text first, with any error message directly behind it.
const std::string kBanner = ToolBanner("FRELNIK Version 1.0a");

// Compared with stdout byte for byte, so the indentation and the closing blank line count too.
const char kUsage[] =
    "Usage:\n"
    "\n"
    " >Frelnik Infile Target\n"
    "\n"
    "          Infile  Filespec of WPCorp macro, including extension\n"
    "          Target  WPCorp product type to change macro to\n"
    "\n"
    "            Permissible Targets:\n"
    "            WP50, WP51, DR10, DR11, PL50, PL51, ED30, SH30, LP10\n"
    "\n"
    "         Frelnik alters the information on program and version\n"
    "         stored in the macro and renames the macro appropriately.\n"
    "         It does NOT make any other changes to the macro.\n"
    "\n";

// The program runs inside the temporary directory, so tests can pass bare names such as A.WPM and
// expect them unchanged in the messages.
ProgramResult Frelnick(const TempDir& dir, const std::vector<std::string>& args, bool unprivileged = false) {
    RunOptions options;
    options.workingDirectory = dir.Path();
    options.unprivileged = unprivileged;
    return RunProgram(ProgramFile("frelnick"), args, options);
}

// Works on its own copy, so the shared sample stays as it was. Byte 9 is skipped on purpose: it is
// no part of the stamp, and a file with 10 there is refused as not being a macro. The text must
// hold at least 12 bytes.
std::string Stamped(std::string macro, int product, int major, int minor) {
    macro[8] = static_cast<char>(product);
    macro[10] = static_cast<char>(major);
    macro[11] = static_cast<char>(minor);
    return macro;
}

// Starts out stamped 1, 0, 0, which is what WP50 writes, so that target must give back the same
// bytes, while WP51 changes only bytes 10 and 11.
const std::string kMacro = MacroBuilder().Product(1, 0, 0).Description("Old one").Words({0xFC01, '1', '~', 'x', '~'}).String();

TEST(FrelnickCli, WrongParameterCountShowsBannerAndUsageAndTouchesNothing) {
    // The last case names a valid file and target, so only the extra parameter can be what stops
    // the run. Showing the usage counts as success: the status is 0.
    const std::vector<std::vector<std::string>> cases = {{}, {"A.WPM"}, {"A.WPM", "WP51", "extra"}};
    for (const auto& args : cases) {
        TempDir dir;
        dir.Write("A.WPM", kMacro);
        auto r = Frelnick(dir, args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, kBanner);
        EXPECT_EQ(r.out, kUsage);
        EXPECT_EQ(dir.Read("A.WPM"), kMacro);
        EXPECT_EQ(dir.List(), std::vector<std::string>{"A.WPM"});
    }
}

struct TargetCase {
    const char* target;
    const char* renamedTo;   // nullptr: the name stays
    // Expected in bytes 8, 10 and 11 of the result, in this order.
    int product, major, minor;
};

TEST(FrelnickCli, EachTargetStampsItsBytesAndExtension) {
    // Targets match in any case, and WP510 passes as WP51. DR10 and DR11 share one stamp, 15, 1,
    // 1, so the files they give are identical.
    const TargetCase kCases[] = {
        {"WP50", nullptr, 1, 0, 0}, {"WP51", nullptr, 1, 1, 1}, {"wp51", nullptr, 1, 1, 1},
        {"Wp51", nullptr, 1, 1, 1}, {"WP510", nullptr, 1, 1, 1}, {"PL50", "A.PLM", 9, 0, 0},
        {"PL51", "A.PLM", 9, 1, 1}, {"DR10", "A.DRM", 15, 1, 1}, {"DR11", "A.DRM", 15, 1, 1},
        {"ED30", "A.EDM", 7, 1, 0}, {"sh30", "A.SHM", 2, 1, 0}, {"LP10", "A.LPM", 16, 2, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.target);
        TempDir dir;
        dir.Write("A.WPM", kMacro);
        auto r = Frelnick(dir, {"A.WPM", c.target});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, kBanner);
        EXPECT_EQ(r.out, "");
        std::string name = c.renamedTo ? c.renamedTo : "A.WPM";
        // Comparing the whole listing also proves that the old name is gone after a rename.
        EXPECT_EQ(dir.List(), std::vector<std::string>{name});
        EXPECT_EQ(dir.Read(name), Stamped(kMacro, c.product, c.major, c.minor));
    }
}

TEST(FrelnickCli, InvalidTargetsAreRefusedBeforeTheFileIsOpened) {
    // Some of these join a known product to a version it does not have, such as DR50; others are
    // too short or empty.
    for (const char* target : {"WP5", "WP52", "DR12", "DR50", "DR51", "ED31", "LP11", "XX50", "", "SH3"}) {
        SCOPED_TRACE(target);
        TempDir dir;
        dir.Write("A.WPM", kMacro);
        auto r = Frelnick(dir, {"A.WPM", target});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string(kBanner) + "Invalid target name\n");
        EXPECT_EQ(dir.Read("A.WPM"), kMacro);
    }
}

TEST(FrelnickCli, ApplyingATargetTwiceGivesTheSameFile) {
    TempDir dir;
    dir.Write("A.WPM", kMacro);
    ASSERT_EQ(Frelnick(dir, {"A.WPM", "WP51"}).status, 0);
    std::string once = dir.Read("A.WPM");
    // The same name can be given again because WP51 leaves A.WPM in place.
    ASSERT_EQ(Frelnick(dir, {"A.WPM", "WP51"}).status, 0);
    EXPECT_EQ(dir.Read("A.WPM"), once);
}

TEST(FrelnickCli, NamesWithoutExtensionOrWithAPeriodInADirectory) {
    TempDir dir;
    dir.Write("MYMAC", kMacro);
    EXPECT_EQ(Frelnick(dir, {"MYMAC", "PL50"}).status, 0);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"MYMAC.PLM"});

    TempDir nested;
    mkdir((nested / "MY.DIR").c_str(), 0755);
    nested.Write("MY.DIR/MAC", kMacro);
    // The period in MY.DIR must not be taken for the start of an extension, and the backslash has
    // to work as a directory separator. As MAC has no extension, even WP51 adds one here.
    auto r = Frelnick(nested, {"MY.DIR\\MAC", "WP51"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(nested.Read("MY.DIR/MAC.WPM"), Stamped(kMacro, 1, 1, 1));
}

TEST(FrelnickCli, FileIsFoundWhateverItsCaseAndKeepsItsBaseName) {
    TempDir dir;
    dir.Write("a.wpm", kMacro);
    auto r = Frelnick(dir, {"a.wpm", "DR10"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The base name keeps its lower case while the new extension is written in capitals.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"a.DRM"});
    EXPECT_EQ(dir.Read("a.DRM"), Stamped(kMacro, 15, 1, 1));
}

TEST(FrelnickCli, OfNamesDifferingInCaseTheOneTypedIsRestamped) {
    // Product 9 sets this file apart from the sample, so stamping the wrong one of the two would
    // show.
    const std::string other = Stamped(kMacro, 9, 0, 0);
    for (const char* target : {"WP51", "DR10"}) {
        SCOPED_TRACE(target);
        TempDir dir;
        dir.Write("a.wpm", kMacro);
        dir.Write("A.WPM", other);
        auto r = Frelnick(dir, {"a.wpm", target});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dir.Read("A.WPM"), other);
        if (std::string(target) == "WP51") {
            EXPECT_EQ(dir.Read("a.wpm"), Stamped(kMacro, 1, 1, 1));
        } else {
            // Capitals sort before small letters, so A.WPM comes first.
            EXPECT_EQ(dir.List(), (std::vector<std::string>{"A.WPM", "a.DRM"}));
            EXPECT_EQ(dir.Read("a.DRM"), Stamped(kMacro, 15, 1, 1));
        }
    }
}

TEST(FrelnickCli, AnExistingNewNameInAnyCaseIsNeverReplaced) {
    for (const char* existing : {"A.DRM", "a.drm"}) {
        SCOPED_TRACE(existing);
        TempDir dir;
        dir.Write("A.WPM", kMacro);
        dir.Write(existing, "keep me");
        // The typed name differs in case from the file on disk, and the message shows A.DRM even
        // when the file in the way is a.drm.
        auto r = Frelnick(dir, {"a.wpm", "DR10"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string(kBanner) + "A.DRM already exists -- cannot create it\n");
        EXPECT_EQ(dir.Read("A.WPM"), kMacro);
        EXPECT_EQ(dir.Read(existing), "keep me");
    }
}

TEST(FrelnickCli, FilesThatAreNotMacrosAreLeftAlone) {
    // One cut to 15 bytes, one with its second byte changed, one with another value in byte 9, and
    // an empty file. DR10 would rename a real macro, so the listing shows that no rename took
    // place either.
    std::string shortFile = kMacro.substr(0, 15);
    std::string badMagic = kMacro;
    badMagic[1] = 'X';
    std::string document = kMacro;
    document[9] = 10;
    for (const std::string& bytes : {shortFile, badMagic, document, std::string()}) {
        TempDir dir;
        dir.Write("A.WPM", bytes);
        auto r = Frelnick(dir, {"A.WPM", "DR10"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string(kBanner) + "A.WPM is not a WPCorp macro\n");
        EXPECT_EQ(dir.Read("A.WPM"), bytes);
        EXPECT_EQ(dir.List(), std::vector<std::string>{"A.WPM"});
    }
}

TEST(FrelnickCli, FilesThatCannotBeOpenedForWriting) {
    TempDir dir;
    dir.OpenToAll();
    auto missing = Frelnick(dir, {"b.wpm", "WP51"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, std::string(kBanner) + "Unable to find or open B.WPM\n  (No such file or directory)\n");

    // Only the file's own name is upper-cased: the directories read as typed.
    auto noDirectory = Frelnick(dir, {"no/such/r3.wpm", "WP51"});
    EXPECT_EQ(noDirectory.err, std::string(kBanner) + "Unable to find or open no/such/R3.WPM\n  (No such file or directory)\n");

    // A directory bearing a macro's name exists but cannot be opened for writing, hence a
    // different system message.
    mkdir((dir / "D.WPM").c_str(), 0755);
    auto directory = Frelnick(dir, {"D.WPM", "WP51"});
    EXPECT_EQ(directory.err, std::string(kBanner) + "Unable to find or open D.WPM\n  (Is a directory)\n");

    dir.Write("R.WPM", kMacro);
    chmod((dir / "R.WPM").c_str(), 0444);
    auto readOnly = Frelnick(dir, {"R.WPM", "DR10"}, /*unprivileged=*/true);
    EXPECT_EQ(readOnly.status, 1);
    EXPECT_EQ(readOnly.err, std::string(kBanner) + "Unable to find or open R.WPM\n  (Permission denied)\n");
    EXPECT_EQ(dir.Read("R.WPM"), kMacro);
}

// A macro that anyone may write, in a directory of the given mode.
void PutWritableMacro(const TempDir& dir, mode_t directoryMode) {
    dir.OpenToAll();
    dir.Write("A.WPM", kMacro);
    chmod((dir / "A.WPM").c_str(), 0666);
    // This comes last: under a mode such as 0555 a user other than root could no longer create the
    // macro.
    chmod(dir.Path().c_str(), directoryMode);
}

TEST(FrelnickCli, AnUnwritableDirectoryLeavesTheMacroUntouched) {
    // The file may be written but its directory may not: the new name cannot be made,
    // so nothing changes.
    TempDir dir;
    PutWritableMacro(dir, 0555);
    auto r = Frelnick(dir, {"A.WPM", "DR10"}, /*unprivileged=*/true);
    // Without write permission a user other than root cannot remove the macro, so it is given back
    // before the directory goes out of scope.
    chmod(dir.Path().c_str(), 0755);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(kBanner) + "Unable to create A.DRM\n  (Permission denied)\n");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"A.WPM"});
    EXPECT_EQ(dir.Read("A.WPM"), kMacro);
}

TEST(FrelnickCli, AnOldNameThatCannotBeRemovedTakesTheCopyBack) {
    // In a sticky directory only a file's owner removes it: the copy under the new name
    // is made, the old name stays, so the copy goes again.
    if (!RunningAsRoot()) GTEST_SKIP() << "needs a macro owned by another user than the one running frelnick";
    TempDir dir;
    // The leading 1 is the sticky bit: anyone may create A.DRM here, but the unprivileged run may
    // not remove A.WPM, which belongs to root.
    PutWritableMacro(dir, 01777);
    auto r = Frelnick(dir, {"A.WPM", "DR10"}, /*unprivileged=*/true);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(kBanner) + "Runtime error 1: Operation not permitted\n");
    // A.DRM must be gone again, or the macro would be left under two names.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"A.WPM"});
    EXPECT_EQ(dir.Read("A.WPM"), kMacro);
}

TEST(FrelnickCli, TheRenamedMacroKeepsItsMode) {
    TempDir dir;
    dir.Write("A.WPM", kMacro);
    // An unusual mode, so that a new file made with common defaults such as 0644 or 0600 would not
    // pass by chance.
    chmod((dir / "A.WPM").c_str(), 0604);
    ASSERT_EQ(Frelnick(dir, {"A.WPM", "ED30"}).status, 0);
    struct stat st;
    ASSERT_EQ(stat((dir / "A.EDM").c_str(), &st), 0);
    // The mask drops the file type bits, which st_mode holds as well.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

}  // namespace
}  // namespace quillkit::testing

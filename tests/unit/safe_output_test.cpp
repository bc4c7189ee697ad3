/*
 * Drives an output object through create, write and commit against throwaway directories, then
 * checks the target's bytes and the full directory listing, so a stray temporary shows up as an
 * extra name. Several tests run twice, with SetUnnamedOutputs on and off, and since that switch
 * outlives a test they turn it on again at the end. Cases that need another user or a fatal signal
 * run in a forked child and report through its wait status.
 */
#include "common/safe_output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/test_files.h"

namespace quillkit {
namespace {

using testing::TempDir;
using testing::DropToUnprivilegedUser;
using testing::kUnprivilegedId;

TEST(SafeOutputTest, ReplacesTheTargetOnlyOnCommit) {
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        SetUnnamedOutputs(unnamed);
        TempDir dir;
        dir.Write("out.txt", "earlier");
        {
            SafeOutput out;
            // The name differs from the existing file only in case. The listing below must still
            // show just out.txt, so the output has to take over the existing spelling.
            ASSERT_TRUE(out.Create(dir / "OUT.TXT"));
            out.Write("new", 3);
            // Written bytes stay out of the target until Commit.
            EXPECT_EQ(dir.Read("out.txt"), "earlier");
            out.Commit();
        }
        EXPECT_EQ(dir.Read("out.txt"), "new");
        EXPECT_EQ(dir.List(), std::vector<std::string>{"out.txt"});
    }
    // Later tests in this process expect the unnamed kind again.
    SetUnnamedOutputs(true);
}

// The target that was there when the output was made may be gone by the commit, or be
// there again by then: either way the new file takes its name, and nothing else is left.
TEST(SafeOutputTest, ATargetRemovedOrMadeWhileWritingIsStillReplaced) {
    for (bool unnamed : {true, false}) {
        for (bool existed : {true, false}) {
            SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") + (existed ? ", removed" : ", made"));
            SetUnnamedOutputs(unnamed);
            TempDir dir;
            if (existed) dir.Write("out.txt", "earlier");
            SafeOutput out;
            ASSERT_TRUE(out.Create(dir / "out.txt"));
            out.Write("new", 3);
            // Changes the directory behind the output's back after Create, so whatever Create
            // learned about the target is out of date by the time Commit runs.
            if (existed)
                ASSERT_EQ(::unlink((dir / "out.txt").c_str()), 0);
            else
                dir.Write("out.txt", "another");
            out.Commit();
            EXPECT_EQ(dir.Read("out.txt"), "new");
            EXPECT_EQ(dir.List(), std::vector<std::string>{"out.txt"});
        }
    }
    SetUnnamedOutputs(true);
}

TEST(SafeOutputTest, AFailurePartWayLeavesTheEarlierFileAndNoTemporary) {
    TempDir dir;
    dir.Write("out.txt", "earlier");
    try {
        SafeOutput out;
        ASSERT_TRUE(out.Create(dir / "out.txt"));
        out.Write("partial", 7);
        // Leaves the block by exception, so out is destroyed without a Commit; its destructor has
        // to drop the temporary.
        FatalError("Error reading the input");
    } catch (const FatalStop&) {
    }
    EXPECT_EQ(dir.Read("out.txt"), "earlier");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"out.txt"});
}

TEST(SafeOutputTest, KeepsTheModeAndFollowsSymbolicLinks) {
    TempDir dir;
    dir.Write("real.txt", "old");
    // A mode that differs from what a new file usually gets, so the check at the end shows it was
    // carried over.
    chmod((dir / "real.txt").c_str(), 0640);
    symlink("real.txt", (dir / "link.txt").c_str());
    SafeOutput out;
    ASSERT_TRUE(out.Create(dir / "link.txt"));
    out.Write("new", 3);
    out.Commit();
    struct stat st;
    // lstat looks at the link itself; the later stat looks at the file. A commit that renamed over
    // link.txt would leave a regular file here and the old text in real.txt.
    ASSERT_EQ(lstat((dir / "link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dir.Read("real.txt"), "new");
    ASSERT_EQ(stat((dir / "real.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SafeOutputTest, RefusesWhatCannotBeCreated) {
    TempDir dir;
    mkdir((dir / "sub").c_str(), 0755);
    // One object serves all three attempts, so a refused Create must leave it usable. The names
    // are a directory, a file in a directory that does not exist, and no name.
    SafeOutput out;
    EXPECT_FALSE(out.Create(dir / "sub"));
    EXPECT_FALSE(out.Create(dir / "missing/out.txt"));
    EXPECT_FALSE(out.Create(""));
}

TEST(SafeOutputTest, RefusesATargetTheUserMayNotWrite) {
    TempDir dir;
    dir.OpenToAll();
    dir.Write("ro.txt", "keep");
    chmod((dir / "ro.txt").c_str(), 0444);
    // Dropping to another user cannot be relied on to be reversible, so it happens in a child.
    // Root has to be left behind because it may write a file of mode 0444.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // As an ordinary user, whatever user runs the tests.
        if (!DropToUnprivilegedUser()) _exit(2);
        SafeOutput out;
        // Status 0 means refused, 1 created and 2 that the user could not be changed. _exit keeps
        // the child from running the parent's exit handlers and the rest of the tests.
        _exit(CreateFile(dir / "ro.txt", out) ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.Read("ro.txt"), "keep");
}

TEST(SafeOutputTest, KeepsTheOwnerAndGroupOfTheFileItReplaces) {
    // Another owner as root; otherwise one of the user's other groups.
    uid_t owner = geteuid();
    gid_t group = getegid();
    if (geteuid() == 0) {
        owner = kUnprivilegedId;
        group = kUnprivilegedId;
    } else {
        gid_t groups[256];
        int count = getgroups(256, groups);
        // The last group other than the effective one wins. If getgroups fails it returns -1, the
        // loop does not run and the test is skipped.
        for (int i = 0; i < count; ++i)
            if (groups[i] != getegid()) group = groups[i];
        if (group == getegid()) GTEST_SKIP() << "the user belongs to no second group";
    }
    TempDir dir;
    dir.Write("shared.txt", "old");
    ASSERT_EQ(chown((dir / "shared.txt").c_str(), owner, group), 0);
    // Group write is a bit that the common umask 022 takes from a new file, so 0664 has to be set
    // on purpose.
    chmod((dir / "shared.txt").c_str(), 0664);
    SafeOutput out;
    ASSERT_TRUE(out.Create(dir / "shared.txt"));
    out.Write("new", 3);
    out.Commit();
    struct stat st;
    ASSERT_EQ(stat((dir / "shared.txt").c_str(), &st), 0);
    EXPECT_EQ(dir.Read("shared.txt"), "new");
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
}

TEST(SafeOutputTest, WritesPipesAndDevicesDirectly) {
    SafeOutput out;
    // A device has to be written in place: renaming a temporary over it would put a regular file
    // where the device was.
    ASSERT_TRUE(out.Create("/dev/null"));
    EXPECT_TRUE(out.IsDirect());
    out.Write("x", 1);
    out.Commit();
}

// A child writes "partial" into an output over dir/out.txt and is then ended by the
// signal; the child's wait status.
int RunChildEndedBy(const TempDir& dir, int signalNumber, bool unnamed) {
    pid_t child = fork();
    if (child == 0) {
        // Set in the child, so the parent's switch is unaffected.
        SetUnnamedOutputs(unnamed);
        SafeOutput out;
        if (!out.Create(dir / "out.txt")) _exit(2);
        out.Write("partial", 7);
        kill(getpid(), signalNumber);
        // Reached only if the signal did not end the child. Like status 2 above, it makes
        // WIFSIGNALED false in the caller.
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

bool UnnamedFilesWorkIn(const std::string& directory) {
    // O_TMPFILE takes a directory and makes a file without a name there, which is gone once
    // closed. The open fails where the file system does not support it.
    int fd = open(directory.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) return false;
    close(fd);
    return true;
}

TEST(SafeOutputTest, ARunEndedBySignalLeavesTheEarlierFileAndNoTemporary) {
    // Both kinds of temporary: the unnamed file and the named one of other file systems.
    for (bool unnamed : {true, false}) {
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            SCOPED_TRACE(std::to_string(signalNumber) + (unnamed ? " unnamed" : " named"));
            TempDir dir;
            dir.Write("out.txt", "earlier");
            int status = RunChildEndedBy(dir, signalNumber, unnamed);
            // The child must die by the signal itself, so cleaning up may not turn the signal into
            // an ordinary exit.
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), signalNumber);
            EXPECT_EQ(dir.Read("out.txt"), "earlier");
            EXPECT_EQ(dir.List(), std::vector<std::string>{"out.txt"});
        }
    }
}

// SIGKILL cannot be caught, so no cleanup code runs. Only the unnamed kind is tried: the kernel
// frees it with the process, whereas a named temporary would stay.
TEST(SafeOutputTest, ARunKilledOutrightLeavesNothingBesideTheTarget) {
    TempDir dir;
    if (!UnnamedFilesWorkIn(dir.Path())) GTEST_SKIP() << "the file system of " << dir.Path() << " has no unnamed files";
    dir.Write("out.txt", "earlier");
    int status = RunChildEndedBy(dir, SIGKILL, true);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(dir.Read("out.txt"), "earlier");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"out.txt"});
}

TEST(SafeOutputTest, WithoutReplacingAnExistingNameIsLeftAlone) {
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        SetUnnamedOutputs(unnamed);
        TempDir dir;
        SafeOutput out;
        ASSERT_TRUE(out.Create(dir / "new.txt"));
        out.Write("mine", 4);
        // Another program takes the name while the output is written.
        dir.Write("new.txt", "theirs");
        // The name was free at Create, so the clash can only be noticed at the commit, which
        // returns false and leaves the other file's bytes.
        EXPECT_FALSE(out.CommitWithoutReplacing());
        out.Discard();
        EXPECT_EQ(dir.Read("new.txt"), "theirs");
        EXPECT_EQ(dir.List(), std::vector<std::string>{"new.txt"});

        // The other half of the rule: a name that is still free is taken, and the result is true.
        SafeOutput second;
        ASSERT_TRUE(second.Create(dir / "free.txt"));
        second.Write("mine", 4);
        EXPECT_TRUE(second.CommitWithoutReplacing());
        EXPECT_EQ(dir.Read("free.txt"), "mine");
        EXPECT_EQ(dir.List(), (std::vector<std::string>{"free.txt", "new.txt"}));
    }
    SetUnnamedOutputs(true);
}

}  // namespace
}  // namespace quillkit

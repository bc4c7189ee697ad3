#include "support/test_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace quillkit::testing {
namespace {

// A program in a directory the unprivileged user cannot enter (a TempDir is made with
// mode 0700), whose configuration file names a data file beside it by its absolute
// name: run as that user, it must still find its configuration and the data file.
TEST(RunProgramTest, AnUnprivilegedRunFindsTheProgramItsConfigurationAndItsData) {
    TempDir dir;
    dir.Write("names.dat", "the names\n");
    dir.Write("PROG.CFG", "  /m" + (dir / "names.dat") + "  \r\n/n\r\n");
    dir.Write("prog",
              "#!/bin/sh\n"
              "cfg=\"$(dirname \"$0\")/PROG.CFG\"\n"
              "sed -n 2p \"$cfg\"\n"
              "cat \"$(sed -n 's/^ *\\/m\\([^ ]*\\) *\\r$/\\1/p' \"$cfg\")\"\n");
    ASSERT_EQ(chmod((dir / "prog").c_str(), 0755), 0);
    RunOptions options;
    options.unprivileged = true;
    ProgramResult r = RunProgram(dir / "prog", {}, options);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "/n\r\nthe names\n");
    EXPECT_EQ(r.status, 0);
    if (RunningAsRoot()) {
        EXPECT_NE(ReachableProgram(dir / "prog"), dir / "prog");
    }
}

}  // namespace
}  // namespace quillkit::testing

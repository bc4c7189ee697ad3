// Two runs that rewrite one macro at once: they take turns under the macro's lock, so
// neither loses the other's change, and a run that cannot have the lock in time (or
// whose macro went while it waited) says so.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/macro_builder.h"
#include "support/test_files.h"

namespace quillkit::testing {
namespace {

// The command word that opens an assignment. The variable's number, a tilde, the value and a
// closing tilde follow it, as Assignments lays them out.
constexpr std::uint16_t kAssign = 0xFC01;

// The program runs inside the test's directory, so macros are named without a path and the
// messages compared below hold no machine path.
ProgramResult RunTool(const TempDir& dir, const char* program, const std::vector<std::string>& args) {
    RunOptions options;
    options.workingDirectory = dir.Path();
    return RunProgram(ProgramFile(program), args, options);
}

// Both programs started together; their results in the order given.
std::pair<ProgramResult, ProgramResult> Together(const TempDir& dir, const char* program,
                                                 const std::vector<std::string>& first,
                                                 const std::vector<std::string>& second) {
    // launch::async gives each run a thread of its own. The default policy may put a run off until
    // get() is called, and the two would then never overlap. The lambdas hold references to the
    // parameters, which is sound because both results are fetched before the function returns.
    auto a = std::async(std::launch::async, [&] { return RunTool(dir, program, first); });
    auto b = std::async(std::launch::async, [&] { return RunTool(dir, program, second); });
    return {a.get(), b.get()};
}

// Assignments("a", "b") gives FC01 0 ~ a ~ FC01 1 ~ b ~ and a closing zero word. It builds both
// the starting macro and the expected one, so comparing them covers the whole file and not just
// the values.
std::string Assignments(const std::string& zero, const std::string& one) {
    return MacroBuilder()
        .Words({kAssign, '0', '~'})
        .Text(zero)
        .Words({'~', kAssign, '1', '~'})
        .Text(one)
        .Words({'~', 0})
        .String();
}

TEST(ConcurrentRuns, TwoQuellimRunsOnOneMacroKeepBothValues) {
    // Whether two runs really overlap is up to the scheduler, so the race is tried many times,
    // each time in a new directory.
    for (int pair = 0; pair < 20; ++pair) {
        SCOPED_TRACE(pair);
        TempDir dir;
        dir.Write("M.WPM", Assignments("a", "b"));
        auto [zero, one] = Together(dir, "quellim", {"M", "-0one"}, {"M", "-1two"});
        EXPECT_EQ(zero.status, 0) << zero.err;
        EXPECT_EQ(one.status, 0) << one.err;
        // If both runs read the macro before either wrote it, the later write would bring back "a"
        // or "b" for the other's variable. Both new values survive only when the second run reads
        // what the first one wrote.
        EXPECT_EQ(dir.Read("M.WPM"), Assignments("one", "two"));
        // The directory holds the macro alone, so neither run has left a temporary or lock file
        // behind.
        EXPECT_EQ(dir.List(), std::vector<std::string>{"M.WPM"});
    }
}

TEST(ConcurrentRuns, OfTwoFrelnickRunsThatRenameOneMacroOneSucceeds) {
    const std::string macro = MacroBuilder().Text("x").String();
    // Run on their own the second would find no macro; overlapping, it finds that its
    // macro went while it waited.
    const std::vector<std::string> kLoserMessages = {
        "V.WPM was renamed or removed by another program while Frelnick waited for it\n",
        "Unable to find or open V.WPM\n  (No such file or directory)\n"};
    for (int pair = 0; pair < 10; ++pair) {
        SCOPED_TRACE(pair);
        TempDir dir;
        dir.Write("V.WPM", macro);
        auto [dr, pl] = Together(dir, "frelnick", {"V.WPM", "DR10"}, {"V.WPM", "PL50"});
        // Comparing the two outcomes for inequality means that exactly one run succeeded; two
        // successes fail here as well as two failures.
        ASSERT_NE(dr.status == 0, pl.status == 0) << dr.err << pl.err;
        const ProgramResult& loser = dr.status == 0 ? pl : dr;
        EXPECT_EQ(loser.status, 1);
        const std::string banner = ToolBanner("FRELNIK Version 1.0a");
        ASSERT_EQ(loser.err.substr(0, banner.size()), banner);
        const std::string message = loser.err.substr(banner.size());
        EXPECT_NE(std::find(kLoserMessages.begin(), kLoserMessages.end(), message), kLoserMessages.end()) << message;
        // The extension tells whose rename took effect: DRM for DR10, PLM for PL50.
        EXPECT_EQ(dir.List(), std::vector<std::string>{dr.status == 0 ? "V.DRM" : "V.PLM"});
    }
}

TEST(ConcurrentRuns, TwoMacrosRestampedToOneNameInAnyCaseGiveOneFile) {
    for (int pair = 0; pair < 10; ++pair) {
        SCOPED_TRACE(pair);
        TempDir dir;
        dir.Write("V.WPM", MacroBuilder().Text("upper").String());
        // On a file system that tells case apart these are two macros with a lock each, so the
        // lock on a macro alone cannot keep the runs from making V.DRM and v.DRM side by side.
        dir.Write("v.wpm", MacroBuilder().Text("lower").String());
        auto [upper, lower] = Together(dir, "frelnick", {"V.WPM", "DR10"}, {"v.wpm", "DR10"});
        ASSERT_NE(upper.status == 0, lower.status == 0) << upper.err << lower.err;
        const ProgramResult& loser = upper.status == 0 ? lower : upper;
        EXPECT_EQ(loser.status, 1);
        EXPECT_NE(loser.err.find("V.DRM already exists -- cannot create it\n"), std::string::npos) << loser.err;
        // The loser's macro has to stay under its old name, beside the winner's new file.
        const std::vector<std::string> kept =
            upper.status == 0 ? std::vector<std::string>{"V.DRM", "v.wpm"} : std::vector<std::string>{"V.WPM", "v.DRM"};
        EXPECT_EQ(dir.List(), kept);
    }
}

TEST(ConcurrentRuns, AMacroLockedByAnotherProgramIsInUse) {
    TempDir dir;
    const std::string macro = Assignments("a", "b");
    dir.Write("M.WPM", macro);
    // A read-only descriptor is enough for an exclusive flock. O_CLOEXEC keeps the started tools
    // from inheriting the descriptor, and with it a share in this lock.
    const int fd = ::open((dir / "M.WPM").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // The two tools wait for the lock side by side, so their waiting times overlap instead of
    // adding up.
    auto [quellim, frelnick] = std::pair{std::async(std::launch::async, [&] { return RunTool(dir, "quellim", {"M", "-0x"}); }),
                                         std::async(std::launch::async, [&] { return RunTool(dir, "frelnick", {"M.WPM", "DR10"}); })};
    // Both results are fetched before the descriptor is closed, so the lock is held until both
    // tools have given up.
    const ProgramResult q = quellim.get(), f = frelnick.get();
    ::close(fd);
    EXPECT_EQ(q.status, 1);
    // The argument was "M", and the message shows it with the default extension in lower case,
    // though the file on disk is M.WPM.
    EXPECT_EQ(q.err, "M.wpm is in use by another program\n");
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.err, ToolBanner("FRELNIK Version 1.0a") + "M.WPM is in use by another program\n");
    EXPECT_EQ(dir.Read("M.WPM"), macro);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"M.WPM"});
}

}  // namespace
}  // namespace quillkit::testing

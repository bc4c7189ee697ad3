// The executor: how a command line is split, where its output goes, that no character
// of a file name can make anything else run, the order of the user routine's calls, and
// the error number of a program that cannot be started.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "shell/executor.h"
#include "support/test_files.h"

namespace shell {
namespace {

using quillkit::testing::ReadFileBytes;
using quillkit::testing::TempDir;

// Quotes group text without ending an argument, so neighbouring pieces join: 'it' and 's' become
// its, and -i"a b"c becomes -ia bc. An empty pair of quotes still yields an empty argument, and an
// unclosed quote runs to the end of the line.
TEST(SplitCommandLine, SplitsAtBlanksKeepsQuotedTextAndFindsTheRedirection) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
        OutputTo output;
        std::string file;
        bool append;
    };
    // A redirection needs an unquoted > with a single name after it at the end of the line. The
    // device names CON and PRN, in either case for CON, choose an output instead of a file, so
    // outputFile stays empty for them.
    const Case kCases[] = {
        {"tool a b", {"tool", "a", "b"}, OutputTo::Screen, "", false},
        {"  tool \t a   b  ", {"tool", "a", "b"}, OutputTo::Screen, "", false},
        {"tool \"my file.wpm\" 'it''s'", {"tool", "my file.wpm", "its"}, OutputTo::Screen, "", false},
        {"tool -i\"a b\"c", {"tool", "-ia bc"}, OutputTo::Screen, "", false},
        {"tool \"\" x", {"tool", "", "x"}, OutputTo::Screen, "", false},
        {"tool \"unclosed quote", {"tool", "unclosed quote"}, OutputTo::Screen, "", false},
        {"tool a >out.txt", {"tool", "a"}, OutputTo::File, "out.txt", false},
        {"tool a > out.txt", {"tool", "a"}, OutputTo::File, "out.txt", false},
        {"tool a >\"my out.txt\"", {"tool", "a"}, OutputTo::File, "my out.txt", false},
        {"tool a >>log", {"tool", "a"}, OutputTo::File, "log", true},
        // The screens put no blank before the ">".
        {"dunmorex A.WPM /macros>out.txt", {"dunmorex", "A.WPM", "/macros"}, OutputTo::File, "out.txt", false},
        {"sporrald in out -NV>changes", {"sporrald", "in", "out", "-NV"}, OutputTo::File, "changes", false},
        {"sporrald in out keep>CON", {"sporrald", "in", "out", "keep"}, OutputTo::Screen, "", false},
        {"tool a> out", {"tool", "a"}, OutputTo::File, "out", false},
        {"tool a>>log", {"tool", "a"}, OutputTo::File, "log", true},
        {"tool a\">\"b", {"tool", "a>b"}, OutputTo::Screen, "", false},
        {"tool a >CON", {"tool", "a"}, OutputTo::Screen, "", false},
        {"tool a >con", {"tool", "a"}, OutputTo::Screen, "", false},
        {"tool a > PRN", {"tool", "a"}, OutputTo::Printer, "", false},
        {"tool -d >", {"tool", "-d"}, OutputTo::Screen, "", false},            // no name: the screen
        {"tool >mid x", {"tool", ">mid", "x"}, OutputTo::Screen, "", false},   // only a final > redirects
        {"tool \">\" x", {"tool", ">", "x"}, OutputTo::Screen, "", false},
        {"tool x \">y\"", {"tool", "x", ">y"}, OutputTo::Screen, "", false},
        {"tool a;b $HOME `id` |c &d", {"tool", "a;b", "$HOME", "`id`", "|c", "&d"}, OutputTo::Screen, "", false},
        {"", {}, OutputTo::Screen, "", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        // With true the final > is taken out of the arguments; the call after the loop passes
        // false and gets >out back as an ordinary argument.
        SplitCommand split = SplitCommandLine(c.line, true);
        EXPECT_EQ(split.args, c.args);
        EXPECT_EQ(split.output, c.output);
        EXPECT_EQ(split.outputFile, c.file);
        EXPECT_EQ(split.append, c.append);
    }
    SplitCommand plain = SplitCommandLine("tool a >out", false);
    EXPECT_EQ(plain.args, (std::vector<std::string>{"tool", "a", ">out"}));
    EXPECT_EQ(plain.output, OutputTo::Screen);
}

// A directory with a stand-in tool that writes each argument on a line of its standard
// output, and a stand-in lp that keeps what it is given to print.
class RunCommandTest : public ::testing::Test {
protected:
    // The temporary directory goes to the front of PATH so that the lp written here is found
    // before a real one, while the old entries stay for cat, dirname and touch. The process also
    // moves into that directory, so a relative name such as out.txt lands where dir_ can read it.
    void SetUp() override {
        Script("tool", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n");
        // The script finds its own directory from $0, so printed lands next to it whatever the
        // current directory is.
        Script("lp", "#!/bin/sh\ncat > \"$(dirname \"$0\")/printed\"\n");
        const char* path = std::getenv("PATH");
        savedPath_ = path ? path : "";
        setenv("PATH", (dir_.Path() + ":" + savedPath_).c_str(), 1);
        ASSERT_NE(getcwd(savedCwd_, sizeof savedCwd_), nullptr);
        ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    }
    // gtest calls this before dir_ is destroyed, so the process has left the directory by then.
    void TearDown() override {
        setenv("PATH", savedPath_.c_str(), 1);
        EXPECT_EQ(chdir(savedCwd_), 0);
        // The hand-over callbacks are kept beyond the test that set them and may capture its
        // locals by reference, so they are cleared before another test can run a command.
        SetTerminalHandOver(nullptr, nullptr);
    }
    void Script(const std::string& name, const std::string& text) {
        dir_.Write(name, text);
        // Without the execute bit, starting the script would fail with EACCES.
        chmod((dir_ / name).c_str(), 0755);
    }
    // Runs a command with the shell's standard output caught in a file.
    std::pair<int, std::string> Run(const std::string& command) {
        // Text still buffered in stdout has to go to the real output first, or it would be flushed
        // into the capture file later.
        std::fflush(stdout);
        int saved = dup(STDOUT_FILENO);
        int caught = open((dir_ / "screen").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Replacing descriptor 1 itself, not just a C++ stream, catches what child processes
        // write, since they inherit it. The saved duplicate is the only way back to the original
        // output, and O_TRUNC starts each run with an empty capture.
        dup2(caught, STDOUT_FILENO);
        close(caught);
        int result = RunCommand(command, true, nullptr, "BRANKOTH.SWP");
        dup2(saved, STDOUT_FILENO);
        close(saved);
        return {result, dir_.Read("screen")};
    }

    TempDir dir_;
    std::string savedPath_;
    char savedCwd_[4096] = {};
};

// Each run returns what reached the screen: an empty string when the output went to a file or the
// printer, the tool's lines when it went to CON.
TEST_F(RunCommandTest, OutputGoesToAFileTheScreenOrThePrinter) {
    std::string tool = dir_ / "tool";
    EXPECT_EQ(Run(tool + " one \"two words\" >out.txt"), std::make_pair(0, std::string()));
    EXPECT_EQ(dir_.Read("out.txt"), "one\ntwo words\n");
    // The second run leaves only "again" in the file, so a single > replaces the old content
    // instead of adding to it.
    EXPECT_EQ(Run(tool + " again > out.txt"), std::make_pair(0, std::string()));
    EXPECT_EQ(dir_.Read("out.txt"), "again\n");
    EXPECT_EQ(Run(tool + " glued>out.txt"), std::make_pair(0, std::string()));
    EXPECT_EQ(dir_.Read("out.txt"), "glued\n");
    EXPECT_EQ(Run(tool + " on screen >CON"), std::make_pair(0, std::string("on\nscreen\n")));
    EXPECT_EQ(Run(tool + " to print >PRN"), std::make_pair(0, std::string()));
    // The file is read as soon as Run returns, so RunCommand must not come back before lp has
    // finished.
    EXPECT_EQ(dir_.Read("printed"), "to\nprint\n");
    // No swap file is left behind, nor made at all.
    EXPECT_FALSE(dir_.Exists("BRANKOTH.SWP"));
}

TEST_F(RunCommandTest, ALongCommandReachesTheToolWhole) {
    std::string value(240, 'v');
    EXPECT_EQ(Run(dir_ / "tool" + " " + value), std::make_pair(0, value + "\n"));
}

// If any of this text reached a shell, touch would create pwned in the current directory, which is
// dir_. Each piece has to arrive as a literal argument instead, and the redirection name out;$x is
// taken just as literally.
TEST_F(RunCommandTest, NoCharacterOfAFileNameMakesAnythingElseRun) {
    std::string tool = dir_ / "tool";
    auto [result, screen] = Run(tool + " \"x;touch pwned\" 'a $(touch pwned) `touch pwned`' b|touch&pwned");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(screen, "x;touch pwned\na $(touch pwned) `touch pwned`\nb|touch&pwned\n");
    EXPECT_FALSE(dir_.Exists("pwned"));
    EXPECT_EQ(Run(tool + " 'a;b$c`d e' >\"out;$x\""), std::make_pair(0, std::string()));
    EXPECT_EQ(dir_.Read("out;$x"), "a;b$c`d e\n");
}

TEST_F(RunCommandTest, TheUserRoutineIsCalledInItsOrder) {
    // An empty or blank command starts the processor named by COMSPEC. It exits with 3, yet the
    // cases below expect 0: the result reports a failure to start, not the exit status of the
    // program.
    Script("processor", "#!/bin/sh\nexit 3\n");
    setenv("COMSPEC", (dir_ / "processor").c_str(), 1);
    std::vector<std::string> calls;
    SetTerminalHandOver([&] { calls.push_back("hand over"); }, [&] { calls.push_back("take back"); });
    UserRoutine user = [&](UserAction action, int number) {
        // The array is indexed by the enumerator, so its names must stay in the order of the
        // UserAction values.
        const char* names[] = {"SaveScreen", "ShowMemory", "PauseAfterRun", "RestoreScreen"};
        calls.push_back(names[action]);
        if (action == ShowMemory) {
            EXPECT_GT(number, 0);
        }
    };
    struct Case {
        std::string command;
        int result;
        std::vector<std::string> calls;
    };
    // The terminal is handed over before the first user call and taken back before RestoreScreen.
    // An interactive processor gets ShowMemory where a single command gets PauseAfterRun, and a
    // program that fails to start still goes through the whole sequence, so the screen comes back.
    const Case kCases[] = {
        {dir_ / "tool", 0, {"hand over", "SaveScreen", "PauseAfterRun", "take back", "RestoreScreen"}},
        {"", 0, {"hand over", "SaveScreen", "ShowMemory", "take back", "RestoreScreen"}},
        {"   ", 0, {"hand over", "SaveScreen", "ShowMemory", "take back", "RestoreScreen"}},
        {dir_ / "missing", ENOENT, {"hand over", "SaveScreen", "PauseAfterRun", "take back", "RestoreScreen"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.command);
        // Both callbacks and the user routine append to this one vector, so it has to be emptied
        // before each case.
        calls.clear();
        EXPECT_EQ(RunCommand(c.command, true, user, "BRANKOTH.SWP"), c.result);
        EXPECT_EQ(calls, c.calls);
    }
    unsetenv("COMSPEC");
}

TEST_F(RunCommandTest, AProgramThatCannotBeStartedGivesItsErrorNumber) {
    dir_.Write("plain", "not a program");
    chmod((dir_ / "plain").c_str(), 0644);
    // The literal is split after \x7f because E is a hex digit and would otherwise be read as part
    // of the escape. The file carries the ELF magic and the execute bit but no valid header, so
    // the system refuses it with ENOEXEC.
    dir_.Write("noheader", "\x7f" "ELF garbage");
    chmod((dir_ / "noheader").c_str(), 0755);
    struct Case {
        std::string command;
        bool processor;
        int result;
    };
    // ENOEXEC has to come back as it is, without the retry through /bin/sh that execvp makes. In
    // the last case the tool exists, but its output file cannot be opened, and that counts as a
    // failed start too. There / binds tighter than +, so two full paths are joined around the >.
    const Case kCases[] = {
        {dir_ / "missing", false, ENOENT},
        {dir_ / "missing a b", true, ENOENT},
        {"no-such-program-anywhere", false, ENOENT},
        {dir_ / "plain", false, EACCES},
        {dir_ / "noheader", false, ENOEXEC},
        {dir_ / "tool >" + dir_ / "no/such/dir/out", true, ENOENT},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(RunCommand(c.command, c.processor, nullptr, ""), c.result);
    }
}

// $PPID is the test process only if RunCommand starts the script directly, with no shell between.
// An ignored signal stays ignored across exec, so the child needs the default handling restored
// before it starts; otherwise its own kill -INT would do nothing and the echo would run.
TEST_F(RunCommandTest, TheShellIgnoresInterruptsWhileTheChildRunsAndTheChildGetsThem) {
    // The child interrupts the shell, then itself: the shell lives on, the child does not
    // reach its last line.
    Script("interrupter", "#!/bin/sh\nkill -INT $PPID\nkill -QUIT $PPID\nkill -INT $$\necho not interrupted\n");
    // The word struct is needed because a function has the same name. A null new action makes the
    // call only read the current handling.
    struct sigaction before {};
    sigaction(SIGINT, nullptr, &before);
    auto [result, screen] = Run(dir_ / "interrupter");
    // Death by a signal, like a non-zero exit status, still gives 0, since the program did start.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(screen, "");
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "the shell's own handling is back";
}

TEST(CommandProcessor, IsComspecElseShellElseBinSh) {
    const char* comspec = std::getenv("COMSPEC");
    const char* shellVar = std::getenv("SHELL");
    // Copies, because the setenv and unsetenv calls below may invalidate the pointers.
    std::string savedComspec = comspec ? comspec : "", savedShell = shellVar ? shellVar : "";
    setenv("COMSPEC", "/opt/cmd", 1);
    setenv("SHELL", "/bin/zsh", 1);
    EXPECT_EQ(CommandProcessor(), "/opt/cmd");
    unsetenv("COMSPEC");
    EXPECT_EQ(CommandProcessor(), "/bin/zsh");
    unsetenv("SHELL");
    EXPECT_EQ(CommandProcessor(), "/bin/sh");
    // Both variables are unset by now, so one that was not set at the start needs nothing more.
    if (comspec) setenv("COMSPEC", savedComspec.c_str(), 1);
    if (shellVar) setenv("SHELL", savedShell.c_str(), 1);
}

}  // namespace
}  // namespace shell

// The DOS shell's prompt text and how each kind of command processor is started so that
// the reminder survives the user's own start-up files.
#include <cstdlib>

#include <gtest/gtest.h>

#include "shell/dos_shell.h"

namespace shell {
namespace {

// The reminder is 34 characters and the line end 2, so those 36 survive the cut and only 255 - 36
// = 219 of the 300 p's are left. A null prompt yields the reminder and its line end alone.
TEST(DosPromptText, TheReminderALineEndAndThePromptCutAt255) {
    EXPECT_EQ(DosPromptText(nullptr), std::string(kExitReminder) + "\r\n");
    EXPECT_EQ(DosPromptText("$P$G"), std::string(kExitReminder) + "\r\n$P$G");
    std::string longPrompt(300, 'p');
    std::string text = DosPromptText(longPrompt.c_str());
    EXPECT_EQ(text.size(), 255u);
    EXPECT_EQ(text.substr(0, 36), std::string(kExitReminder) + "\r\n");
}

TEST(ProcessorStart, EachShellReadsTheUsersFilesBeforeTheReminderIsAdded) {
    const char* env = std::getenv("ENV");
    // Copied because the setenv below may invalidate the text getenv points to; from then on env
    // only tells an unset variable from an empty one.
    std::string savedEnv = env ? env : "";
    setenv("ENV", "/home/ann/.shrc", 1);

    ProcessorStart bash = PrepareProcessorStart("/bin/bash", "/work", "prompt");
    EXPECT_EQ(bash.arguments, (std::vector<std::string>{"--rcfile", "/work/bashrc", "-i"}));
    EXPECT_EQ(bash.startFile, "/work/bashrc");
    std::size_t own = bash.startFileText.find(". ~/.bashrc");
    std::size_t reminder = bash.startFileText.find("PROMPT_COMMAND=");
    ASSERT_NE(own, std::string::npos);
    EXPECT_LT(own, reminder) << "the user's file first, then the reminder";
    EXPECT_NE(bash.startFileText.find("EXIT()"), std::string::npos);

    // An interactive POSIX shell reads the file that ENV names, so ENV is pointed at the generated
    // file. That file must set ENV back to the user's own path before it sets PS1.
    for (const char* sh : {"/bin/sh", "/usr/bin/dash", "/bin/ksh"}) {
        SCOPED_TRACE(sh);
        ProcessorStart posix = PrepareProcessorStart(sh, "/work", "prompt");
        EXPECT_EQ(posix.arguments, std::vector<std::string>{"-i"});
        EXPECT_EQ(posix.environment.at("ENV"), std::optional<std::string>("/work/env"));
        std::size_t user = posix.startFileText.find("ENV='/home/ann/.shrc'");
        std::size_t ps1 = posix.startFileText.find("PS1='Enter \"EXIT\" to return to Brankoth'");
        ASSERT_NE(user, std::string::npos) << posix.startFileText;
        EXPECT_LT(user, ps1) << posix.startFileText;
    }

    // With no arguments and no start file, the prompt can reach this processor only through its
    // environment.
    ProcessorStart other = PrepareProcessorStart("/usr/bin/fish", "/work", "the prompt");
    EXPECT_TRUE(other.arguments.empty());
    EXPECT_TRUE(other.startFile.empty());
    EXPECT_EQ(other.environment.at("PROMPT"), std::optional<std::string>("the prompt"));
    // rfind with position 0 can match only at the very start, which makes this a starts-with test.
    EXPECT_EQ(other.environment.at("PS1")->rfind(std::string(kExitReminder) + "\n", 0), 0u);

    if (env) setenv("ENV", savedEnv.c_str(), 1);
    else unsetenv("ENV");
}

}  // namespace
}  // namespace shell

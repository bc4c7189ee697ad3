// Keys as a terminal sends them, under TERM=screen, xterm-256color and vt100 inside
// tmux: sequences the terminal's description lacks (Ctrl-Left, Shift-Up, Alt-x) are one
// ignored key, not an Esc that ends the program followed by stray characters; F1 to F10,
// Home and End work; and nothing typed is left for the user's shell when the program ends.
#include <gtest/gtest.h>

#include "shell/kit/keys.h"
#include "support/test_files.h"
#include "support/tmux_driver.h"

namespace quillkit::testing {
namespace {

TEST(EscapeSequence, TheBytesAfterAnEscThatMakeOneKey) {
    const std::pair<std::string, std::size_t> kCases[] = {
        {"[1;5D", 5},     // Ctrl-Left
        {"[1;2A", 5},     // Shift-Up
        {"[15~", 4},      // F5, vt220 form
        {"[15~x", 4},     // a key typed after it is not part of it
        {"[1;5", 0},      // not finished yet
        {"O", 0},
        {"OP", 2},        // F1, vt100
        {"O5P", 3},       // with a modifier
        {"[[A", 3},       // the Linux console's F1
        {"x", 1},         // Alt-x
        {"\xc3\xa9", 2},  // Alt with a UTF-8 letter
        {"\xc3", 0},
        {"", 0},
        {"\x1b[A", 0},    // a second Esc: the first was a key of its own
    };
    for (const auto& [bytes, length] : kCases) EXPECT_EQ(kit::EscapeSequenceLength(bytes), length) << bytes;
}

// The shell under a TERM, followed by the shell's exit status and whatever input is left.
std::vector<std::string> Under(const std::string& term) {
    return {"/usr/bin/env", "TERM=" + term, "/bin/bash", "-c",
            "\"$0\"; echo \"STATUS=$?\"; read -t 1 -r line; echo \"LEFT[$line]\"; sleep 30",
            ProgramFile("brankoth")};
}

const char* const kTerms[] = {"screen", "xterm-256color", "vt100"};
const std::string kFirstHelp = "Change assignments in a macro";

TEST(BrankothKeys, UnknownSequencesAreIgnoredAndKnownOnesWork) {
    for (const char* term : kTerms) {
        SCOPED_TRACE(term);
        TmuxSession session(Under(term));
        ASSERT_TRUE(session.WaitFor(kFirstHelp)) << session.Text();
        // Ctrl-Left, Shift-Up, Alt-x, Ctrl-Right: the menu stays, the highlight too.
        for (const char* junk : {"\x1b[1;5D", "\x1b[1;2A", "\x1bx", "\x1b[1;5C"}) session.SendKeys({"-l", junk});
        // End and Home by tmux's own sequences, which the TERM's description may lack.
        session.SendKeys({"End"});
        ASSERT_TRUE(session.WaitFor("Exit (F7)")) << session.Text();
        session.SendKeys({"Home"});
        ASSERT_TRUE(session.WaitFor(kFirstHelp)) << session.Text();
        EXPECT_EQ(session.Text().find("STATUS="), std::string::npos) << "still running";

        // F1 at the menu reads the manual; in the browser F3, F4 and F6 ask on row 1 and
        // F2 searches again.
        session.SendKeys({"F1"});
        ASSERT_TRUE(session.WaitFor("Quillkit.Doc   Line 1 of")) << session.Text();
        for (const auto& [key, question] : std::vector<std::pair<std::string, std::string>>{
                 {"F3", "Find:"}, {"F4", "Line number:"}, {"F6", "Write to file:"}}) {
            session.SendKeys({key});
            ASSERT_TRUE(session.WaitFor(question)) << key << "\n" << session.Text();
            session.SendKeys({"Escape"});
            ASSERT_TRUE(session.WaitForGone(question)) << session.Text();
        }
        session.SendKeys({"F2"});
        ASSERT_TRUE(session.WaitFor("Find:")) << "no text yet: F2 asks for one\n" << session.Text();
        session.SendKeys({"Escape", "Escape"});
        ASSERT_TRUE(session.WaitFor(kFirstHelp)) << session.Text();

        // In a screen: F8 and F10 type nothing into a field, F5 picks, F1 reads, F9 runs
        // (the real tool's usage), F7 leaves.
        session.SendKeys({"T", "Tab", "Tab", "Tab"});
        ASSERT_TRUE(session.WaitFor("Enter filename")) << session.Text();
        session.SendKeys({"F8", "F10"});
        session.SendKeys({"-l", "\x1b[1;5D"});
        session.SendKeys({"-l", "ab"});
        ASSERT_TRUE(session.WaitFor("AB ")) << session.Text();   // in monochrome "[AB"
        session.SendKeys({"F5"});
        ASSERT_TRUE(session.WaitFor("║ Dir")) << session.Text();
        session.SendKeys({"Escape", "Escape"});
        ASSERT_TRUE(session.WaitForGone("║ Dir")) << session.Text();
        session.SendKeys({"F7"});
        ASSERT_TRUE(session.WaitForGone("Tarvessa Parameters")) << session.Text();
        // F9 runs the real tarvessa, which says what it misses; a key brings the menu back.
        session.SendKeys({"T"});
        ASSERT_TRUE(session.WaitFor("Tarvessa Parameters")) << session.Text();
        session.SendKeys({"F9"});
        ASSERT_TRUE(session.WaitFor("No Output Name specified")) << session.Text();
        ASSERT_TRUE(session.WaitFor("Press Any Key to Continue...")) << session.Text();
        session.SendKeys({"Enter"});
        ASSERT_TRUE(session.WaitFor("Macro to Text/Text to Macro")) << session.Text();

        // F7 and a stray sequence in one write: the program ends, nothing is left over.
        session.SendKeys({"-l", "\x1b[18~\x1b[1;5D"});
        ASSERT_TRUE(session.WaitFor("LEFT[")) << session.Text();
        EXPECT_NE(session.Text().find("STATUS=0"), std::string::npos) << session.Text();
        EXPECT_NE(session.Text().find("LEFT[]"), std::string::npos) << session.Text();
    }
}

TEST(BrankothKeys, InMonochromeTheHighlightedItemsLetterStandsOut) {
    TmuxSession session({ProgramFile("brankoth"), "/M"});
    ASSERT_TRUE(session.WaitFor(kFirstHelp)) << session.Text();
    // Row 7 holds the highlighted "Quellim": its letter u is drawn unlike the rest.
    std::string row = session.Lines(true).at(6);
    std::size_t item = row.find("Q");
    ASSERT_NE(item, std::string::npos) << row;
    std::string fromItem = row.substr(item);
    EXPECT_NE(fromItem.find("\x1b["), std::string::npos) << "an attribute change after the Q: " << fromItem;
    std::size_t u = fromItem.find('u');
    ASSERT_NE(u, std::string::npos);
    EXPECT_NE(fromItem.substr(1, u).find("\x1b["), std::string::npos) << "the u has attributes of its own";
}

}  // namespace
}  // namespace quillkit::testing

/*
 * Checks string helpers, buffered output and the frame that runs a tool's body, by their visible
 * effects. Several helpers edit the string passed to them, so later checks in a test rest on the
 * calls before them. The buffer writes into a sink that records each block, and the frame's output
 * is read through a capture set up before the run.
 */
#include "common/tool_frame.h"

#include <gtest/gtest.h>

namespace quillkit {
namespace {

TEST(StringHelpers, SplitAtConsumesTheDelimiterAndTakesAllWhenItIsMissing) {
    std::string s = "A B -0x";
    EXPECT_EQ(SplitAt(s, " "), "A");
    EXPECT_EQ(s, "B -0x");
    std::string whole = "nodelimiter";
    // TextAfter and TextBefore leave the string whole, so SplitAt still has all of it to take.
    EXPECT_EQ(TextAfter(whole, "~"), "");
    EXPECT_EQ(TextBefore(whole, "~"), "nodelimiter");
    EXPECT_EQ(SplitAt(whole, "~"), "nodelimiter");
    EXPECT_EQ(whole, "");
}

TEST(StringHelpers, BlankToEmptyOnlyEmptiesAllBlankStrings) {
    struct Case {
        std::string in, out;
    } kCases[] = {{"   ", ""}, {"", ""}, {"  x", "  x"}, {"x  ", "x  "}, {" \t ", " \t "}};
    // Each case is copied, since BlankToEmpty edits its argument; the tab case shows that only
    // spaces count as blank.
    for (auto c : kCases) {
        BlankToEmpty(c.in);
        EXPECT_EQ(c.in, c.out);
    }
}

TEST(StringHelpers, LeadingAndTrailingRuns) {
    std::string s = "~~~abc~~";
    // Counting also removes the run, which leaves only the two trailing tildes for TrimTrailing.
    EXPECT_EQ(CountLeading(s, '~'), 3u);
    EXPECT_EQ(s, "abc~~");
    TrimTrailing(s, '~');
    EXPECT_EQ(s, "abc");
    ReplaceAll(s, 'b', 'x');
    EXPECT_EQ(s, "axc");
    EXPECT_EQ(IntToStr(-42), "-42");
    EXPECT_EQ(Repeat(3, '-'), "---");
    long v = 0;
    // Trailing spaces are accepted, but a leading space, a stray letter or an empty string is
    // refused.
    EXPECT_TRUE(ParseDecimal("250  ", v));
    EXPECT_EQ(v, 250);
    EXPECT_FALSE(ParseDecimal(" 25", v));
    EXPECT_FALSE(ParseDecimal("2a", v));
    EXPECT_FALSE(ParseDecimal("", v));
}

struct CollectingSink : OutputSink {
    std::vector<std::size_t> blocks;
    std::string bytes;
    void Write(const void* data, std::size_t count) override {
        blocks.push_back(count);
        bytes.append(static_cast<const char*>(data), count);
    }
};

TEST(OutputBufferTest, FlushesOnlyPastTheThresholdAndAsOneBlock) {
    CollectingSink sink;
    OutputBuffer buffer(sink);
    std::string element(1000, 'x');
    for (int i = 0; i < 10; ++i) {
        buffer.AppendString(element);
        buffer.FlushIfFull();
    }
    EXPECT_TRUE(sink.blocks.empty());   // exactly 10000 bytes held is not "more than"
    buffer.AppendByte('y');
    buffer.FlushIfFull();
    ASSERT_EQ(sink.blocks.size(), 1u);
    EXPECT_EQ(sink.blocks[0], 10001u);
    EXPECT_EQ(buffer.Held(), 0u);
    // The explicit length is needed because the bytes are NULs.
    buffer.AppendBytes("\0\0", 2);
    EXPECT_EQ(buffer.LastTwoBytes(), 0);
    buffer.Flush();
    // The total spans both flushes: 10001 + 2 = 10003.
    EXPECT_EQ(buffer.Written(), 10003u);
}

TEST(ToolFrameTest, FatalMessagesGoToTheConsoleWithStatusOne) {
    StreamCapture capture;
    char name[] = "tool";
    char* argv[] = {name, nullptr};
    // The body has no return statement, so without the stated int the lambda's type would be void.
    int status = RunToolFrame(1, argv, [](const Args&) -> int {
        StdOut() << "report\n";
        FatalError("Something went wrong");
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(capture.StdOut(), "report\n");
    EXPECT_EQ(capture.Console(), "Something went wrong\n");
}

TEST(ToolFrameTest, UncheckedFailuresGiveTheRuntimeReportAndTheErrorNumber) {
    StreamCapture capture;
    char name[] = "tool";
    char* argv[] = {name, nullptr};
    int status = RunToolFrame(1, argv, [](const Args&) -> int { RuntimeError(28); });
    EXPECT_EQ(status, 28);
    // Searching back from position 0 can match only at the start, making this a prefix check.
    EXPECT_EQ(capture.Console().rfind("Runtime error 28: ", 0), 0u);
}

}  // namespace
}  // namespace quillkit

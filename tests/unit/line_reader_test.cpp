#include "common/binary_file.h"

#include <sys/mman.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillkit {
namespace {

BinaryFile FileOf(const std::string& bytes) {
    BinaryFile file(::memfd_create("lines", 0));
    file.Write(bytes.data(), bytes.size());
    file.Seek(0);
    return file;
}

std::vector<std::string> LinesOf(const std::string& bytes, LineReader::Options options) {
    BinaryFile file = FileOf(bytes);
    LineReader reader(file, options);
    std::vector<std::string> lines;
    std::string line;
    while (reader.Next(line)) lines.push_back(line);
    return lines;
}

TEST(LineReader, LineEndsEndOfTextAndByteOrderMark) {
    struct Case {
        std::string bytes;
        bool skipMark;
        std::vector<std::string> lines;
    };
    const std::string mark = "\xEF\xBB\xBF";
    const Case kCases[] = {
        {"a\r\nb\nc", false, {"a", "b", "c"}},
        {"a\r\n\r\n\nb\r\n", false, {"a", "", "", "b"}},
        {"a\rb\r\n", false, {"a\rb"}},                  // only the CR of a CR LF goes
        {"a\n\r", false, {"a"}},                         // a last line of a lone CR is empty
        {"a\n\x1A" "b\n", false, {"a"}},                 // nothing after Ctrl-Z
        {"ab\x1A\n", false, {"ab"}},
        {"", false, {}},
        {mark + "/n\r\n", true, {"/n"}},
        {mark + "/n\r\n", false, {mark + "/n"}},
        {"\xEF\xBB" "x\n", true, {"\xEF\xBB" "x"}},      // not a whole mark: kept
        {"\xEF\n", true, {"\xEF"}},
        {"\xEF\x1A", true, {"\xEF"}},
        {"\n" + mark, true, {"", mark}},                 // only at the very start
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(LinesOf(c.bytes, {255, c.skipMark}), c.lines);
    }
}

TEST(LineReader, KeepsTheCapacityAndSkipsTheRestOfALongLine) {
    const std::string full(8, 'x');
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case kCases[] = {
        {full + "\r\nb", {full, "b"}},
        {full + "yz\r\nb\n", {full, "b"}},
        {full + "\r", {full}},                      // the CR of a last line
        {full + "\rq\n", {full}},                   // a CR inside the rest
        {full + "\r\r\n", {full}},
        {full.substr(0, 7) + "\r\r\n", {full.substr(0, 7) + "\r"}},
        {full + "y", {full}},
        {full + "yy\x1Azz\nnext\n", {full}},                    // Ctrl-Z in the rest ends the text
        {"x\r" + full + "\n", {"x\r" + full.substr(0, 6)}},   // a kept CR inside the line stays
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(LinesOf(c.bytes, {8, false}), c.lines);
    }
}

TEST(LineReader, ALongLineSpanningManyBlocksIsSkippedToItsEnd) {
    std::string bytes(3 * 1000 * 1000, 'v');
    bytes += "\r\nnext\r\n" + std::string(200 * 1000, 'w') + "\x1A" "after\n";
    EXPECT_EQ(LinesOf(bytes, {255, false}),
              (std::vector<std::string>{std::string(255, 'v'), "next", std::string(255, 'w')}));
}

}  // namespace
}  // namespace quillkit

// The input buffer's more-data flag and the end-of-file mark, around the 10000-byte
// block and the 8000-byte refill mark.
#include <gtest/gtest.h>

#include "common/binary_file.h"
#include "converter/input_buffer.h"
#include "support/test_files.h"

namespace converter {
namespace {

using quillkit::testing::TempDir;

// The total can differ from the size of the file by one, the end mark that is not handed out.
struct BufferCase {
    const char* what;
    std::string bytes;
    std::size_t firstUnread;   // after Fill
    bool firstMore;
    std::size_t total;         // bytes handed out in all
};

// Whether a 0x1A at the end of a block is the end mark depends on whether the file goes on behind
// it, so the buffer must know that before it hands out the block.
TEST(ConverterInputBuffer, EndMarkIsDroppedOnlyAtTheEndOfTheFile) {
    const BufferCase kCases[] = {
        {"a file of exactly one block has no more data", std::string(10000, 'a'), 10000, false, 10000},
        {"its last 0x1A is the end mark", std::string(9999, 'a') + "\x1A", 9999, false, 9999},
        {"a 0x1A at the block's end with more to come stays", std::string(9999, 'a') + "\x1A" "b", 10000, true, 10001},
        {"the end mark after a refill", std::string(10000, 'a') + "\x1A", 10000, true, 10000},
        {"a 0x1A before the end is a character", "a\x1A" "b", 3, false, 3},
    };
    for (const BufferCase& c : kCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("in", c.bytes);
        auto file = quillkit::OpenForRead(dir / "in");
        ASSERT_TRUE(file);
        InputBuffer buffer(*file, true);
        buffer.Fill();
        EXPECT_EQ(buffer.Unread(), c.firstUnread);
        EXPECT_EQ(buffer.MoreData(), c.firstMore);
        std::size_t total = 0;
        while (!buffer.AtEnd()) {
            // Steps of 4000 reach the refill mark after two rounds, with 2000 bytes of a full
            // block still unread.
            std::size_t step = std::min<std::size_t>(buffer.Unread(), 4000);
            total += step;
            buffer.Advance(step);
            buffer.RefillIfUsed();
            // With nothing unread the next step would be 0 bytes and the loop would not move on.
            if (buffer.Unread() == 0 && buffer.MoreData()) buffer.Refill();
        }
        EXPECT_EQ(total, c.total);
    }
}

// The first skip runs over three blocks and must land exactly on the y.
TEST(ConverterInputBuffer, SkipCrossesRefillsAndReportsTheEnd) {
    TempDir dir;
    std::string bytes(35000, 'x');
    bytes[30000] = 'y';
    dir.Write("in", bytes);
    auto file = quillkit::OpenForRead(dir / "in");
    ASSERT_TRUE(file);
    InputBuffer buffer(*file, false);
    buffer.Fill();
    ASSERT_TRUE(buffer.Skip(30000));
    EXPECT_EQ(buffer.Data()[0], 'y');
    // Bytes 30000 to 34999 are left, 5000 in all, so this asks for one too many. The skip fails
    // but still uses up the rest.
    EXPECT_FALSE(buffer.Skip(5001));
    EXPECT_TRUE(buffer.AtEnd());
}

}  // namespace
}  // namespace converter

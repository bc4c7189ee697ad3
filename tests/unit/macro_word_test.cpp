/*
 * Checks how a 16-bit macro word is taken apart, classified and built, and how runs of words are
 * passed over. The high byte is the class and the low byte the value; the class decides the kind,
 * which is checked against a table of words. Later tests walk short bodies held in vectors and
 * compare the index at which a comment or a stretch of layout ends. Nothing here opens a file.
 */
#include "common/macro_word.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillkit {
namespace {

// Gives the word whole and as its two bytes, so one row checks both directions: 0x8205 splits into
// class 0x82 and value 0x05, and MakeWord must join them again.
struct WordCase {
    std::uint16_t word;
    std::uint8_t wordClass;
    std::uint8_t value;
    WordKind kind;
};

// One word of each class, with the class boundaries where the order of the tests matters.
const WordCase kWordCases[] = {
    {0x0000, 0x00, 0x00, WordKind::PlainChar},      // no keystroke
    {0x007E, 0x00, 0x7E, WordKind::PlainChar},      // the tilde
    {0x00FF, 0x00, 0xFF, WordKind::PlainChar},
    {0x0126, 0x01, 0x26, WordKind::ExtendedChar},
    {0x0401, 0x04, 0x01, WordKind::ExtendedChar},   // the NUL character of the notation
    {0x7F10, 0x7F, 0x10, WordKind::ExtendedChar},
    {0x8010, 0x80, 0x10, WordKind::KeyList80},
    {0x8000, 0x80, 0x00, WordKind::KeyList80},
    {0x8100, 0x81, 0x00, WordKind::KeyList81},
    {0x8205, 0x82, 0x05, WordKind::KeyList82},
    {0x8301, 0x83, 0x01, WordKind::ExtendedChar},   // first class past the key lists
    {0x9041, 0x90, 0x41, WordKind::ExtendedChar},   // character set 0x90, which has no map entry
    {0xF7FF, 0xF7, 0xFF, WordKind::ExtendedChar},   // last class below the parameterised ones
    {0xF841, 0xF8, 0x41, WordKind::CharParam},
    {0xFB61, 0xFB, 0x61, WordKind::CharParam},
    {0xFC01, 0xFC, 0x01, WordKind::Command},        // {ASSIGN}: 0xFC is tested before 0xF8 and up
    {0xFC0B, 0xFC, 0x0B, WordKind::Command},
    {0xFD07, 0xFD, 0x07, WordKind::NumericParam},
    {0xFE41, 0xFE, 0x41, WordKind::CharParam},
    {0xFF00, 0xFF, 0x00, WordKind::NumericParam},
    {0xFFFF, 0xFF, 0xFF, WordKind::NumericParam},
};

TEST(MacroWord, SplitsAndClassifiesEachClass) {
    for (const auto& c : kWordCases) {
        MacroWord w(c.word);
        SCOPED_TRACE(::testing::Message() << std::hex << c.word);
        EXPECT_EQ(w.Class(), c.wordClass);
        EXPECT_EQ(w.Value(), c.value);
        EXPECT_EQ(w.Kind(), c.kind);
        EXPECT_EQ(MakeWord(c.wordClass, c.value), c.word);
    }
}

TEST(MacroWord, ValueZeroOfTheSecondAndThirdKeyListsHasNoName) {
    struct NameCase {
        std::uint16_t word;
        std::size_t listCount;
        bool named;
    };
    // A name exists when the value is below the list's count, except for value 0 of 0x81 and 0x82.
    // In the last two rows the count of 200 is above the values, 0x41 = 65 and 1, so there the
    // class alone causes the refusal.
    const NameCase cases[] = {
        {0x8000, 10, true},   // the first key list names its entry 0
        {0x8100, 10, false},
        {0x8200, 10, false},
        {0x8101, 10, true},
        {0x8209, 10, true},
        {0x820A, 10, false},  // not below the count
        {0xFC00, 1, true},
        {0xFC01, 1, false},
        {0x8101, 0, false},   // a list the table does not have
        {0x0041, 200, false}, // not a key or a command
        {0xFF01, 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.word);
        EXPECT_EQ(IndexHasName(MacroWord(c.word), c.listCount), c.named);
    }
}

TEST(MacroWord, CommandRolesFollowTheCommandValues) {
    struct RoleCase {
        std::uint8_t value;
        ArgumentRole role;
    };
    // Values 0 and 2 lie on either side of kAssign, which is 1, so a range test in place of the
    // single value would show up here.
    const RoleCase cases[] = {
        {command::kAssign, ArgumentRole::Variable},        {57, ArgumentRole::Variable},
        {command::kSystem, ArgumentRole::SystemVariable},  {62, ArgumentRole::ShellVariable},
        {63, ArgumentRole::ShellVariable},                 {4, ArgumentRole::Label},
        {22, ArgumentRole::Label},                         {7, ArgumentRole::CaseList},
        {8, ArgumentRole::CaseList},                       {command::kChain, ArgumentRole::CalledMacro},
        {command::kNest, ArgumentRole::CalledMacro},       {command::kShellMacro, ArgumentRole::CalledMacro},
        {command::kComment, ArgumentRole::Comment},        {0, ArgumentRole::None},
        {2, ArgumentRole::None},                           {255, ArgumentRole::None},
    };
    // The cast is for the failure text, where a uint8_t would be printed as a character.
    for (const auto& c : cases) EXPECT_EQ(RoleOfCommand(c.value), c.role) << int(c.value);
    EXPECT_EQ(CommandWord(command::kComment), kCommentWord);
    EXPECT_EQ(CommandWord(command::kAssign), 0xFC01);
}

TEST(MacroWord, CommentRunsThroughItsTildeOrToTheEndOfTheBody) {
    // The index passed in is the one after the comment word, and the index after the closing tilde
    // comes back: the tilde is at 4, so 5.
    const std::vector<std::uint16_t> closed = {kCommentWord, 'a', kLineEndWord, 0x017E, '~', 'b'};
    EXPECT_EQ(SkipComment(closed, 1), 5u);  // 0x017E is a character, not the tilde word
    // A zero word does not close a comment. With no tilde the result is the size of the body, so a
    // caller must compare it with the size before using it as an index.
    const std::vector<std::uint16_t> open = {kCommentWord, 'a', 'b', 0x0000, 'c'};
    EXPECT_EQ(SkipComment(open, 1), open.size());
    EXPECT_EQ(SkipComment(open, open.size()), open.size());

    std::size_t at = 1;
    // The same rule for a source that hands out one word at a time: next fills w and returns true,
    // or returns false at the end. SkipCommentWords reports whether it met the tilde.
    auto next = [&](std::uint16_t& w) {
        if (at >= open.size()) return false;
        w = open[at++];
        return true;
    };
    EXPECT_FALSE(SkipCommentWords(next));
    at = 1;
    auto nextClosed = [&](std::uint16_t& w) {
        if (at >= closed.size()) return false;
        w = closed[at++];
        return true;
    };
    EXPECT_TRUE(SkipCommentWords(nextClosed));
    // The tilde has been taken but nothing after it, so the caller's next word is the b at index
    // 5.
    EXPECT_EQ(at, 5u);
}

TEST(MacroWord, LookAheadPassesLayoutAndComments) {
    const std::vector<std::uint16_t> body = {'~', kTabWord, kLineEndWord, kReturnWord, kCommentWord,
                                             'n', '~', kLineEndWord, '~', 'x'};
    // From the tab at 1 the skip passes the comment at 4, whose own tilde at 6 only closes it, and
    // the line end at 7. It stops at 8, the tilde that counts as following.
    EXPECT_EQ(SkipLayoutAndComments(body, 1), 8u);
    EXPECT_TRUE(TildeFollows(body, 1));
    EXPECT_FALSE(TildeFollows(body, 9));       // 'x'
    EXPECT_FALSE(TildeFollows(body, 10));      // the end of the body
    const std::vector<std::uint16_t> openComment = {kTabWord, kCommentWord, 0x017E, 'x'};
    EXPECT_EQ(SkipLayoutAndComments(openComment, 0), openComment.size());
    EXPECT_FALSE(TildeFollows(openComment, 0));
    const std::vector<std::uint16_t> tildeOfOtherClass = {kTabWord, 0x017E};
    EXPECT_FALSE(TildeFollows(tildeOfOtherClass, 0));
}

TEST(MacroWord, BodyGetsOneTerminatingZeroWord) {
    std::vector<std::uint16_t> empty;
    TerminateBody(empty);
    EXPECT_EQ(empty, std::vector<std::uint16_t>({0x0000}));
    std::vector<std::uint16_t> text = {'a', 'b'};
    TerminateBody(text);
    EXPECT_EQ(text, std::vector<std::uint16_t>({'a', 'b', 0x0000}));
    std::vector<std::uint16_t> ended = {'a', 0x0000};
    TerminateBody(ended);
    EXPECT_EQ(ended, std::vector<std::uint16_t>({'a', 0x0000}));

    // The arguments are the last word and the length of the body in bytes. Below two bytes there
    // is no whole word yet, so a terminator is needed whatever the first argument says.
    EXPECT_TRUE(NeedsTerminator(0xFFFF, 0));
    EXPECT_TRUE(NeedsTerminator(0x0000, 1));     // one zero byte is not a zero word
    EXPECT_TRUE(NeedsTerminator(0x0100, 40));    // only one of the last two bytes is zero
    EXPECT_TRUE(NeedsTerminator(0x0001, 40));
    EXPECT_FALSE(NeedsTerminator(0x0000, 40));
}

TEST(MacroWord, ParameterisedWordsAddTheSuffixToTheClassBase) {
    EXPECT_EQ(BuildParamWord(0xFF00, 7), 0xFF07);
    EXPECT_EQ(BuildNumericParamWord(0xFF00, 0), std::optional<std::uint16_t>(0xFF00));
    EXPECT_EQ(BuildNumericParamWord(0xFD00, 255), std::optional<std::uint16_t>(0xFDFF));
    EXPECT_EQ(BuildNumericParamWord(0xFD00, 256), std::nullopt);   // would become 0xFE00, an Alt key
    // Added to 0xFF00 in 16 bits, 999 would wrap to 0x02E7, a word of another class, so a suffix
    // above 255 is refused and not cut.
    EXPECT_EQ(BuildNumericParamWord(0xFF00, 999), std::nullopt);
    // Letters are raised to capitals first, so a and A give the same word; a digit is left as it
    // is.
    EXPECT_EQ(BuildCharParamWord(0xFE00, 'a'), 0xFE41);
    EXPECT_EQ(BuildCharParamWord(0xFE00, 'A'), 0xFE41);
    EXPECT_EQ(BuildCharParamWord(0xFB00, 0x84), 0xFB8E);   // a-umlaut to A-umlaut
    EXPECT_EQ(BuildCharParamWord(0xF800, '5'), 0xF835);
}

}  // namespace
}  // namespace quillkit

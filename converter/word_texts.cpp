#include "converter/word_texts.h"

#include <algorithm>
#include <vector>

#include "common/macro_word.h"
#include "common/tool_frame.h"

namespace converter {

using namespace quillkit;

namespace {

bool HoldsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

bool IsLineEndWord(std::uint16_t word) { return word == kLineEndWord || word == kReturnWord; }

bool IsWholeBraceToken(std::string_view text) {
    std::optional<std::size_t> close = BraceTokenEnd(text, 0);
    return close && *close + 1 == text.size();
}

WordTexts::WordTexts(const NameLookup& names, const NotationSettings& settings)
    : names_(names), settings_(settings), pristine_(names, settings) {
    pristine_.SetWarningsEnabled(false);
}

bool WordTexts::ReadsBackAlone(std::uint16_t word, std::string_view text) const {
    if (HoldsLineBreak(text)) return false;
    NotationEncoder trial = pristine_;
    std::vector<std::uint16_t> words;
    try {
        trial.EncodeTokens(text, words);
    } catch (const FatalStop&) {
        return false;
    }
    return words.size() == 1 && words[0] == word && !trial.InBlockComment();
}

WordTexts::Entry& WordTexts::Build(std::uint16_t word) {
    if (chunkUsed_ == kChunkEntries) {
        chunks_.push_back(std::make_unique<Entry[]>(kChunkEntries));
        chunkUsed_ = 0;
    }
    Entry& entry = chunks_.back()[chunkUsed_++];
    if (HasNumericForm(word)) entry.numeric = NumericWordText(word);
    entry.text = DecodeWord(word, settings_, names_);
    const bool hasNumeric = !entry.numeric.empty();
    const bool spaceIsLineBreak = settings_.spaceChar == '\r' || settings_.spaceChar == '\n';
    std::uint16_t flags = 0;
    if (word == kNoKeystrokeWord) {
        // A zero word the writer writes out (the body's last is the reader's own).
        flags |= kNumeric;
    } else if (IsLineEndWord(word)) {
        // With CR or LF as the space character the reader turns the line break of every
        // line into other words: line ends then take the numeric form, and lines are
        // broken only inside the empty block comment, where the break is dropped. A
        // 0x000D would read back as 0x000A: it takes the numeric form and the line is
        // broken after it, so the text keeps its line.
        if (spaceIsLineBreak)
            flags |= kNumeric;
        else if (word == kReturnWord)
            flags |= kNumeric | kBreakAfter;
        else
            flags |= kLineEnd;
    } else if (word == kTabWord || word == kSpaceWord) {
        // Tabs and typed spaces depend on where they stand in the line: the line check
        // decides. Only a space character that is a line break is refused at once.
        if (HoldsLineBreak(entry.text)) {
            flags |= kNumeric;
        } else if (word == kTabWord) {
            flags |= kTab;
        } else if (settings_.spaceChar == ' ') {
            flags |= kTypedSpace;
        }
    } else if (!ReadsBackAlone(word, entry.text)) {
        flags |= hasNumeric ? kNumeric : kUnreadable;
    }
    const std::string_view written = (flags & kNumeric) ? std::string_view(entry.numeric) : entry.text;
    const bool brace = IsWholeBraceToken(written);
    // A "{" that is not a whole token may join the text after it into one; key 0x8010
    // turns a tab after it into a NUL; a word without any form is followed by a break.
    if ((!brace && written.find('{') != std::string_view::npos) || (flags & kUnreadable) ||
        (word == kTabFixKeyWord && !(flags & kNumeric)))
        flags |= kContext;
    if (written == "{;}") flags |= kCommentToken;
    entry.flags = flags;
    if (Entry::IsShort(entry.text)) std::copy(entry.text.begin(), entry.text.end(), entry.shortText);
    if (Entry::IsShort(entry.numeric)) std::copy(entry.numeric.begin(), entry.numeric.end(), entry.shortNumeric);
    std::unique_ptr<Plain[]>& block = plain_[word >> 8];
    if (!block) block = std::make_unique<Plain[]>(256);
    Plain& plain = block[word & 0xFF];
    plain.known = true;
    plain.flags = flags;
    constexpr std::uint16_t kNotAsItStands = kNumeric | kUnreadable | kLineEnd | kBreakAfter;
    plain.asItStands = !(flags & kNotAsItStands) && !entry.text.empty() && Entry::IsShort(entry.text);
    plain.length = static_cast<std::uint8_t>(plain.asItStands ? entry.text.size() : 0);
    std::copy(entry.shortText, entry.shortText + kShort, plain.text);
    return entry;
}

}  // namespace converter

#include "common/macro_word.h"

#include "common/code_page.h"

namespace quillkit {

ArgumentRole RoleOfCommand(std::uint8_t value) {
    switch (value) {
        case 1: case 10: case 18: case 19: case 23: case 40: case 47: case 52: case 54: case 57:
            return ArgumentRole::Variable;
        case 53:
            return ArgumentRole::SystemVariable;
        case 62: case 63:
            return ArgumentRole::ShellVariable;
        case 4: case 20: case 22:
            return ArgumentRole::Label;
        case 7: case 8:
            return ArgumentRole::CaseList;
        case 9: case 24: case 26:
            return ArgumentRole::CalledMacro;
        case 11:
            return ArgumentRole::Comment;
        default:
            return ArgumentRole::None;
    }
}

std::size_t SkipComment(const std::vector<std::uint16_t>& body, std::size_t afterComment) {
    std::size_t i = afterComment;
    while (i < body.size()) {
        if (body[i++] == kTildeWord) return i;
    }
    return body.size();
}

std::size_t SkipLayoutAndComments(const std::vector<std::uint16_t>& body, std::size_t from) {
    std::size_t i = from;
    while (i < body.size()) {
        if (IsLayoutWord(body[i])) {
            ++i;
        } else if (body[i] == kCommentWord) {
            i = SkipComment(body, i + 1);
        } else {
            return i;
        }
    }
    return body.size();
}

bool TildeFollows(const std::vector<std::uint16_t>& body, std::size_t from) {
    std::size_t i = from;
    return TildeFollowsWords([&body, &i](std::uint16_t& w) {
        if (i >= body.size()) return false;
        w = body[i++];
        return true;
    });
}

void TerminateBody(std::vector<std::uint16_t>& body) {
    if (body.empty() || body.back() != kNoKeystrokeWord) body.push_back(kNoKeystrokeWord);
}

bool NeedsTerminator(std::uint16_t lastTwoBytes, std::uint64_t bytesWritten) {
    return bytesWritten < 2 || lastTwoBytes != 0;
}

std::optional<std::uint16_t> BuildNumericParamWord(std::uint16_t baseWord, unsigned long number) {
    if (number > 0xFF) return std::nullopt;
    return BuildParamWord(baseWord, static_cast<unsigned>(number));
}

std::uint16_t BuildCharParamWord(std::uint16_t baseWord, std::uint8_t character) {
    return BuildParamWord(baseWord, UpperCp437(character));
}

}  // namespace quillkit

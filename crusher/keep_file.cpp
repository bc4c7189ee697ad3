#include "crusher/keep_file.h"

#include <cerrno>
#include <cstddef>

#include "common/binary_file.h"
#include "common/char_map.h"
#include "common/macro_word.h"
#include "common/options.h"
#include "common/tool_frame.h"

namespace crusher {

using namespace quillkit;

namespace {

constexpr std::string_view kVariablesHeading = "VARIABLES";
constexpr std::string_view kLabelsHeading = "LABELS";

// Of a line only 20 characters count, taken from its first character that is not a
// blank.
constexpr std::size_t kCountingLength = 20;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The part of a line that counts: its leading blanks dropped, then the next 20
// characters, then their trailing blanks dropped. What stands further on is ignored.
std::string_view Stripped(std::string_view line) {
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    line = line.substr(0, kCountingLength);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    return line;
}

bool IsHeading(std::string_view line, std::string_view heading) {
    std::string_view text = Stripped(line);
    if (text.size() != heading.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != heading[i]) return false;
    }
    return true;
}

std::string KeyOfLine(std::string_view line, std::size_t length) {
    std::vector<std::uint16_t> words = KeepNameWords(Stripped(line));
    if (words.size() > length) words.resize(length);
    return KeyOfWords(words);
}

// Middle first: the name in the middle of the list, then the middle of each half, so a
// list in alphabetical order still gives a shallow tree.
void InsertMiddleFirst(const std::vector<std::string>& keys, std::size_t begin, std::size_t end, NameSet& set) {
    if (begin >= end) return;
    std::size_t middle = begin + (end - begin - 1) / 2;
    set.Add(keys[middle]);
    InsertMiddleFirst(keys, begin, middle, set);
    InsertMiddleFirst(keys, middle + 1, end, set);
}

}  // namespace

std::vector<std::uint16_t> KeepNameWords(std::string_view name) {
    std::vector<std::uint16_t> words;
    for (char ch : name) {
        auto c = static_cast<std::uint8_t>(ch);
        if (c >= 'a' && c <= 'z') {
            words.push_back(static_cast<std::uint16_t>(c - 'a' + 'A'));
        } else if (c >= 32 && c < 127) {
            words.push_back(c);
        } else if (c == 0) {
            words.push_back(kNulCharWord);
        } else {
            words.push_back(WpCharMap::PcToWpWord(c));
        }
    }
    return words;
}

KeptNames ReadKeepText(std::string_view text, const std::string& fileName) {
    KeptNames kept;
    std::vector<std::string> lines = SplitLines(text);
    if (lines.empty()) return kept;

    std::vector<std::string> variables, labels;
    bool inVariables = IsHeading(lines[0], kVariablesHeading);
    if (inVariables) {
        kept.hasVariables = true;
    } else if (IsHeading(lines[0], kLabelsHeading)) {
        kept.hasLabels = true;
    } else {
        FatalError("First line of " + fileName + " is wrong");
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (inVariables && IsHeading(lines[i], kLabelsHeading)) {
            inVariables = false;
            kept.hasLabels = true;
        } else if (inVariables) {
            variables.push_back(KeyOfLine(lines[i], kVariableNameLength));
        } else {
            labels.push_back(KeyOfLine(lines[i], kLabelNameLength));
        }
    }
    InsertMiddleFirst(variables, 0, variables.size(), kept.variables);
    InsertMiddleFirst(labels, 0, labels.size(), kept.labels);
    return kept;
}

KeptNames ReadKeepFile(const std::string& fileName) {
    std::optional<std::string> text = ReadWholeFile(fileName);
    if (!text) FatalError("Unable to find or open " + fileName, errno);
    return ReadKeepText(*text, fileName);
}

}  // namespace crusher

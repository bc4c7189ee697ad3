// Macro words written in the text notation with the shipped WordPerfect 5.1 names, so a
// test shows a body the way a macro writer types it: NotationWords("{ASSIGN}x~1~").
// A blank is a typed space, "\t" a tab word and "\n" a line-end word; any word can be
// given by its class and value as {\\class,value}.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillkit::testing {

std::vector<std::uint16_t> NotationWords(std::string_view text);

// The words in the same notation, for readable failure messages.
std::string WordsNotation(const std::vector<std::uint16_t>& words);

}  // namespace quillkit::testing

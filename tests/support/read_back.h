// A body as the converter's text reader writes it back: the reader ends every body with
// one zero word, so a body that does not end in one gets it there. Every other word
// comes back as it was.
#pragma once

#include <cstdint>
#include <vector>

namespace quillkit::testing {

inline std::vector<std::uint16_t> Terminated(std::vector<std::uint16_t> words) {
    if (words.empty() || words.back() != 0) words.push_back(0);
    return words;
}

}  // namespace quillkit::testing

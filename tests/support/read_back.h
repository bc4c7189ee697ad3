// A body as the converter's text reads back: the layout changes it may make are taken
// out (0x000D read as 0x000A, no tabs before a line end, no tabs or zero words at the
// end, where the reader writes its own terminator), so two bodies compare as words.
#pragma once

#include <cstdint>
#include <vector>

namespace quillkit::testing {

inline std::vector<std::uint16_t> AsReadBack(const std::vector<std::uint16_t>& words) {
    std::vector<std::uint16_t> out;
    for (std::uint16_t w : words) {
        if (w == 0x000D) w = 0x000A;
        if (w == 0x000A)
            while (!out.empty() && out.back() == 0x0009) out.pop_back();
        out.push_back(w);
    }
    while (!out.empty() && (out.back() == 0x0009 || out.back() == 0)) out.pop_back();
    return out;
}

}  // namespace quillkit::testing

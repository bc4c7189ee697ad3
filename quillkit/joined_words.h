// The runs of typed characters that the index adds to a name at once.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/macro_word.h"

namespace quillkit_cli {

// A word that only adds itself to the name being collected: a typed character from "!"
// to "}" (the tilde ends an argument).
constexpr bool JoinsName(std::uint16_t w) { return w > 0x20 && w < 0x7F && w != quillkit::kTildeWord; }

// The first word from `at` on that does not join a name (or the end), eight words
// tested at a time where the machine has the vector instructions for it.
inline const std::uint16_t* EndOfJoining(const std::uint16_t* at, const std::uint16_t* end) {
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi16(0x21), span = _mm_set1_epi16(quillkit::kTildeWord - 1 - 0x21);
    while (end - at >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        // Below "!" the difference wraps above the span; above "}" it passes it.
        const __m128i beyond = _mm_subs_epu16(_mm_sub_epi16(v, first), span);
        const int stops = ~_mm_movemask_epi8(_mm_cmpeq_epi16(beyond, _mm_setzero_si128())) & 0xFFFF;
        if (stops != 0) return at + __builtin_ctz(static_cast<unsigned>(stops)) / 2;
        at += 8;
    }
#endif
    while (at < end && JoinsName(*at)) ++at;
    return at;
}

}  // namespace quillkit_cli

// The crush pass's scans over a block of body words: how far a stretch of words goes
// that the pass copies, or collects into a name, or passes over inside a comment. Each
// returns the first word that ends the stretch (or the end). Eight words are tested at
// a time where the machine has the vector instructions for it.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/macro_word.h"

namespace crusher {

// Outside a name and a comment, a word that the pass writes as it is and that changes
// nothing: a character other than the tilde, layout and the zero word, a key or a
// parameterised word; not a command.
inline bool PassesThrough(std::uint16_t w) {
    using namespace quillkit;
    constexpr std::uint64_t kStops =
        1ull << kNoKeystrokeWord | 1ull << kTabWord | 1ull << kLineEndWord | 1ull << kReturnWord;
    if (w < 64) return ((kStops >> w) & 1) == 0;
    if (w < 0x100) return w != kTildeWord;
    return (w >> 8) != kCommandClass;
}

// A word that a name collects: a character other than the tilde, layout and the zero
// word (keys and parameterised words are written at once, commands end the name).
inline bool IsNameCharacter(std::uint16_t w) {
    using namespace quillkit;
    const auto wordClass = static_cast<std::uint8_t>(w >> 8);
    if (wordClass == kPlainClass) return PassesThrough(w);
    return MacroWord::KindOfClass(wordClass) == WordKind::ExtendedChar;
}

namespace scan {

#if defined(__SSE2__)
// The words of v that end a stretch of the kind, as a mask of two bits a word.
inline int CopyStops(__m128i v) {
    using namespace quillkit;
    const __m128i wordClass = _mm_srli_epi16(v, 8);
    __m128i stop = _mm_cmpeq_epi16(wordClass, _mm_set1_epi16(kCommandClass));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, _mm_set1_epi16(kNoKeystrokeWord)));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, _mm_set1_epi16(kTabWord)));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, _mm_set1_epi16(kLineEndWord)));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, _mm_set1_epi16(kReturnWord)));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, _mm_set1_epi16(kTildeWord)));
    return _mm_movemask_epi8(stop);
}

inline int NameStops(__m128i v) {
    // Besides the words that end a copy: keys (classes 0x80 to 0x82) and parameterised
    // words (0xF8 and up, the commands among them).
    using namespace quillkit;
    const __m128i wordClass = _mm_srli_epi16(v, 8);
    __m128i stop = _mm_cmpgt_epi16(wordClass, _mm_set1_epi16(0xF7));
    stop = _mm_or_si128(stop, _mm_and_si128(_mm_cmpgt_epi16(wordClass, _mm_set1_epi16(0x7F)),
                                            _mm_cmplt_epi16(wordClass, _mm_set1_epi16(0x83))));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, _mm_set1_epi16(kNoKeystrokeWord)));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, _mm_set1_epi16(kTabWord)));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, _mm_set1_epi16(kLineEndWord)));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, _mm_set1_epi16(kReturnWord)));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, _mm_set1_epi16(kTildeWord)));
    return _mm_movemask_epi8(stop);
}

inline int TildeStops(__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_set1_epi16(quillkit::kTildeWord))); }

template <int (*Stops)(__m128i), bool (*Goes)(std::uint16_t)>
inline const std::uint16_t* Stretch(const std::uint16_t* at, const std::uint16_t* end) {
    while (end - at >= 8) {
        __m128i v;
        std::memcpy(&v, at, sizeof v);
        if (const int stops = Stops(v)) return at + __builtin_ctz(static_cast<unsigned>(stops)) / 2;
        at += 8;
    }
    while (at < end && Goes(*at)) ++at;
    return at;
}
#else
template <bool (*Goes)(std::uint16_t)>
inline const std::uint16_t* Stretch(const std::uint16_t* at, const std::uint16_t* end) {
    while (at < end && Goes(*at)) ++at;
    return at;
}
#endif

inline bool NotTilde(std::uint16_t w) { return w != quillkit::kTildeWord; }

}  // namespace scan

// The end of the stretch of words that PassesThrough.
inline const std::uint16_t* CopyStretch(const std::uint16_t* at, const std::uint16_t* end) {
#if defined(__SSE2__)
    return scan::Stretch<scan::CopyStops, PassesThrough>(at, end);
#else
    return scan::Stretch<PassesThrough>(at, end);
#endif
}

// The end of the stretch of name characters.
inline const std::uint16_t* NameStretch(const std::uint16_t* at, const std::uint16_t* end) {
#if defined(__SSE2__)
    return scan::Stretch<scan::NameStops, IsNameCharacter>(at, end);
#else
    return scan::Stretch<IsNameCharacter>(at, end);
#endif
}

// The first tilde, or the end.
inline const std::uint16_t* FindTilde(const std::uint16_t* at, const std::uint16_t* end) {
#if defined(__SSE2__)
    return scan::Stretch<scan::TildeStops, scan::NotTilde>(at, end);
#else
    return scan::Stretch<scan::NotTilde>(at, end);
#endif
}

}  // namespace crusher

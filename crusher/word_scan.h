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

// The kinds of stretch: Goes tells whether a word belongs to it, Stops marks the words
// of eight that end it (two bits a word).
#if defined(__SSE2__)
// Of eight words, those that end any stretch: the zero word, layout and the tilde.
inline __m128i PlainStops(__m128i v) {
    using namespace quillkit;
    __m128i stop = _mm_cmpeq_epi16(v, _mm_set1_epi16(kNoKeystrokeWord));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, _mm_set1_epi16(kTabWord)));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, _mm_set1_epi16(kLineEndWord)));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, _mm_set1_epi16(kReturnWord)));
    return _mm_or_si128(stop, _mm_cmpeq_epi16(v, _mm_set1_epi16(kTildeWord)));
}
#endif

struct CopyWords {
    static bool Goes(std::uint16_t w) { return PassesThrough(w); }
#if defined(__SSE2__)
    static int Stops(__m128i v) {
        const __m128i command = _mm_cmpeq_epi16(_mm_srli_epi16(v, 8), _mm_set1_epi16(quillkit::kCommandClass));
        return _mm_movemask_epi8(_mm_or_si128(PlainStops(v), command));
    }
#endif
};

struct NameWords {
    static bool Goes(std::uint16_t w) { return IsNameCharacter(w); }
#if defined(__SSE2__)
    static int Stops(__m128i v) {
        // Besides those: keys (classes 0x80 to 0x82) and parameterised words (0xF8 and
        // up, the commands among them).
        const __m128i wordClass = _mm_srli_epi16(v, 8);
        const __m128i key = _mm_and_si128(_mm_cmpgt_epi16(wordClass, _mm_set1_epi16(0x7F)),
                                          _mm_cmplt_epi16(wordClass, _mm_set1_epi16(0x83)));
        const __m128i parameterised = _mm_cmpgt_epi16(wordClass, _mm_set1_epi16(0xF7));
        return _mm_movemask_epi8(_mm_or_si128(PlainStops(v), _mm_or_si128(key, parameterised)));
    }
#endif
};

struct CommentWords {
    static bool Goes(std::uint16_t w) { return w != quillkit::kTildeWord; }
#if defined(__SSE2__)
    static int Stops(__m128i v) {
        return _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_set1_epi16(quillkit::kTildeWord)));
    }
#endif
};

template <class Kind>
inline const std::uint16_t* Stretch(const std::uint16_t* at, const std::uint16_t* end) {
#if defined(__SSE2__)
    while (end - at >= 8) {
        __m128i v;
        std::memcpy(&v, at, sizeof v);
        if (const int stops = Kind::Stops(v)) return at + __builtin_ctz(static_cast<unsigned>(stops)) / 2;
        at += 8;
    }
#endif
    while (at < end && Kind::Goes(*at)) ++at;
    return at;
}

}  // namespace scan

// The end of the stretch of words that PassesThrough.
inline const std::uint16_t* CopyStretch(const std::uint16_t* at, const std::uint16_t* end) {
    return scan::Stretch<scan::CopyWords>(at, end);
}

// The end of the stretch of name characters.
inline const std::uint16_t* NameStretch(const std::uint16_t* at, const std::uint16_t* end) {
    return scan::Stretch<scan::NameWords>(at, end);
}

// The first tilde, or the end: the end of a comment's text.
inline const std::uint16_t* FindTilde(const std::uint16_t* at, const std::uint16_t* end) {
    return scan::Stretch<scan::CommentWords>(at, end);
}

}  // namespace crusher

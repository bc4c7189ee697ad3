// The crush pass under libFuzzer: any words in, and the words out must be a crushed
// form of them. No layout word or comment command is left; the keys, commands,
// parameterised words, zero words and tildes outside comments come out all of them and
// in their order; with nothing crushed the body comes out as it went in, less layout and
// comments; and crushing the crushed body again changes nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/macro_word.h"
#include "common/tool_frame.h"
#include "crusher/crush_pass.h"
#include "crusher/keep_file.h"
#include "crusher/sporrald.h"

namespace {

using namespace quillkit;
using Words = std::vector<std::uint16_t>;

// The body less its layout words and its comments, each from its command to its tilde.
Words WithoutLayoutAndComments(const Words& body) {
    Words out;
    bool inComment = false;
    for (std::uint16_t w : body) {
        if (inComment) {
            inComment = w != kTildeWord;
        } else if (w == kCommentWord) {
            inComment = true;
        } else if (!IsLayoutWord(w)) {
            out.push_back(w);
        }
    }
    return out;
}

// The words that no name ever holds: everything but characters, and the tildes.
Words Skeleton(const Words& words) {
    Words out;
    for (std::uint16_t w : words) {
        WordKind kind = MacroWord(w).Kind();
        bool character = (kind == WordKind::PlainChar && w != kTildeWord && w != kNoKeystrokeWord) ||
                         kind == WordKind::ExtendedChar;
        if (!character) out.push_back(w);
    }
    return out;
}

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const crusher::KeptNames kept =
        crusher::ReadKeepText("VARIABLES\nab\nkeep\n5x\nLABELS\naa\nloop\n", "KEEP.TXT");
    static const crusher::KeptNames none;
    // The first byte picks the switches and whether names are kept.
    crusher::CrushOptions options{(data[0] & 1) != 0, (data[0] & 2) != 0};
    const crusher::KeptNames& keep = (data[0] & 4) ? kept : none;
    Words body;
    for (std::size_t i = 1; i + 1 < size; i += 2) body.push_back(static_cast<std::uint16_t>(data[i] | data[i + 1] << 8));

    try {
        crusher::Substitutions subs;
        Words out = crusher::CrushWords(body, options, keep, subs);
        for (std::uint16_t w : out) Require(!IsLayoutWord(w) && w != kCommentWord);
        Words significant = WithoutLayoutAndComments(body);
        Require(Skeleton(out) == Skeleton(significant));
        if (!options.crushVariables && !options.crushLabels) Require(out == significant);
        Require(subs.IsEmpty() == crusher::SubstitutionListing(subs).empty());

        crusher::Substitutions again;
        Require(crusher::CrushWords(out, options, keep, again) == out);
    } catch (const FatalStop&) {
    }
    return 0;
}

// The crush pass under libFuzzer: any words in, and the words out must be a crushed
// form of them. No layout word or comment command is left; the keys, commands,
// parameterised words, zero words and tildes outside comments come out all of them and
// in their order; with nothing crushed the body comes out as it went in, less layout and
// comments; crushing the crushed body again changes nothing; the pass fed word by word,
// and fed in two chunks, writes what it writes fed in runs. The same bytes as a whole
// file go through Sporrald itself: it takes exactly the macros every tool takes, and
// what it writes every tool takes too. Crushed on threads, in pieces of a few words, the
// body gives the words and the listing of one pass, or ends with the same message.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/binary_file.h"
#include "common/macro_file.h"
#include "common/macro_word.h"
#include "common/tool_frame.h"
#include "fuzz/fuzz_input.h"
#include "crusher/crush_pass.h"
#include "crusher/crush_threads.h"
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

MacroTest TestOf(const std::string& path) {
    auto file = OpenForRead(path);
    if (!file) return MacroTest::NotMacro;
    WpPrefix prefix;
    return TestMacro(*file, prefix);
}

// Sporrald on the bytes as a file of their own, with the switches the options give.
void CrushFile(const std::uint8_t* data, std::size_t size, const crusher::CrushOptions& options) {
    static fuzz::FuzzDir dir;
    dir.Clear();
    const std::string in = dir.Write("A.WPM", data, size);
    const std::string out = dir / "B.WPM";
    quillkit::Args args = {in, out};
    if (!options.crushVariables || !options.crushLabels)
        args.push_back(!options.crushVariables && !options.crushLabels ? "-NVL" : options.crushVariables ? "-NL" : "-NV");
    const MacroTest test = TestOf(in);
    StreamCapture quiet;
    try {
        crusher::Run(args);
    } catch (const FatalStop& stop) {
        Require(test != MacroTest::Macro || stop.message == crusher::kNamesUsedUpMessage);
        return;
    }
    Require(test == MacroTest::Macro && TestOf(out) == MacroTest::Macro);
}

// The outcome of a crush: the words and the listing, or the message it ended with.
struct Outcome {
    Words words;
    std::string listing;
    std::string message;

    bool operator==(const Outcome&) const = default;
};

// The outcome of crush(substitutions), which returns the crushed words.
template <class Crush>
Outcome OutcomeOf(const Crush& crush) {
    Outcome outcome;
    try {
        crusher::Substitutions subs;
        outcome.words = crush(subs);
        outcome.listing = crusher::SubstitutionListing(subs);
    } catch (const FatalStop& stop) {
        outcome = Outcome{{}, {}, stop.message};
    }
    return outcome;
}

// On threads, the pieces, the reach for a line end and the checkpoints as `shape` says.
Outcome OnThreads(const Words& body, const crusher::CrushOptions& options, const crusher::KeptNames& keep,
                  std::uint8_t shape) {
    crusher::CrushThreads& tuning = crusher::CrushThreadSettings();
    const crusher::CrushThreads saved = tuning;
    tuning.minBodyBytes = 0;
    tuning.pieceWords = 1 + shape % 16;
    tuning.lineEndReach = (shape >> 4) % 3;
    tuning.checkpointWords = 1 + (shape >> 6);
    tuning.threads = 2 + (shape & 1);
    const Outcome outcome = OutcomeOf([&](crusher::Substitutions& subs) {
        return crusher::CrushWordsOnThreads(body, options, keep, subs);
    });
    tuning = saved;
    return outcome;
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

        crusher::Substitutions byWord;
        crusher::CrushPass pass(options, keep, byWord);
        Words fed;
        for (std::uint16_t w : body) pass.Feed(w, fed);
        pass.Finish(fed);
        Require(fed == out);

        // Fed in two chunks, cut where the first byte's high bits say.
        crusher::Substitutions inTwo;
        crusher::CrushPass twoPass(options, keep, inTwo);
        crusher::CrushedWords pieces;
        const std::size_t cut = body.size() * (data[0] >> 3) / 31;
        twoPass.Feed(std::span<const std::uint16_t>(body.data(), cut), pieces);
        twoPass.Feed(std::span<const std::uint16_t>(body.data() + cut, body.size() - cut), pieces);
        twoPass.Finish(pieces);
        Require(std::equal(out.begin(), out.end(), pieces.Words().begin(), pieces.Words().end()));
    } catch (const FatalStop&) {
    }
    // The shape of the pieces from the last byte.
    Require(OnThreads(body, options, keep, data[size - 1]) ==
            OutcomeOf([&](crusher::Substitutions& subs) { return crusher::CrushWords(body, options, keep, subs); }));
    CrushFile(data + 1, size - 1, options);
    return 0;
}

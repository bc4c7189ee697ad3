// A big macro body crushed on several threads at once.
//
// The body is cut into pieces of about the same number of words, each cut moved on to
// the word after a line end (0x000A) when one comes within a short reach. Workers read
// the pieces themselves and crush them apart, each from the state of a pass at the
// start of a body (nothing open), leaving the short names open: a piece lists the long
// names in the order it first meets them and marks where their short names go. The
// pieces go out in order: the names of a piece are given their short names in the
// order the whole body first meets them (those met in an earlier piece keep theirs),
// and the holes are filled in. A piece whose start turns out otherwise (the piece
// before it ended inside a comment, an argument, a case list or a name) is crushed
// again in order from the state the piece before it left, with the short names given
// as they come, up to where the two passes stand alike; when they never do, the rest
// of the body is crushed in order on one thread: the macro and the listing are byte for
// byte those of one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "common/processors.h"
#include "crusher/crush_pass.h"

namespace crusher {

struct CrushThreads : quillkit::BodyThreads {
    // How many words past a cut a line end is looked for; 0 cuts where the cut falls.
    std::size_t lineEndReach = 4096;
    // How often a worker notes where its pass stands, so that a piece that began in
    // another state is crushed again in order only up to where the two passes agree.
    std::size_t checkpointWords = 4096;
};

// The settings every run uses; tests and the fuzz target lower the threshold and the
// pieces to cut small bodies anywhere.
CrushThreads& CrushThreadSettings();

// Whether a body of that many bytes is crushed on threads under these settings.
bool CrushesOnThreads(std::uint64_t bodyBytes);

// Reads up to count words of the body from word `at` on (the lead word skipped); the
// number read. Called from several threads at once.
using BodyWordsAt = std::function<std::size_t(std::uint64_t at, std::uint16_t* words, std::size_t count)>;
// Takes the crushed words in order, a block at a time.
using CrushedWordsOut = std::function<void(std::span<const std::uint16_t> words)>;

// What a run on threads did, for tests.
struct CrushThreadCounts {
    std::size_t pieces = 0;   // crushed apart and written as crushed
    std::size_t redone = 0;   // crushed again in order (at least in part)
    std::size_t inOrder = 0;  // blocks of the rest of the body crushed in order
};

// Crushes the body of `words` words on threads, the end of the body included (a name
// left open goes out as it was), giving the short names to substitutions.
CrushThreadCounts CrushBodyOnThreads(std::uint64_t words, const BodyWordsAt& read, const CrushOptions& options,
                                     const KeptNames& kept, Substitutions& substitutions,
                                     const CrushedWordsOut& write);
// The same for a whole body held in memory, the crushed words returned.
std::vector<std::uint16_t> CrushWordsOnThreads(const std::vector<std::uint16_t>& body, const CrushOptions& options,
                                               const KeptNames& kept, Substitutions& substitutions,
                                               CrushThreadCounts* counts = nullptr);

}  // namespace crusher

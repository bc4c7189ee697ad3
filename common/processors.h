// How many processors a run may use, for the programs that work a big input on threads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillkit {

// The processors this run may use (its affinity), at least 1.
unsigned UsableProcessors();

// How a big body is worked on threads, in pieces.
struct BodyThreads {
    // Only a body of more than this many bytes is worth the threads.
    std::uint64_t minBodyBytes = std::uint64_t{8} << 20;
    // The words of a piece, before its ends move on to line starts.
    std::size_t pieceWords = std::size_t{128} << 10;
    // 0: one worker for each processor this run may use, at most kMaxThreads.
    unsigned threads = 0;
    static constexpr unsigned kMaxThreads = 8;

    // The workers a run starts.
    unsigned Workers() const;
};

}  // namespace quillkit

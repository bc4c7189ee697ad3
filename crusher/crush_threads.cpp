#include "crusher/crush_threads.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/macro_word.h"
#include "common/processors.h"
#include "common/slot_workers.h"

namespace crusher {

using namespace quillkit;

CrushThreads& CrushThreadSettings() {
    static CrushThreads settings;
    return settings;
}

namespace {

// Where the pieces of a body begin.
struct Cuts {
    std::uint64_t bodyWords = 0;
    std::size_t pieceWords = 1;
    std::size_t reach = 0;   // at most pieceWords, so that every piece keeps a word
    std::size_t checkpointWords = 1;

    std::uint64_t Count() const { return (bodyWords + pieceWords - 1) / pieceWords; }
    // The first word that piece i would read: the word before its cut, where a line end
    // may stand.
    std::uint64_t ReadFrom(std::uint64_t i) const { return i == 0 ? 0 : std::min(bodyWords, i * pieceWords - 1); }
    // The words piece i must read to find its own start and the next piece's.
    std::uint64_t ReadTo(std::uint64_t i) const {
        const std::uint64_t next = (i + 1) * pieceWords;
        return next >= bodyWords ? bodyWords : std::min(bodyWords, next - 1 + std::max<std::size_t>(reach, 1));
    }
    // Where piece i begins: the word after the first line end from the word before its
    // cut on, within the reach, or else the cut itself. `words` hold the body from word
    // `from` on.
    std::uint64_t Start(std::uint64_t i, const std::vector<std::uint16_t>& words, std::uint64_t from) const {
        if (i == 0) return 0;
        const std::uint64_t cut = i * pieceWords;
        if (cut >= bodyWords) return bodyWords;
        const std::uint64_t stop = std::min(bodyWords, cut - 1 + reach);
        for (std::uint64_t j = cut - 1; j < stop && j - from < words.size(); ++j)
            if (words[static_cast<std::size_t>(j - from)] == kLineEndWord) return j + 1;
        return cut;
    }
};

// The rest of a body crushed in order is read in blocks of 1 MB.
inline constexpr std::size_t kInOrderChunkWords = std::size_t{512} << 10;

// The most characters of a name a checkpoint holds.
inline constexpr std::size_t kNotedNameWords = 256;

// Where a worker's pass stood every so many words into its piece.
struct Checkpoint {
    std::size_t words = 0;   // into the piece
    std::size_t out = 0;     // words written by then
    std::size_t holes = 0;   // holes by then
    PassState state;
};

// A piece of the body and what its worker made of it.
struct Piece {
    std::uint64_t index = 0;
    std::vector<std::uint16_t> words;   // as read, the piece from begin to end within them
    std::size_t begin = 0;
    std::size_t end = 0;
    CrushedWords out;                   // crushed from the start of a body, short names open
    OpenNames open;
    std::vector<Checkpoint> checkpoints;
    PassState state;                    // where the pass stood after it
    std::exception_ptr failure;         // reading or crushing it failed

    std::span<const std::uint16_t> Words(std::size_t from = 0) const {
        return {words.data() + begin + from, end - begin - from};
    }
};

// Reads a piece's words, from the word before its cut to as far as its end can lie,
// and finds where it begins and ends among them.
void ReadPiece(Piece& piece, const Cuts& cuts, const BodyWordsAt& read) {
    const std::uint64_t from = cuts.ReadFrom(piece.index);
    piece.words.resize(static_cast<std::size_t>(cuts.ReadTo(piece.index) - from));
    piece.words.resize(read(from, piece.words.data(), piece.words.size()));
    const std::size_t size = piece.words.size();
    piece.begin =
        static_cast<std::size_t>(std::min<std::uint64_t>(cuts.Start(piece.index, piece.words, from) - from, size));
    piece.end = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(cuts.Start(piece.index + 1, piece.words, from) - from, piece.begin, size));
}

// A worker's own pass, taken from one piece to the next.
class PieceWorker {
public:
    PieceWorker(const Cuts& cuts, const BodyWordsAt& read, const CrushOptions& options, const KeptNames& kept)
        : cuts_(cuts), read_(read), pass_(options, kept, open_) {}

    void Crush(Piece& piece) {
        piece.out.Clear();
        piece.checkpoints.clear();
        piece.failure = nullptr;
        try {
            ReadPiece(piece, cuts_, read_);
            open_.Clear();
            pass_.Restart();
            const std::size_t size = piece.end - piece.begin;
            std::size_t done = 0;
            for (std::size_t next = cuts_.checkpointWords; next < size; next += cuts_.checkpointWords) {
                pass_.Feed(piece.Words(done).first(next - done), piece.out);
                done = next;
                // Not where a long name is being collected: the note would hold it all.
                PassState state = pass_.State();
                if (state.collected.size() <= kNotedNameWords)
                    piece.checkpoints.push_back({done, piece.out.Size(), open_.holes.size(), std::move(state)});
            }
            pass_.Feed(piece.Words(done), piece.out);
            piece.state = pass_.State();
            std::swap(piece.open, open_);
        } catch (...) {
            piece.failure = std::current_exception();
        }
    }

private:
    const Cuts& cuts_;
    const BodyWordsAt& read_;
    OpenNames open_;
    CrushPass pass_;
};

// Writes a piece's crushed words, from word `from` and hole `firstHole` on, with the
// holes filled in. A name gets its short name at its first hole, so that names get
// theirs in the order the body meets them; one met in an earlier piece keeps its own.
class HoleFiller {
public:
    HoleFiller(const KeptNames& kept, Substitutions& substitutions) : kept_(kept), substitutions_(substitutions) {}

    void Fill(const Piece& piece, std::size_t from, std::size_t firstHole, CrushedWords& joined) {
        at_.assign(piece.open.names.size(), kNone);
        length_.resize(piece.open.names.size());
        shortWords_.clear();
        const std::uint16_t* const words = piece.out.Words().data();
        for (std::size_t h = firstHole; h < piece.open.holes.size(); ++h) {
            const OpenNames::Hole& hole = piece.open.holes[h];
            if (at_[hole.name] == kNone) Settle(piece.open.names[hole.name], hole.name);
            joined.Put(words + from, hole.at - from);
            joined.Put(shortWords_.data() + at_[hole.name], length_[hole.name]);
            from = hole.at;
        }
        joined.Put(words + from, piece.out.Size() - from);
    }

private:
    static constexpr std::size_t kNone = ~std::size_t{0};

    void Settle(const OpenNames::Name& name, std::uint32_t n) {
        NameSet& set = name.isVariable ? substitutions_.variables : substitutions_.labels;
        const NameRecord& record = set.SearchOrAdd(name.key, [this] { return substitutions_.generator.Next(kept_); });
        at_[n] = shortWords_.size();
        length_[n] = record.shortName.size();
        for (char c : record.shortName) shortWords_.push_back(static_cast<std::uint8_t>(c));
    }

    const KeptNames& kept_;
    Substitutions& substitutions_;
    std::vector<std::uint16_t> shortWords_;   // the short names given, one after another
    std::vector<std::size_t> at_;             // each name's in shortWords_, or kNone
    std::vector<std::size_t> length_;
};

}  // namespace

bool CrushesOnThreads(std::uint64_t bodyBytes) {
    const CrushThreads& tuning = CrushThreadSettings();
    return bodyBytes > tuning.minBodyBytes && tuning.Workers() >= 2;
}

CrushThreadCounts CrushBodyOnThreads(std::uint64_t words, const BodyWordsAt& read, const CrushOptions& options,
                                     const KeptNames& kept, Substitutions& substitutions,
                                     const CrushedWordsOut& write) {
    const CrushThreads& tuning = CrushThreadSettings();
    Cuts cuts;
    cuts.bodyWords = words;
    cuts.pieceWords = std::max<std::size_t>(tuning.pieceWords, 1);
    cuts.reach = std::min(tuning.lineEndReach, cuts.pieceWords);
    cuts.checkpointWords = std::max<std::size_t>(tuning.checkpointWords, 1);
    const unsigned threads = std::max(tuning.Workers(), 1u);
    // The pieces in flight: crushed ahead by the workers while the oldest goes out.
    const std::size_t slots = threads + 2;
    std::vector<Piece> pieces(slots);
    auto workers = std::make_unique<SlotWorkers>(threads, slots, [&]() -> SlotWorkers::Worker {
        auto worker = std::make_shared<PieceWorker>(cuts, read, options, kept);
        return [worker, &pieces](std::size_t slot) { worker->Crush(pieces[slot]); };
    });

    CrushThreadCounts counts;
    CrushPass inOrder(options, kept, substitutions);   // for a piece that began otherwise
    PassState ended;                                   // where the pieces written so far left the pass
    CrushedWords joined;
    HoleFiller filler(kept, substitutions);
    const std::uint64_t count = cuts.Count();
    std::uint64_t handed = 0, written = 0;
    // After a piece whose worker's pass never came to stand as the pass in order did
    // (a name that never ends, a comment over many pieces), the rest of the body is
    // crushed here in order.
    std::uint64_t inOrderFrom = words;
    while (written < count) {
        for (; handed < count && handed - written < slots; ++handed) {
            pieces[handed % slots].index = handed;
            workers->Hand(handed % slots);
        }
        joined.Clear();
        const std::size_t slot = written % slots;
        workers->Await(slot);
        Piece& piece = pieces[slot];
        if (piece.failure) std::rethrow_exception(piece.failure);
        ++written;
        if (ended.IsClear()) {
            // The piece began where its worker took it to begin.
            if (piece.open.holes.empty()) {
                write(piece.out.Words());
            } else {
                filler.Fill(piece, 0, 0, joined);
                write(joined.Words());
            }
            std::swap(ended, piece.state);
            ++counts.pieces;
            continue;
        }
        // Crushed again in order from where the piece before left the pass, up to the
        // first checkpoint where the worker's pass stood alike; from there on the
        // worker's words hold.
        ++counts.redone;
        inOrder.Resume(ended);
        std::size_t done = 0;
        const Checkpoint* alike = nullptr;
        for (const Checkpoint& checkpoint : piece.checkpoints) {
            inOrder.Feed(piece.Words(done).first(checkpoint.words - done), joined);
            done = checkpoint.words;
            if (inOrder.State() == checkpoint.state) {
                alike = &checkpoint;
                break;
            }
        }
        if (alike != nullptr) {
            filler.Fill(piece, alike->out, alike->holes, joined);
            std::swap(ended, piece.state);
            write(joined.Words());
            continue;
        }
        inOrder.Feed(piece.Words(done), joined);
        write(joined.Words());
        ended = inOrder.State();
        inOrderFrom = cuts.ReadFrom(piece.index) + piece.end;
        break;
    }
    if (inOrderFrom < words) {
        workers.reset();
        std::vector<std::uint16_t> chunk(kInOrderChunkWords);
        for (std::uint64_t at = inOrderFrom; at < words;) {
            const std::size_t got = read(at, chunk.data(), static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), words - at)));
            if (got == 0) break;
            joined.Clear();
            inOrder.Feed(std::span<const std::uint16_t>(chunk.data(), got), joined);
            write(joined.Words());
            at += got;
            ++counts.inOrder;
        }
        ended = inOrder.State();
    }
    // The end of the body: a name still open goes out as it was.
    inOrder.Resume(ended);
    joined.Clear();
    inOrder.Finish(joined);
    write(joined.Words());
    return counts;
}

std::vector<std::uint16_t> CrushWordsOnThreads(const std::vector<std::uint16_t>& body, const CrushOptions& options,
                                               const KeptNames& kept, Substitutions& substitutions,
                                               CrushThreadCounts* counts) {
    std::vector<std::uint16_t> out;
    const CrushThreadCounts done = CrushBodyOnThreads(
        body.size(),
        [&body](std::uint64_t at, std::uint16_t* into, std::size_t count) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, body.size() - at));
            std::copy_n(body.begin() + static_cast<std::ptrdiff_t>(at), n, into);
            return n;
        },
        options, kept, substitutions,
        [&out](std::span<const std::uint16_t> words) { out.insert(out.end(), words.begin(), words.end()); });
    if (counts != nullptr) *counts = done;
    return out;
}

}  // namespace crusher

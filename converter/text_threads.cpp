#include "converter/text_threads.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "common/macro_word.h"
#include "common/slot_workers.h"
#include "common/tool_frame.h"

namespace converter {

using namespace quillkit;

TextThreads& TextThreadSettings() {
    static TextThreads settings;
    return settings;
}

namespace {

// A piece of the body and its text.
struct Piece {
    std::uint64_t cut = 0;              // its cut (in words), before it moves on
    std::vector<std::uint16_t> words;
    std::string text;
    std::string warnings;
    MacroTextWriter::LineStart start;   // the line start it is converted from
    MacroTextWriter::LineStart end;     // the writer's state after it
    bool apart = false;                 // converted by the worker
    bool clean = false;                 // and ended at a line start
    std::exception_ptr failure;         // reading it failed
};

// The text of a piece goes into the piece's own buffer.
class PieceSink : public OutputSink {
public:
    void Write(const void* data, std::size_t count) override {
        target->append(static_cast<const char*>(data), count);
    }
    std::string* target = nullptr;
};

// The text of a piece is made on a thread's own writer.
struct PieceWriter {
    PieceWriter(const NameLookup& names, const NotationSettings& settings) : out(sink), writer(out, names, settings) {}
    PieceSink sink;
    OutputBuffer out;
    MacroTextWriter writer;
};

class PieceWorkers {
public:
    PieceWorkers(std::vector<Piece>& pieces, unsigned count, std::uint64_t bodyWords, std::size_t pieceWords,
                 const BodyWordsAt& read, const NameLookup& names, const NotationSettings& settings)
        : pieces_(pieces),
          bodyWords_(bodyWords),
          pieceWords_(pieceWords),
          read_(read),
          threads_(count, pieces.size(), [this, &names, settings]() -> SlotWorkers::Worker {
              auto writer = std::make_shared<PieceWriter>(names, settings);
              return [this, writer](std::size_t slot) { Convert(pieces_[slot], writer->sink, writer->writer); };
          }) {}

    void Hand(std::size_t slot) { threads_.Hand(slot); }
    void Await(std::size_t slot) { threads_.Await(slot); }

private:
    // The first line start at or past word `at`: the word after the first line end from
    // word at - 1 on, or the end of the body. Words from `from` on are read into
    // `words` as far as it takes, and stay there.
    std::uint64_t LineStartFrom(std::uint64_t at, std::uint64_t from, std::vector<std::uint16_t>& words) {
        if (at == 0 || at >= bodyWords_) return std::min(at, bodyWords_);
        std::uint64_t i = at - 1;
        for (;;) {
            while (from + words.size() <= i) {
                if (from + words.size() >= bodyWords_) return bodyWords_;
                const std::size_t had = words.size();
                const std::size_t more = static_cast<std::size_t>(
                    std::min<std::uint64_t>(std::max<std::size_t>(pieceWords_ / 16, 64), bodyWords_ - from - had));
                words.resize(had + more);
                const std::size_t got = read_(from + had, words.data() + had, more);
                words.resize(had + got);
                if (got == 0) return from + words.size();
            }
            if (words[static_cast<std::size_t>(i - from)] == kLineEndWord) return i + 1;
            ++i;
        }
    }

    // Reads the piece's words, from the line start at or past its cut to the line start
    // at or past the next cut.
    void ReadPiece(Piece& piece) {
        std::vector<std::uint16_t>& words = piece.words;
        words.clear();
        const std::uint64_t from = piece.cut == 0 ? 0 : piece.cut - 1;
        const std::uint64_t begin = LineStartFrom(piece.cut, from, words);
        const std::uint64_t end = LineStartFrom(std::max(begin, piece.cut + pieceWords_), from, words);
        const std::size_t have = words.size();
        if (from + have < end) {
            words.resize(static_cast<std::size_t>(end - from));
            words.resize(have + read_(from + have, words.data() + have, static_cast<std::size_t>(end - from - have)));
        }
        const std::size_t stop = static_cast<std::size_t>(std::min<std::uint64_t>(end - from, words.size()));
        words.resize(stop);
        words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(begin - from, stop)));
    }

    void Convert(Piece& piece, PieceSink& sink, MacroTextWriter& writer) {
        piece.text.clear();
        piece.warnings.clear();
        piece.clean = false;
        piece.failure = nullptr;
        try {
            ReadPiece(piece);
            // The last piece ends with the body, not at a line start: the writer
            // takes it in order.
            piece.apart = !piece.words.empty() && piece.words.back() == kLineEndWord;
        } catch (...) {
            piece.failure = std::current_exception();
            piece.apart = false;
        }
        if (!piece.apart) return;
        try {
            sink.target = &piece.text;
            writer.CollectWarnings(&piece.warnings);
            writer.StartAt(piece.start);
            writer.Words(piece.words.data(), piece.words.size());
            piece.clean = writer.AtLineStart();
            piece.end = writer.StateAtLineStart();
            writer.FlushBlock();
        } catch (...) {
            // The writer converts it again in order, and meets the trouble itself.
            piece.clean = false;
            writer.StartAt(piece.start);
        }
    }

    std::vector<Piece>& pieces_;
    const std::uint64_t bodyWords_;
    const std::size_t pieceWords_;
    const BodyWordsAt& read_;
    SlotWorkers threads_;   // last: its threads stop before the rest goes
};

}  // namespace

bool WritesOnThreads(std::uint64_t bodyBytes, const NotationSettings& settings) {
    const TextThreads& tuning = TextThreadSettings();
    // Under CR or LF as the space character every line end takes the numeric form: there
    // is no line start to cut at.
    const bool cuts = settings.spaceChar != '\r' && settings.spaceChar != '\n';
    return cuts && bodyBytes > tuning.minBodyBytes && tuning.Workers() >= 2;
}

TextThreadCounts WriteBodyOnThreads(MacroTextWriter& writer, std::uint64_t words, const BodyWordsAt& read,
                                    const NameLookup& names, const NotationSettings& settings) {
    const TextThreads& tuning = TextThreadSettings();
    const unsigned threads = tuning.Workers();
    const std::size_t pieceWords = std::max<std::size_t>(tuning.pieceWords, 1);
    // The pieces in flight: converted ahead by the workers while the oldest goes out.
    const std::size_t slots = threads + 2;
    std::vector<Piece> pieces(slots);
    PieceWorkers workers(pieces, threads, words, pieceWords, read, names, settings);
    TextThreadCounts counts;
    const MacroTextWriter::LineStart first = writer.StateAtLineStart();
    const std::uint64_t count = (words + pieceWords - 1) / pieceWords;
    std::uint64_t handed = 0, written = 0;
    while (written < count) {
        for (; handed < count && handed - written < slots; ++handed) {
            Piece& piece = pieces[handed % slots];
            piece.cut = handed * pieceWords;
            piece.start = handed == 0 ? first : MacroTextWriter::LineStart{EncoderState{}, false};
            workers.Hand(handed % slots);
        }
        const std::size_t slot = written % slots;
        workers.Await(slot);
        Piece& piece = pieces[slot];
        if (piece.failure) std::rethrow_exception(piece.failure);
        if (piece.apart && piece.clean && writer.AtLineStart() && writer.StateAtLineStart().SameText(piece.start)) {
            if (!piece.warnings.empty()) StdOut() << piece.warnings;
            writer.PutConverted(piece.text, piece.end);
            ++counts.pieces;
        } else {
            writer.Words(piece.words.data(), piece.words.size());
            if (piece.apart) ++counts.redone;
        }
        ++written;
    }
    return counts;
}

}  // namespace converter

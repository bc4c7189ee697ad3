#include "quillkit/text_search.h"

#include <re2/re2.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "common/code_page.h"
#include "common/macro_word.h"
#include "common/notation.h"
#include "common/own_stack_thread.h"
#include "common/tool_frame.h"
#include "converter/macro_to_text.h"
#include "finder/search.h"

namespace quillkit_cli {

using namespace quillkit;

namespace {

constexpr std::string_view kTypedSpaceGlyph = "\xC2\xB7";   // the middle dot, U+00B7

// A word's text as the text form writes it, in UTF-8. A control code would end or
// break a line of the search: such a word is shown in its numeric form, as the text
// form writes a word that would not read back.
std::string WordText(std::uint16_t word, const NameLookup& names) {
    std::string text = DecodeWord(word, NotationSettings{}, names);
    bool ascii = true;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32) return HasNumericForm(word) ? NumericWordText(word) : std::string("?");
        ascii = ascii && byte < 128;
    }
    return ascii ? text : Cp437ToUtf8(text);
}

// Pattern text in UTF-8 (a pattern that is not UTF-8 is taken as code page 437), the
// middle dot of a typed space as a blank.
std::string PatternText(std::string_view text) {
    bool beyondAscii = false;
    std::string utf8 = IsUtf8(text, beyondAscii) ? std::string(text) : Cp437ToUtf8(text);
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        if (utf8.compare(i, kTypedSpaceGlyph.size(), kTypedSpaceGlyph) == 0) {
            out += ' ';
            i += kTypedSpaceGlyph.size();
        } else {
            out += utf8[i++];
        }
    }
    return out;
}

// The text of a word in the body text that the search runs over.
std::string WordSearchText(std::uint16_t word, const NameLookup& names) {
    if (word == kTabWord) return "\t";
    if (word == kLineEndWord || word == 0x000D) return "\n";
    if (word == 0x0020) return " ";
    if (word == kNoKeystrokeWord) return "";
    return WordText(word, names);
}

// Whether the word's search text is the one byte of its value: a typed character from
// the space to the tilde, and DEL.
constexpr bool IsOwnText(std::uint16_t word) { return word - 0x20u < 0x60u; }

class CountingSink : public OutputSink {
public:
    void Write(const void*, std::size_t) override {}
};

class LineEnds : public converter::MacroTextWriter::LineObserver {
public:
    void LineWritten(std::size_t words) override {
        total_ += words;
        ends.push_back(total_);
    }
    std::vector<std::size_t> ends;

private:
    std::size_t total_ = 0;
};

}  // namespace

FindPattern::FindPattern(std::string_view pattern, const FindOptions& options, const NameLookup& names,
                         std::vector<std::string>& warnings) {
    std::string expression;
    finder::CutFindText(pattern, &names, [&](const finder::FindPiece& piece) {
        if (piece.brace && piece.word) {
            std::string text = WordText(*piece.word, names);
            expression += options.regex ? RE2::QuoteMeta(text) : text;
            return;
        }
        if (piece.brace) {
            if (!options.regex) warnings.push_back(UnrecognisedWarning(piece.text));
            expression += PatternText("{" + std::string(piece.text) + "}");
            return;
        }
        expression += PatternText(piece.text);
    });
    RE2::Options re2Options;
    re2Options.set_log_errors(false);
    re2Options.set_never_nl(true);
    re2Options.set_case_sensitive(!options.ignoreCase);
    re2Options.set_literal(!options.regex);
    text_ = options.regex ? "(?m)" + expression : expression;
    re_ = std::make_unique<RE2>(text_, re2Options);
    if (!re_->ok()) {
        std::string error = re_->error();
        // The expression as the user wrote it, without the multi-line flag put before it.
        if (std::size_t at = error.find("(?m)"); options.regex && at != std::string::npos) error.erase(at, 4);
        FatalError("Bad regular expression: " + error);
    }
}

FindPattern::~FindPattern() = default;
FindPattern::FindPattern(FindPattern&&) noexcept = default;

SearchTexts::SearchTexts(const NameLookup& names) : names_(names) {
    // Every word is undecoded until it is met: a length beyond kShort.
    static const std::unique_ptr<Short[]> undecoded = [] {
        auto block = std::make_unique<Short[]>(256);
        for (std::size_t v = 0; v < 256; ++v) block[v].length = kShort + 1;
        return block;
    }();
    for (const Short*& block : shortBlocks_) block = undecoded.get();
}
SearchTexts::~SearchTexts() = default;

SearchTexts::Texts& SearchTexts::Decode(std::uint16_t word) {
    std::unique_ptr<Texts[]>& block = blocks_[word >> 8];
    if (!block) block = std::make_unique<Texts[]>(256);
    Texts& texts = block[word & 0xFF];
    texts.decoded = true;
    texts.search = WordSearchText(word, names_);
    if (word == kTabWord) {
        texts.print = "    ";
    } else if (word == 0x0020) {
        texts.print = Cp437ToUtf8(std::string(1, static_cast<char>(kDefaultSpaceChar)));
    } else if (word != kLineEndWord && word != 0x000D) {
        texts.print = texts.search;
    }
    std::unique_ptr<Short[]>& shorts = shortOwned_[word >> 8];
    if (!shorts) {
        shorts = std::make_unique<Short[]>(256);
        for (std::size_t v = 0; v < 256; ++v) shorts[v].length = kShort + 1;
        shortBlocks_[word >> 8] = shorts.get();
    }
    if (texts.search.size() <= kShort) {
        Short& s = shorts[word & 0xFF];
        std::memcpy(s.text, texts.search.data(), texts.search.size());
        s.length = static_cast<std::uint8_t>(texts.search.size());
    }
    return texts;
}

namespace {

// Runs work(t) for t = 0 .. threads - 1 at once, the first on the calling thread; the
// first exception thrown is thrown again once all have ended.
void OnThreads(unsigned threads, const std::function<void(unsigned)>& work) {
    std::vector<OwnStackThread> running;
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto guarded = [&](unsigned t) {
        try {
            work(t);
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
    };
    for (unsigned t = 1; t < threads; ++t) running.emplace_back([&guarded, t] { guarded(t); });
    guarded(0);
    for (OwnStackThread& thread : running) thread.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

void AllWordTexts::MakeClass(const NameLookup& names, std::uint32_t c, ClassTexts& part,
                             const std::atomic<bool>* stop) {
    part.bytes.clear();
    part.bytes.reserve(256 * 12);
    for (std::uint32_t v = 0; v < 256; ++v) {
        if (v % 32 == 0 && stop && stop->load(std::memory_order_relaxed)) return;
        const std::size_t from = part.bytes.size();
        part.starts[v] = static_cast<std::uint32_t>(from);
        part.bytes += WordSearchText(static_cast<std::uint16_t>(c << 8 | v), names);
        part.sets[v] = ByteSet(std::string_view(part.bytes).substr(from));
    }
    part.starts[256] = static_cast<std::uint32_t>(part.bytes.size());
}

AllWordTexts::AllWordTexts(const NameLookup& names, unsigned threads, const std::atomic<bool>* stop) {
    threads = std::clamp(threads, 1u, 64u);
    // The classes dealt out to the threads in turn (the costly ones lie together).
    // Filled by the threads: not cleared first.
    const std::unique_ptr<ClassTexts[]> parts(new ClassTexts[256]);
    OnThreads(threads, [&](unsigned t) {
        for (std::uint32_t c = t; c < 256; c += threads) MakeClass(names, c, parts[c], stop);
    });
    if (stop && stop->load(std::memory_order_relaxed)) throw Abandoned{};
    Join(parts.get());
}

AllWordTexts::AllWordTexts(const ClassTexts* parts) { Join(parts); }

void AllWordTexts::Join(const ClassTexts* parts) {
    std::size_t total = 0;
    for (std::uint32_t c = 0; c < 256; ++c) total += parts[c].bytes.size();
    bytes_.reserve(total);
    starts_.resize(0x10001);
    byteSets_.resize(0x10000);
    for (std::uint32_t c = 0; c < 256; ++c) {
        const ClassTexts& part = parts[c];
        const auto base = static_cast<std::uint32_t>(bytes_.size());
        for (std::uint32_t v = 0; v < 256; ++v) {
            starts_[c << 8 | v] = base + part.starts[v];
            if (part.starts[v] == part.starts[v + 1]) silent_.push_back(static_cast<std::uint16_t>(c << 8 | v));
        }
        std::memcpy(&byteSets_[c << 8], part.sets, sizeof part.sets);
        bytes_ += part.bytes;
    }
    starts_[0x10000] = static_cast<std::uint32_t>(bytes_.size());
}

// Where a word's text can stand over a pattern in a match: [begin, end) in the
// pattern's bytes, reaching before its start or past its end when the match begins or
// ends inside the word.
struct WordPlacement {
    long begin, end;
    std::uint16_t word;
};

namespace {

// The pattern as the placing of words needs it.
struct PatternBytes {
    explicit PatternBytes(std::string_view text) : pattern(text), set(AllWordTexts::ByteSet(text)) {
        for (long k = 0; k < static_cast<long>(text.size()); ++k) at[static_cast<unsigned char>(text[k])].push_back(k);
    }
    std::string_view pattern;
    std::uint64_t set;
    std::vector<long> at[256];   // where each byte stands in the pattern
};

// Where the texts of the words of class c can stand over the pattern, added to placements.
void PlaceClass(const PatternBytes& p, const AllWordTexts& texts, std::uint32_t c, std::vector<WordPlacement>& placements) {
    const std::string_view pattern = p.pattern;
    const long size = static_cast<long>(pattern.size());
    for (std::uint32_t w = c << 8; w < ((c + 1) << 8); ++w) {
        // A text that shares no byte with the pattern (none without text) stands nowhere over it.
        if ((texts.ByteSetOf(static_cast<std::uint16_t>(w)) & p.set) == 0) continue;
        const std::string_view text = texts[static_cast<std::uint16_t>(w)];
        const long length = static_cast<long>(text.size());
        // Beginning before the pattern: the text from its byte q on is where the match begins.
        for (long q = 1; q < length; ++q) {
            if (text[q] != pattern[0]) continue;
            const long n = std::min(length - q, size);
            if (text.compare(q, n, pattern.substr(0, n)) == 0)
                placements.push_back({-q, length - q, static_cast<std::uint16_t>(w)});
        }
        // Beginning inside the pattern.
        for (long k : p.at[static_cast<unsigned char>(text[0])]) {
            const long n = std::min(length, size - k);
            if (text.compare(0, n, pattern.substr(k, n)) == 0)
                placements.push_back({k, k + length, static_cast<std::uint16_t>(w)});
        }
    }
}

std::vector<WordPlacement> PlacementsOver(std::string_view pattern, const AllWordTexts& texts) {
    const PatternBytes p(pattern);
    std::vector<WordPlacement> placements;
    for (std::uint32_t c = 0; c < 256; ++c) PlaceClass(p, texts, c, placements);
    return placements;
}

// Whether the words hold the word w: four words at a time, each compared at once.
bool HoldsWord(const std::uint16_t* words, std::size_t count, std::uint16_t w) {
    constexpr std::uint64_t kLow = 0x0001000100010001, kHigh = 0x8000800080008000;
    const std::uint64_t spread = w * kLow;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        std::uint64_t four;
        std::memcpy(&four, words + i, sizeof four);
        four ^= spread;   // a word equal to w is now 0
        if ((four - kLow) & ~four & kHigh) return true;
    }
    for (; i < count; ++i)
        if (words[i] == w) return true;
    return false;
}

}  // namespace

BodyPrefilter::BodyPrefilter(const FindPattern& pattern, const FindOptions& options, const AllWordTexts& texts)
    : BodyPrefilter(Applies(options) ? pattern.ExpressionText() : std::string(), texts,
                    Applies(options) && !pattern.ExpressionText().empty()
                        ? PlacementsOver(pattern.ExpressionText(), texts)
                        : std::vector<WordPlacement>()) {}

BodyPrefilter::BodyPrefilter(const std::string& text, const AllWordTexts& texts,
                             const std::vector<WordPlacement>& placements) {
    if (text.empty()) return;
    silent_ = texts.Silent();

    // A piece is sure when it lies inside the pattern, one word alone has that text,
    // and no other placement overlaps it.
    struct Piece {
        long begin, end;
        std::uint16_t word;
    };
    std::vector<Piece> sure;
    for (std::size_t a = 0; a < placements.size(); ++a) {
        const WordPlacement& p = placements[a];
        if (p.begin < 0 || p.end > static_cast<long>(text.size())) continue;
        bool alone = true;
        for (std::size_t b = 0; b < placements.size() && alone; ++b) {
            if (b == a) continue;
            const WordPlacement& q = placements[b];
            alone = q.end <= p.begin || q.begin >= p.end;
        }
        if (alone) sure.push_back({p.begin, p.end, p.word});
    }
    std::sort(sure.begin(), sure.end(), [](const Piece& x, const Piece& y) { return x.begin < y.begin; });
    // The longest stretch of sure pieces that meet.
    std::size_t best = 0, bestLength = 0;
    for (std::size_t i = 0; i < sure.size();) {
        std::size_t j = i + 1;
        while (j < sure.size() && sure[j].begin == sure[j - 1].end) ++j;
        if (j - i > bestLength) {
            best = i;
            bestLength = j - i;
        }
        i = j;
    }
    for (std::size_t k = best; k < best + bestLength; ++k) run_.push_back(sure[k].word);
}

bool BodyPrefilter::MayMatch(const std::vector<std::uint16_t>& words) const {
    if (run_.empty()) return true;
    const char* body = reinterpret_cast<const char*>(words.data());
    const std::size_t size = 2 * words.size();
    const std::size_t length = 2 * run_.size();
    for (std::size_t from = 0; from + length <= size;) {
        const void* hit = memmem(body + from, size - from, run_.data(), length);
        if (!hit) break;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - body);
        if (at % 2 == 0) return true;
        from = at + 1;
    }
    if (run_.size() == 1 || words.size() < 3) return false;
    // A word without text between two of the run's would hide it from the search above.
    const std::uint16_t* inner = words.data() + 1;
    const std::size_t count = words.size() - 2;
    if (silent_.size() == 1) return HoldsWord(inner, count, silent_[0]);
    return std::any_of(inner, inner + count,
                       [&](std::uint16_t w) { return std::binary_search(silent_.begin(), silent_.end(), w); });
}

struct SharedPrefilter::Work {
    Work(const std::string& text, const NameLookup& n) : pattern(text), names(n), bytes(pattern) {}
    const std::string pattern;
    const NameLookup& names;
    const PatternBytes bytes;
    // Each piece is taken by one thread; the thread that ends the last piece of the
    // texts joins them, and the one that ends the last placing makes the prefilter.
    std::unique_ptr<AllWordTexts::ClassTexts[]> parts{new AllWordTexts::ClassTexts[256]};
    std::atomic<std::uint32_t> textsTaken{0}, textsDone{0};
    std::optional<AllWordTexts> texts;
    std::atomic<bool> placing{false};
    std::atomic<std::uint32_t> placesTaken{0}, placesDone{0};
    std::vector<WordPlacement> places[256];
    std::optional<BodyPrefilter> prefilter;
    std::atomic<bool> failed{false};
};

SharedPrefilter::SharedPrefilter(const FindPattern& pattern, const FindOptions& options, const NameLookup& names) {
    if (BodyPrefilter::Applies(options) && !pattern.ExpressionText().empty()) {
        work_ = std::make_unique<Work>(pattern.ExpressionText(), names);
    } else {
        finished_ = true;
    }
}

SharedPrefilter::~SharedPrefilter() = default;

void SharedPrefilter::Help() {
    if (Finished()) return;
    Work& w = *work_;
    try {
        while (!w.failed.load(std::memory_order_relaxed)) {
            if (w.textsTaken.load(std::memory_order_relaxed) < 256) {
                const std::uint32_t c = w.textsTaken.fetch_add(1, std::memory_order_relaxed);
                if (c >= 256) continue;
                AllWordTexts::MakeClass(w.names, c, w.parts[c]);
                if (w.textsDone.fetch_add(1, std::memory_order_acq_rel) + 1 == 256) {
                    w.texts.emplace(AllWordTexts(w.parts.get()));
                    w.parts.reset();
                    w.placing.store(true, std::memory_order_release);
                }
                continue;
            }
            // The texts are being joined by another thread, or every piece is taken.
            if (!w.placing.load(std::memory_order_acquire)) return;
            const std::uint32_t c = w.placesTaken.fetch_add(1, std::memory_order_relaxed);
            if (c >= 256) return;
            PlaceClass(w.bytes, *w.texts, c, w.places[c]);
            if (w.placesDone.fetch_add(1, std::memory_order_acq_rel) + 1 == 256) {
                std::vector<WordPlacement> placements;
                for (const std::vector<WordPlacement>& part : w.places) placements.insert(placements.end(), part.begin(), part.end());
                w.prefilter.emplace(w.pattern, *w.texts, placements);
                if (w.prefilter->Usable()) ready_.store(&*w.prefilter, std::memory_order_release);
                finished_.store(true, std::memory_order_release);
                return;
            }
        }
    } catch (...) {
        // No prefilter then: every macro is searched in full.
        w.failed = true;
        finished_.store(true, std::memory_order_release);
    }
}

std::vector<std::size_t> TextLineEnds(const MacroSource& macro, const NameLookup& names) {
    CountingSink sink;
    OutputBuffer out(sink);
    converter::MacroTextWriter writer(out, names, NotationSettings{});
    LineEnds ends;
    writer.ObserveLines(&ends);
    for (std::uint16_t word : macro.words) writer.Word(word);
    writer.Finish();
    return std::move(ends.ends);
}

namespace {

// Every match in text[from, to), as byte ranges; an empty match moves on by one byte.
void MatchesIn(const RE2& re, std::string_view text, std::size_t from, std::size_t to,
               std::vector<std::pair<std::size_t, std::size_t>>& spans) {
    std::size_t at = from;
    while (at <= to) {
        re2::StringPiece m;
        if (!re.Match(text, at, to, RE2::UNANCHORED, &m, 1)) break;
        const std::size_t begin = static_cast<std::size_t>(m.data() - text.data());
        spans.emplace_back(begin, begin + m.size());
        at = m.empty() ? begin + 1 : begin + m.size();
    }
}

}  // namespace

std::vector<FoundLine> FindInMacro(const MacroSource& macro, const FindPattern& pattern, const FindOptions& options,
                                   SearchTexts& texts, bool firstOnly, const BodyPrefilter* prefilter,
                                   bool withLines) {
    std::vector<FoundLine> found;
    const RE2& re = pattern.Expression();
    if (options.description) {
        const std::string description = DescriptionUtf8(macro);
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        MatchesIn(re, description, 0, description.size(), spans);
        if (!spans.empty()) {
            const std::size_t label = std::string_view(converter::kDescriptionLabel).size();
            FoundLine& line = found.emplace_back();
            line.line = kDescriptionLine;
            line.text = converter::kDescriptionLabel + description;
            for (auto& [b, e] : spans) line.spans.emplace_back(b + label, e + label);
            if (firstOnly) return found;
        }
    }
    if (!options.body || (prefilter && !prefilter->MayMatch(macro.words))) return found;

    // The body as searched, one line of the macro after another. A typed character
    // (and a typed space) is its own text; only the other words are looked up.
    const std::vector<std::uint16_t>& words = macro.words;
    // The buffer only grows, from one macro to the next: no fill of it per macro.
    std::string& buffer = texts.Body();
    // Room for a whole short copy after every word.
    if (buffer.size() < SearchTexts::kShort * (words.size() + 1)) buffer.resize(SearchTexts::kShort * (words.size() + 1));
    char* out = buffer.data();
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::uint16_t w = words[i];
        // A typed printable character (or typed space) is its own one byte.
        if (IsOwnText(w)) {
            *out++ = static_cast<char>(w);
            continue;
        }
        const SearchTexts::Short& s = texts.ShortOf(w);
        if (s.length <= SearchTexts::kShort) {
            std::memcpy(out, s.text, SearchTexts::kShort);
            out += s.length;
            continue;
        }
        const std::string_view text = texts.Search(w);
        // Room for this text and a short copy for each word after it.
        const std::size_t used = static_cast<std::size_t>(out - buffer.data());
        const std::size_t needed = text.size() + SearchTexts::kShort * (words.size() - i + 1);
        if (buffer.size() - used < needed) {
            buffer.resize(used + 2 * needed);
            out = buffer.data() + used;
        }
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    }
    const std::string_view body(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
    // Where each word begins in it, once a match is found.
    std::vector<std::uint32_t> starts;
    auto findStarts = [&] {
        starts.resize(words.size() + 1);
        std::uint32_t at = 0;
        for (std::size_t i = 0; i < words.size(); ++i) {
            starts[i] = at;
            const std::uint16_t w = words[i];
            at += static_cast<std::uint32_t>(texts.Search(w).size());
        }
        starts[words.size()] = at;
    };

    std::vector<std::size_t> lineEnds;
    bool lineEndsKnown = false;
    // The word whose text holds byte `at` (of several at one place, the one with text).
    auto wordAt = [&](std::size_t at) {
        auto it = std::upper_bound(starts.begin(), starts.end() - 1, static_cast<std::uint32_t>(at));
        return static_cast<std::size_t>(it - starts.begin()) - (it == starts.begin() ? 0 : 1);
    };
    std::size_t at = 0;
    while (at <= body.size()) {
        re2::StringPiece m;
        if (!re.Match(body, at, body.size(), RE2::UNANCHORED, &m, 1)) break;
        const std::size_t begin = static_cast<std::size_t>(m.data() - body.data());
        std::size_t lineBegin = begin == 0 ? 0 : body.rfind('\n', begin - 1);
        lineBegin = lineBegin == std::string::npos || begin == 0 ? 0 : lineBegin + 1;
        std::size_t lineEnd = body.find('\n', begin);
        if (lineEnd == std::string::npos) lineEnd = body.size();
        if (!withLines) {
            // Only that the line holds a match: neither its number nor its text.
            found.emplace_back();
            if (firstOnly) break;
            at = lineEnd + 1;
            continue;
        }

        std::vector<std::pair<std::size_t, std::size_t>> spans;
        MatchesIn(re, body, begin, lineEnd, spans);

        if (!lineEndsKnown) {
            lineEnds = TextLineEnds(macro, texts.Names());
            lineEndsKnown = true;
            findStarts();
        }
        FoundLine& line = found.emplace_back();
        const std::size_t first = wordAt(begin);
        const std::size_t k = static_cast<std::size_t>(
            std::upper_bound(lineEnds.begin(), lineEnds.end(), first) - lineEnds.begin());
        line.line = kFirstBodyLine + std::min(k, lineEnds.empty() ? 0 : lineEnds.size() - 1);

        // The line as printed, and where each of its words begins in it.
        std::size_t w = wordAt(lineBegin);
        while (w > 0 && starts[w - 1] == lineBegin && texts.Search(words[w - 1]).empty()) --w;
        std::vector<std::pair<std::size_t, std::size_t>> printAt;   // word, offset
        for (; w < words.size() && starts[w] < lineEnd; ++w) {
            printAt.emplace_back(w, line.text.size());
            line.text += texts.Print(words[w]);
        }
        auto printOffset = [&](std::size_t byte, bool isEnd) {
            const std::size_t word = isEnd ? wordAt(byte - 1) : wordAt(byte);
            auto it = std::lower_bound(printAt.begin(), printAt.end(), std::make_pair(word, std::size_t{0}),
                                       [](const auto& a, const auto& b) { return a.first < b.first; });
            if (it == printAt.end()) return line.text.size();
            std::string_view search = texts.Search(words[word]), print = texts.Print(words[word]);
            if (search == print) return it->second + (byte - starts[word]);
            return isEnd ? it->second + print.size() : it->second;
        };
        for (auto& [b, e] : spans) {
            const std::size_t pb = printOffset(b, false);
            line.spans.emplace_back(pb, e == b ? pb : std::max(pb, printOffset(e, true)));
        }
        if (firstOnly) break;
        at = lineEnd + 1;
    }
    return found;
}

}  // namespace quillkit_cli

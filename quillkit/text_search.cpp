#include "quillkit/text_search.h"

#include <re2/re2.h>

#include <algorithm>
#include <cstring>

#include "common/code_page.h"
#include "common/macro_word.h"
#include "common/notation.h"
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
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }))
        text = HasNumericForm(word) ? NumericWordText(word) : std::string("?");
    return Cp437ToUtf8(text);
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
    if (word == kTabWord) {
        texts.search = "\t";
        texts.print = "    ";
    } else if (word == kLineEndWord || word == 0x000D) {
        texts.search = "\n";
    } else if (word == 0x0020) {
        texts.search = " ";
        texts.print = Cp437ToUtf8(std::string(1, static_cast<char>(kDefaultSpaceChar)));
    } else if (word != kNoKeystrokeWord) {
        texts.search = WordText(word, names_);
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
                                   SearchTexts& texts, bool firstOnly) {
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
    if (!options.body) return found;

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

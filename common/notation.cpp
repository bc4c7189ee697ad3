/*
 * Translates between 16-bit macro words and their text notation, in which names and numeric codes
 * stand in braces. Decoding picks the text by the word's kind and takes names from the lookup
 * table. Encoding starts in EncodeTokens, which cuts the text into brace tokens and plain text;
 * EncodeBrace tries comment markers, numeric forms and names in turn and falls back to EncodeText
 * for what it does not recognise. The encoder's comment flags and tab flag carry over from one
 * token to the next, so tokens must be encoded in reading order.
 */
#include "common/notation.h"

#include <algorithm>

#include "common/char_map.h"
#include "common/code_page.h"
#include "common/macro_word.h"
#include "common/tool_frame.h"

namespace quillkit {

// ---- Decoding ----

std::string DecodeWord(std::uint16_t word, const NotationSettings& settings, const NameLookup& names) {
    return DecodeWord(word, settings, names, DecodeOptions{});
}

std::optional<std::string> BraceName(std::uint16_t word, const NameLookup& names, const DecodeOptions& options) {
    MacroWord w(word);
    WordKind kind = w.Kind();
    // List words return here, so the capacity and upper-case options below affect parameter names
    // alone.
    if (IsListKind(kind))
        return options.nameFirstKeyOfLists81And82 ? names.ListName(word) : names.NameOf(word);
    if (!IsParamKind(kind)) return std::nullopt;
    std::optional<std::string> name = names.NameOf(word);
    if (!name) return std::nullopt;
    // The value byte completes the name: with a stored name "Var ", value 12 gives "Var 12"; for a
    // character parameter, "Alt-" with value 65 gives "Alt-A".
    if (kind == WordKind::NumericParam)
        *name += IntToStr(w.Value());
    else
        *name += static_cast<char>(w.Value());
    // The cut comes after the parameter is appended, so a small capacity shortens the parameter
    // first: "Var 12" cut to 5 is "Var 1".
    if (options.paramNameCapacity < name->size()) name->resize(options.paramNameCapacity);
    if (options.upperCaseParams) *name = UpperCp437(std::move(*name));
    return name;
}

std::string DecodeWord(std::uint16_t word, const NotationSettings& settings, const NameLookup& names,
                       const DecodeOptions& options) {
    MacroWord w(word);
    std::uint8_t c = w.Class();
    std::uint8_t v = w.Value();
    switch (w.Kind()) {
        case WordKind::PlainChar:
            if (v == 0) return std::string();
            if (v == 9) return "    ";
            if (v == 10 || v == 13) return options.lineEndText ? "\r\n" : std::string();
            if (v == 32) return std::string(1, static_cast<char>(settings.spaceChar));
            if (v < 128 || v == 255) return std::string(1, static_cast<char>(v));
            // Values 128 to 254 in a plain word have no character of their own here and come out
            // as the no-character mark.
            return std::string(1, static_cast<char>(WpCharMap::kNoPcChar));
        case WordKind::KeyList80:
        case WordKind::KeyList81:
        case WordKind::KeyList82:
        case WordKind::Command:
        case WordKind::NumericParam:
        case WordKind::CharParam: {
            std::optional<std::string> name = BraceName(word, names, options);
            if (!name) return "{Unknown}";
            return "{" + *name + "}";
        }
        case WordKind::ExtendedChar:
            break;
    }
    std::uint8_t pc = WpCharMap::WpToPc(c, v);
    // Character 7 becomes {\7}, which EncodeBrace reads back as the PC character 7.
    if (settings.lowAscii && pc < 32) return "{\\" + IntToStr(pc) + "}";
    if (pc == WpCharMap::kNoPcChar) return NumericWordText(word);
    return std::string(1, static_cast<char>(pc));
}

// Matches the limit in EncodeBrace, which takes a numeric form when both numbers are below 255:
// 0xFE41 can be written as class 254, value 65, while a word of class 255 cannot.
bool HasNumericForm(std::uint16_t word) {
    return MacroWord(word).Class() < 255 && MacroWord(word).Value() < 255;
}

// The longest result has 11 characters: three to open, two numbers of three digits, the comma and
// the closing brace, which fit the 12-byte buffer. Word 0x0401 gives the numbers 4 and 1.
std::string NumericWordText(std::uint16_t word) {
    // "{\\" class "," number "}", each number of one to three digits, built in place.
    char text[12] = {'{', '\\', '\\'};
    auto digits = [](char* at, unsigned value) {
        // The tens are tested on the whole value, so 105 keeps its middle zero.
        if (value >= 100) *at++ = static_cast<char>('0' + value / 100);
        if (value >= 10) *at++ = static_cast<char>('0' + value / 10 % 10);
        *at++ = static_cast<char>('0' + value % 10);
        return at;
    };
    char* at = digits(text + 3, word >> 8);
    *at++ = ',';
    at = digits(at, word & 0xFF);
    *at++ = '}';
    return std::string(text, at);
}

// ---- Brace tokens ----

std::optional<std::size_t> BraceTokenEnd(std::string_view text, std::size_t open) {
    if (open >= text.size() || text[open] != '{') return std::nullopt;
    std::size_t close = text.find('}', open + 1);
    // The distance counts the opening brace, so up to kMaxBraceName characters may stand between
    // the braces; an empty pair is accepted.
    if (close == std::string_view::npos || close - open > kMaxBraceName + 1) return std::nullopt;
    // In "{a{b}" the first brace opens no token: EncodeTokens takes "{a" as text and then finds
    // {b}.
    if (text.substr(open + 1, close - open - 1).find('{') != std::string_view::npos) return std::nullopt;
    return close;
}

// The separator stays with the prefix, as the base names are looked up with it: "Alt-A" splits
// into "Alt-" and "A", "Var 12" into "Var " and "12". The suffix may be empty; one of more than
// three characters means no split.
std::optional<NameSuffixSplit> SplitNameSuffix(std::string_view name) {
    std::size_t at = name.find_last_of(" -");
    if (at == std::string_view::npos) return std::nullopt;
    NameSuffixSplit split;
    split.suffix = std::string(name.substr(at + 1));
    if (split.suffix.size() > 3) return std::nullopt;
    split.prefix = CutTo(name.substr(0, at + 1), kMaxBraceName);
    return split;
}

// ---- Encoding ----

namespace {

constexpr std::uint16_t kVarBaseWord = 0xFF00;
constexpr std::uint16_t kAltBaseWord = 0xFE00;
constexpr std::uint8_t kTableProductType2 = 2;

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A number in a numeric form: digits with trailing spaces, 0..255.
std::optional<unsigned> ByteNumber(std::string_view s) {
    long value = 0;
    if (!ParseDecimal(s, value) || value > 255) return std::nullopt;
    return static_cast<unsigned>(value);
}

}  // namespace

// The encoder keeps the address of names, so the table must outlive it; the cached answers hold
// for that table.
NotationEncoder::NotationEncoder(const NameLookup& names, NotationSettings settings)
    : names_(&names), settings_(settings), cache_(std::make_shared<NameCache>()) {}

void NotationEncoder::Warn(std::string_view before, std::string_view token, std::string_view after) {
    if (!warningsEnabled_) return;
    std::ostream& out = warningStream_ ? *warningStream_ : StdOut();
    if (quoteInUtf8_)
        out << Cp437ToUtf8(before) << Cp437ToUtf8(token) << Cp437ToUtf8(after) << '\n';
    else
        out << before << token << after << '\n';
    if (inputLine_ != 0) out << LineNote(inputLine_) << '\n';
}

std::string NotationEncoder::Placed(const std::string& message) const {
    const std::string quoted = quoteInUtf8_ ? Cp437ToUtf8(message) : message;
    return inputLine_ == 0 ? quoted : AtLine(quoted, inputLine_);
}

void NotationEncoder::EncodeText(std::string_view text, std::vector<std::uint16_t>& words) {
    if (InBlockComment()) return;
    // The token is converted and encoded in one pass: when the space character is not
    // the ordinary space, a run of k ordinary spaces becomes ceil(k/4) tabs and the space
    // character becomes a typed space; after key 0x8010 a tab among the first two
    // characters of the converted token becomes a NUL; CR LF is one line-end word.
    const bool spacesAreLayout = settings_.spaceChar != ' ';
    const char spaceChar = static_cast<char>(settings_.spaceChar);
    // The flag serves one text token and is cleared at once. Text skipped in a block comment
    // returns earlier and leaves it set for the next token.
    const bool tabFix = state_.tabFix;
    state_.tabFix = false;
    // A text token gives at most one word per character (a run of spaces fewer): room
    // for them all is made at once, growing as push_back would.
    if (words.capacity() - words.size() < text.size()) words.reserve(std::max(2 * words.capacity(), words.size() + text.size()));
    std::size_t produced = 0;
    bool heldCr = false;
    auto put = [&](char c) {
        if (spacesAreLayout && c == spaceChar) c = ' ';
        if (tabFix && produced < 2 && c == '\t') c = '\0';
        ++produced;
        // A CR waits for its successor: CR LF gives one line-end word, CR "a" gives the CR's
        // character word and then "a", and CR CR LF gives a CR word and then a line end.
        if (heldCr) {
            heldCr = false;
            if (c == '\n') {
                words.push_back(kLineEndWord);
                return;
            }
            words.push_back(CharacterWord('\r'));
        }
        if (c == '\r') {
            heldCr = true;
            return;
        }
        words.push_back(CharacterWord(c));
    };
    for (std::size_t i = 0; i < text.size();) {
        // Most characters are printable ones that stand for themselves.
        const auto u = static_cast<std::uint8_t>(text[i]);
        // The shortcut must give the same word as put. "~" goes the long way because it ends a
        // comment, the space character because it is converted, and a character after a held CR
        // because that CR has to be written first.
        if (u > ' ' && u < 127 && u != '~' && text[i] != spaceChar && !heldCr && (produced >= 2 || !tabFix)) {
            words.push_back(u);
            ++produced;
            ++i;
            continue;
        }
        if (spacesAreLayout && text[i] == ' ') {
            const std::size_t start = i;
            std::size_t run = 0;
            while (i < text.size() && text[i] == ' ') ++run, ++i;
            auto isCharacter = [](char c) { return c != '\t' && c != '\r' && c != '\n'; };
            // Notes a run of one to three spaces between two ordinary characters, as in "a b",
            // where a tab replaces what may be word spacing. Runs at either end of the token or
            // beside a tab or line end do not count. The words written are the same either way.
            if (run <= 3 && start > 0 && i < text.size() && isCharacter(text[start - 1]) && isCharacter(text[i]))
                shortSpaceRun_ = true;
            for (std::size_t tabs = (run + 3) / 4; tabs > 0; --tabs) put('\t');
            continue;
        }
        put(text[i++]);
    }
    // A CR that ends the token is written as a character, so a CR and LF in separate calls do not
    // join into a line end.
    if (heldCr) words.push_back(CharacterWord('\r'));
}

std::uint16_t NotationEncoder::CharacterWord(char ch) {
    auto c = static_cast<std::uint8_t>(ch);
    // A tab that EncodeText turned into a NUL arrives here and gets the same word as {\9}.
    if (c == 0) return kNulCharWord;
    if (c == '\t' || (c >= 32 && c <= 127)) {
        // "~" ends the comment that WriteRecognised opened with the comment word.
        if (c == '~') state_.inComment = false;
        return c;
    }
    // Other control characters (a lone CR or LF too) and 128..255 are the WordPerfect
    // characters of the character map.
    return WpCharMap::PcToWpWord(c);
}

// The markers set flags and do not count: a repeated "(*" changes nothing and one "*)" ends it.
// The two styles have separate flags. A marker writes no word.
bool NotationEncoder::ApplyBlockCommentMarker(std::string_view token) {
    if (token == "(*") {
        state_.blockCommentA = true;
    } else if (token == "*)") {
        state_.blockCommentA = false;
    } else if (token == "/*") {
        state_.blockCommentB = true;
    } else if (token == "*/") {
        state_.blockCommentB = false;
    } else {
        return false;
    }
    return true;
}

std::optional<std::uint16_t> LookUpBraceName(std::string_view token, const NameLookup& names,
                                             const BraceNameRules& rules) {
    std::string name = CutTo(token, kMaxBraceName);
    // The whole name is tried before splitting, so a stored name that itself contains a space or
    // hyphen is found as it stands.
    if (std::optional<std::uint16_t> word = names.WordOf(name)) return word;
    std::optional<NameSuffixSplit> split = SplitNameSuffix(name);
    if (!split) return std::nullopt;
    std::optional<std::uint16_t> base = names.WordOf(split->prefix);
    if (!base) return std::nullopt;
    std::uint16_t w = *base;
    const std::string& suffix = split->suffix;
    // Tables of product type 2 name Var and Alt alike: the suffix says which is meant.
    if (names.ProductType() == kTableProductType2 && (w == kVarBaseWord || w == kAltBaseWord)) {
        if (suffix.size() > 1) return std::nullopt;
        // "A" (65) selects the Alt base and "7" (55) the Var base; an empty suffix also selects
        // Var.
        w = (!suffix.empty() && static_cast<std::uint8_t>(suffix[0]) > 64) ? kAltBaseWord : kVarBaseWord;
    }
    if (MacroWord(w).Kind() == WordKind::NumericParam) {
        std::string digits = suffix;
        // With this rule a suffix "x12" counts as 12; one that does not end in a digit leaves
        // nothing and fails the check below.
        if (rules.numberFromTrailingDigits) {
            std::size_t first = digits.size();
            while (first > 0 && digits[first - 1] >= '0' && digits[first - 1] <= '9') --first;
            digits.erase(0, first);
        }
        // The check also refuses an empty string, which std::stoul would throw on; with at most
        // three digits left the number cannot overflow.
        if (!AllDigits(digits)) FatalError(rules.numberError);
        unsigned number = static_cast<unsigned>(std::stoul(digits));
        // The number is the value byte; a larger one would run into the class byte and
        // give a word of another class.
        if (MacroWord(w).Value() + number > 255)
            FatalError("Var, Alt, or Key Macro number above 255: {" + std::string(token) + "}");
        return BuildParamWord(w, number);
    }
    if (suffix.size() > 1) FatalError("Too many characters after Alt, Ctrl, or the like");
    // Letter case does not matter: "Alt-a" and "Alt-A" give the same word, and an empty suffix
    // gives value 0.
    unsigned character = suffix.empty() ? 0 : UpperCp437(static_cast<std::uint8_t>(suffix[0]));
    return BuildParamWord(w, character);
}

std::string UnrecognisedWarning(std::string_view token) {
    return "Warning: {" + std::string(token) + "} not recognized. Treating as text";
}

std::optional<std::uint16_t> NotationEncoder::LookUpName(std::string_view token) const {
    // The key is cut to the same length as in LookUpBraceName, so tokens that differ beyond it
    // share one answer. Names that were not found are cached as well.
    std::string_view name = token.substr(0, kMaxBraceName);
    NameCache::Slot& slot = cache_->SlotOf(name);
    if (slot.Holds(name)) return slot.found ? std::optional<std::uint16_t>(slot.word) : std::nullopt;
    std::optional<std::uint16_t> word;
    try {
        word = LookUpBraceName(token, *names_);
    } catch (FatalStop& stop) {
        // An error about the token names the input line it stands in.
        stop.message = Placed(stop.message);
        throw;
    }
    // Only answers are kept: a bad suffix has ended the run before this.
    const bool wasEmpty = slot.length == 0xFF;
    slot.Keep(name, word);
    // Comes last because growing replaces the slot array, after which the reference slot is no
    // longer valid.
    if (wasEmpty) cache_->Filled();
    return word;
}

// A name has one possible slot and there is no probing. Two names that meet in it displace each
// other, which costs a repeated lookup but gives no wrong answer, since Holds compares the full
// text.
NotationEncoder::NameCache::Slot& NotationEncoder::NameCache::SlotOf(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (char c : name) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return slots[hash % slots.size()];
}

void NotationEncoder::NameCache::Filled() {
    // Doubles the array once more than half the slots are used, up to kMaxSlots: with 64 slots,
    // the 33rd kept name brings 128.
    if (++kept * 2 <= slots.size() || slots.size() >= kMaxSlots) return;
    std::vector<Slot> old(slots.size() * 2);
    old.swap(slots);
    kept = 0;
    // A slot's place depends on the array size, so every kept name is hashed again. Should two
    // meet, the later one stays and the place is counted once.
    for (const Slot& slot : old) {
        if (slot.length == 0xFF) continue;
        Slot& place = SlotOf(std::string_view(slot.text, slot.length));
        if (place.length == 0xFF) ++kept;
        place = slot;
    }
}

bool NotationEncoder::NameCache::Slot::Holds(std::string_view name) const {
    return length == name.size() && std::string_view(text, length) == name;
}

void NotationEncoder::NameCache::Slot::Keep(std::string_view name, std::optional<std::uint16_t> result) {
    // Length 0xFF marks an unused slot, so names must be shorter than that; the empty name has
    // length 0 and is a valid entry.
    length = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), text);
    found = result.has_value();
    // A missing result is stored as word 0; found distinguishes it from a real word 0.
    word = result.value_or(0);
}

void NotationEncoder::WriteRecognised(std::string_view token, std::uint16_t word, std::vector<std::uint16_t>& words) {
    if (word == kTabFixKeyWord) state_.tabFix = true;
    // Tested before the flag is set below, so the word that opens a comment does not warn about
    // itself, while one inside an open comment does. The word is written in either case.
    if (state_.inComment) Warn("Code found in comment.  Missing ~?  Code is {", token, "}");
    if (word == kCommentWord) state_.inComment = true;
    words.push_back(word);
}

void NotationEncoder::WarnUnrecognised(std::string_view token) {
    // Counted even when warnings are disabled, because EncodeTokens compares the count to locate
    // the first unrecognised token.
    ++unrecognised_;
    Warn(UnrecognisedWarning(token), {}, {});
}

void NotationEncoder::EncodeBrace(std::string_view token, std::vector<std::uint16_t>& words) {
    if (token.size() == 2 && ApplyBlockCommentMarker(token)) return;
    // {\\set,number}: any word by its class and value.
    if (token.size() >= 2 && token[0] == '\\' && token[1] == '\\') {
        std::size_t comma = token.find(',');
        // A comma at index 3 or later leaves at least one character for the class. With class 4
        // and value 1 the comma is at 3 and the word is 0x0401.
        if (comma != std::string_view::npos && comma >= 3) {
            // Both numbers stay below 255: a text {\\1,255} is not a numeric form and
            // goes on to the name lookup like any other brace token.
            std::optional<unsigned> wordClass = ByteNumber(token.substr(2, comma - 2));
            std::optional<unsigned> value = ByteNumber(token.substr(comma + 1));
            if (wordClass && value && *wordClass < 255 && *value < 255) {
                words.push_back(MakeWord(static_cast<std::uint8_t>(*wordClass), static_cast<std::uint8_t>(*value)));
                return;
            }
        }
    }
    // {\n}: the PC character n, as text; {\9} is the extended character 0x0401, since a
    // tab in text would be layout.
    if (!token.empty() && token[0] == '\\') {
        if (std::optional<unsigned> code = ByteNumber(token.substr(1))) {
            if (*code == 9) {
                words.push_back(kNulCharWord);
            } else {
                char character = static_cast<char>(*code);
                // Goes through EncodeText as a token of its own, so {\13}{\10} gives two character
                // words and not one line end.
                EncodeText(std::string_view(&character, 1), words);
            }
            return;
        }
    }
    if (std::optional<std::uint16_t> word = LookUpName(token)) {
        WriteRecognised(token, *word, words);
        return;
    }
    WarnUnrecognised(token);
    // The braces are put back, so an unknown {Foo} is written as five characters.
    EncodeText("{" + std::string(token) + "}", words);
}

void NotationEncoder::EncodeTokens(std::string_view text, std::vector<std::uint16_t>& words) {
    std::size_t pos = 0;
    // An offset into this call's text, npos when every name was recognised; unrecognised_ runs on
    // across calls, hence the comparison around each token.
    firstUnrecognised_ = std::string_view::npos;
    while (pos < text.size()) {
        if (text[pos] == '{') {
            if (std::optional<std::size_t> close = BraceTokenEnd(text, pos)) {
                const std::size_t before = unrecognised_;
                EncodeBrace(text.substr(pos + 1, *close - pos - 1), words);
                if (unrecognised_ != before && firstUnrecognised_ == std::string_view::npos) firstUnrecognised_ = pos;
                pos = *close + 1;
                continue;
            }
        }
        // A text token runs to the next "{"; a "{" that opens no brace token is its first character.
        std::size_t next = text.find('{', pos + 1);
        if (next == std::string_view::npos) next = text.size();
        EncodeText(text.substr(pos, next - pos), words);
        pos = next;
    }
}

}  // namespace quillkit

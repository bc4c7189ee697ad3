#include "common/notation.h"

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
    if (IsListKind(kind))
        return options.nameFirstKeyOfLists81And82 ? names.ListName(word) : names.NameOf(word);
    if (!IsParamKind(kind)) return std::nullopt;
    std::optional<std::string> name = names.NameOf(word);
    if (!name) return std::nullopt;
    if (kind == WordKind::NumericParam)
        *name += IntToStr(w.Value());
    else
        *name += static_cast<char>(w.Value());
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
    if (settings.lowAscii && pc < 32) return "{\\" + IntToStr(pc) + "}";
    if (pc == WpCharMap::kNoPcChar) return NumericWordText(word);
    return std::string(1, static_cast<char>(pc));
}

bool HasNumericForm(std::uint16_t word) {
    return MacroWord(word).Class() < 255 && MacroWord(word).Value() < 255;
}

std::string NumericWordText(std::uint16_t word) {
    return "{\\\\" + IntToStr(word >> 8) + "," + IntToStr(word & 0xFF) + "}";
}

// ---- Brace tokens ----

std::optional<std::size_t> BraceTokenEnd(std::string_view text, std::size_t open) {
    if (open >= text.size() || text[open] != '{') return std::nullopt;
    std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos || close - open > kMaxBraceName + 1) return std::nullopt;
    if (text.substr(open + 1, close - open - 1).find('{') != std::string_view::npos) return std::nullopt;
    return close;
}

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

NotationEncoder::NotationEncoder(const NameLookup& names, NotationSettings settings)
    : names_(&names), settings_(settings) {}

void NotationEncoder::Warn(const std::string& line) {
    if (!warningsEnabled_) return;
    std::ostream& out = warningStream_ ? *warningStream_ : StdOut();
    out << Placed(line) << '\n';
}

std::string NotationEncoder::Placed(const std::string& message) const {
    return inputLine_ == 0 ? message : AtLine(message, inputLine_);
}

void NotationEncoder::EncodeText(std::string_view text, std::vector<std::uint16_t>& words) {
    if (InBlockComment()) return;
    std::string token;
    if (settings_.spaceChar != ' ') {
        // Ordinary spaces are layout: a run of k becomes ceil(k/4) tabs.
        token.reserve(text.size());
        std::size_t i = 0;
        while (i < text.size()) {
            if (text[i] != ' ') {
                token += text[i++];
                continue;
            }
            std::size_t run = 0;
            while (i < text.size() && text[i] == ' ') ++run, ++i;
            token.append((run + 3) / 4, '\t');
        }
        ReplaceAll(token, static_cast<char>(settings_.spaceChar), ' ');
    } else {
        token.assign(text);
    }
    if (state_.tabFix) {
        for (std::size_t i = 0; i < 2 && i < token.size(); ++i)
            if (token[i] == '\t') token[i] = '\0';
        state_.tabFix = false;
    }
    EncodeCharacters(token, words);
}

void NotationEncoder::EncodeCharacters(std::string_view text, std::vector<std::uint16_t>& words) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<std::uint8_t>(text[i]);
        if (c == 0) {
            words.push_back(kNulCharWord);
        } else if (c == '\t' || (c >= 32 && c <= 127)) {
            words.push_back(c);
            if (c == '~') state_.inComment = false;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            words.push_back(kLineEndWord);
            ++i;
        } else {
            words.push_back(WpCharMap::PcToWpWord(c));
        }
    }
}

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
        w = (!suffix.empty() && static_cast<std::uint8_t>(suffix[0]) > 64) ? kAltBaseWord : kVarBaseWord;
    }
    if (MacroWord(w).Kind() == WordKind::NumericParam) {
        std::string digits = suffix;
        if (rules.numberFromTrailingDigits) {
            std::size_t first = digits.size();
            while (first > 0 && digits[first - 1] >= '0' && digits[first - 1] <= '9') --first;
            digits.erase(0, first);
        }
        if (!AllDigits(digits)) FatalError(rules.numberError);
        unsigned number = static_cast<unsigned>(std::stoul(digits));
        // The number is the value byte; a larger one would run into the class byte and
        // give a word of another class.
        if (MacroWord(w).Value() + number > 255)
            FatalError("Var, Alt, or Key Macro number above 255: {" + std::string(token) + "}");
        return BuildParamWord(w, number);
    }
    if (suffix.size() > 1) FatalError("Too many characters after Alt, Ctrl, or the like");
    unsigned character = suffix.empty() ? 0 : UpperCp437(static_cast<std::uint8_t>(suffix[0]));
    return BuildParamWord(w, character);
}

std::string UnrecognisedWarning(std::string_view token) {
    return "Warning: {" + std::string(token) + "} not recognized. Treating as text";
}

std::optional<std::uint16_t> NotationEncoder::LookUpName(std::string_view token) const {
    try {
        return LookUpBraceName(token, *names_);
    } catch (FatalStop& stop) {
        // An error about the token names the input line it stands in.
        stop.message = Placed(stop.message);
        throw;
    }
}

void NotationEncoder::WriteRecognised(std::string_view token, std::uint16_t word, std::vector<std::uint16_t>& words) {
    if (word == kTabFixKeyWord) state_.tabFix = true;
    if (state_.inComment) Warn("Code found in comment.  Missing ~?  Code is {" + std::string(token) + "}");
    if (word == kCommentWord) state_.inComment = true;
    words.push_back(word);
}

void NotationEncoder::WarnUnrecognised(std::string_view token) {
    Warn(UnrecognisedWarning(token));
}

void NotationEncoder::EncodeBrace(std::string_view token, std::vector<std::uint16_t>& words) {
    if (token.size() == 2 && ApplyBlockCommentMarker(token)) return;
    // {\\set,number}: any word by its class and value.
    if (token.size() >= 2 && token[0] == '\\' && token[1] == '\\') {
        std::size_t comma = token.find(',');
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
    EncodeText("{" + std::string(token) + "}", words);
}

void NotationEncoder::EncodeTokens(std::string_view text, std::vector<std::uint16_t>& words) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '{') {
            if (std::optional<std::size_t> close = BraceTokenEnd(text, pos)) {
                EncodeBrace(text.substr(pos + 1, *close - pos - 1), words);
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

#include "finder/search.h"

#include <algorithm>
#include <cstring>

#include "common/binary_file.h"
#include "common/char_map.h"
#include "common/code_page.h"
#include "common/macro_file.h"
#include "common/notation.h"
#include "common/tool_frame.h"
#include "common/wp_prefix.h"

namespace finder {

using namespace quillkit;

namespace {

// The common upper-casing as a table, so that the search folds a byte with one look-up.
struct FoldTable {
    std::array<std::uint8_t, 256> upper{};
    FoldTable() {
        for (unsigned c = 0; c < 256; ++c) upper[c] = UpperCp437(static_cast<std::uint8_t>(c));
    }
};
const FoldTable kFold;

// The Var and Key Macro numbers are the digits at the end of the suffix; any other
// suffix is refused in the finder's own words.
const BraceNameRules kFinderNameRules{true, "Error involving Var, Alt, or Key Macro"};

void AppendWord(std::string& pattern, std::uint16_t word) {
    pattern += static_cast<char>(word & 0xFF);
    pattern += static_cast<char>(word >> 8);
}

void AppendText(std::string& pattern, std::string_view text) {
    for (char c : text) AppendWord(pattern, TextCharacterWord(static_cast<std::uint8_t>(c)));
}

}  // namespace

std::uint16_t TextCharacterWord(std::uint8_t c) {
    if (c >= 32 && c <= 127) return c;
    return WpCharMap::PcToWpWord(c);
}

SkipSearch::SkipSearch(std::string_view pattern, bool foldCase) : pattern_(pattern), foldCase_(foldCase) {
    if (foldCase_)
        for (char& c : pattern_) c = static_cast<char>(kFold.upper[static_cast<std::uint8_t>(c)]);
    const std::size_t m = pattern_.size();
    // The window is judged by the text byte under one pattern position, the anchor. A
    // body pattern of text ends in the zero class byte of its last word, as half the
    // bytes of every body do, so it is judged by the character before that instead;
    // that keeps the windows on the bodies' character bytes, where the shifts are long.
    anchor_ = (m >= 2 && pattern_[m - 1] == '\0') ? m - 2 : (m == 0 ? 0 : m - 1);
    shift_.fill(anchor_ + 1);
    for (std::size_t j = 0; j < anchor_; ++j) shift_[static_cast<std::uint8_t>(pattern_[j])] = anchor_ - j;
}

bool SkipSearch::FoundIn(const std::uint8_t* data, std::size_t size) const {
    const std::size_t m = pattern_.size();
    if (m == 0 || size < m) return false;
    const auto* pattern = reinterpret_cast<const std::uint8_t*>(pattern_.data());
    const std::uint8_t anchor = pattern[anchor_];
    if (!foldCase_) {
        if (m == 1) return std::memchr(data, pattern[0], size) != nullptr;
        for (std::size_t at = 0; at + m <= size; at += shift_[data[at + anchor_]]) {
            if (data[at + anchor_] == anchor && std::memcmp(data + at, pattern, m) == 0) return true;
        }
        return false;
    }
    const auto& upper = kFold.upper;
    for (std::size_t at = 0; at + m <= size; at += shift_[upper[data[at + anchor_]]]) {
        if (upper[data[at + anchor_]] != anchor) continue;
        std::size_t j = 0;
        while (j < m && upper[data[at + j]] == pattern[j]) ++j;
        if (j == m) return true;
    }
    return false;
}

void CutFindText(std::string_view findText, const NameLookup* names,
                 const std::function<void(const FindPiece&)>& each) {
    std::size_t pos = 0;
    while (pos < findText.size()) {
        if (findText[pos] == '{') {
            if (std::optional<std::size_t> close = BraceTokenEnd(findText, pos)) {
                FindPiece piece;
                piece.text = findText.substr(pos + 1, *close - pos - 1);
                piece.brace = true;
                if (names) piece.word = LookUpBraceName(piece.text, *names, kFinderNameRules);
                pos = *close + 1;
                each(piece);
                continue;
            }
        }
        // A text piece runs to the next "{"; a "{" that opens no brace token is its first character.
        std::size_t next = findText.find('{', pos + 1);
        if (next == std::string_view::npos) next = findText.size();
        each(FindPiece{findText.substr(pos, next - pos), false, std::nullopt});
        pos = next;
    }
}

SearchPatterns PrepareSearch(std::string_view findText, bool caseInsensitive, const NameLookup* names) {
    SearchPatterns patterns;
    patterns.findText = std::string(findText);
    CutFindText(findText, names, [&](const FindPiece& piece) {
        if (!piece.brace) {
            AppendText(patterns.bodyPattern, piece.text);
            return;
        }
        patterns.hasSymbol = true;
        if (piece.word) {
            AppendWord(patterns.bodyPattern, *piece.word);
        } else {
            StdOut() << UnrecognisedWarning(piece.text) << '\n';
            AppendText(patterns.bodyPattern, "{" + std::string(piece.text) + "}");
        }
    });

    // A brace token is a word with a class byte: it is only found as it is stored.
    patterns.caseInsensitive = caseInsensitive && !patterns.hasSymbol;
    if (patterns.caseInsensitive) {
        patterns.findText = UpperCp437(patterns.findText);
        patterns.bodyPattern.clear();
        for (char c : patterns.findText) {
            patterns.bodyPattern += c;
            patterns.bodyPattern += '\0';
        }
    }
    patterns.descPattern = patterns.findText;
    patterns.descSearch = SkipSearch(patterns.descPattern, patterns.caseInsensitive);
    patterns.bodySearch = SkipSearch(patterns.bodyPattern, patterns.caseInsensitive);
    return patterns;
}

FileHits SearchBytes(const SearchPatterns& patterns, const std::uint8_t* data, std::size_t size) {
    FileHits hits;
    if (size < kWpPrefixSize) return hits;
    const WpPrefix prefix = WpPrefix::FromBytes(data);
    // A file saved with a password holds cipher text after its prefix: passed over.
    if (!IsWpFile(prefix) || IsEncrypted(prefix)) return hits;
    std::size_t descEnd = size, bodyStart = 0;
    if (prefix.fileType == kFileTypeMacro) {
        // Everything before the body counts as description: the prefix, the index block
        // and the description packet. A body that starts beyond the bytes read is empty.
        descEnd = std::min<std::size_t>(prefix.bodyOffset, size);
        bodyStart = descEnd;
    } else if (prefix.fileType != kFileTypeSearchedWhole) {
        return hits;
    }
    hits.searched = true;
    hits.inDescription = !patterns.hasSymbol && patterns.descSearch.FoundIn(data, descEnd);
    hits.inBody = patterns.bodySearch.FoundIn(data + bodyStart, size - bodyStart);
    return hits;
}

FileSearcher::FileSearcher(const SearchPatterns& patterns) : patterns_(patterns), buffer_(kSearchBufferSize) {}

FileHits FileSearcher::SearchFile(const std::string& directoryPart, const std::string& entryName,
                                   std::uint64_t knownSize, bool knownRegular) {
    if (directoryPart != directoryPart_) {
        directoryPart_ = directoryPart;
        directory_ = OpenDirectory(directoryPart);
    }
    std::optional<BinaryFile> file =
        directory_ ? OpenForReadIn(*directory_, entryName, knownRegular) : OpenForRead(directoryPart + entryName);
    if (!file) return {};
    std::size_t wanted = buffer_.size();
    if (knownSize != 0 && knownSize < wanted) wanted = static_cast<std::size_t>(knownSize);
    std::size_t size = file->Read(buffer_.data(), wanted);
    file->Close();
    return SearchBytes(patterns_, buffer_.data(), size);
}

}  // namespace finder

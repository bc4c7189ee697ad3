// Glimmar's search: FindText turned into the two byte patterns (the description's, as
// PC characters, and the body's, as the words a macro body stores), and one file
// searched for them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/binary_file.h"
#include "common/name_lookup.h"

namespace finder {

// Only the first 60000 bytes of a file are searched.
inline constexpr std::size_t kSearchBufferSize = 60000;
// Macros (file type 1) are searched in two ranges, description and body; files of type
// 3 (documents) are searched whole for both patterns; every other file is passed over.
inline constexpr std::uint8_t kFileTypeSearchedWhole = 3;

// A skip-table string search (Boyer-Moore-Horspool): the table of 256 shift distances
// is built once, with the pattern; a pattern of one byte is found by a plain scan. With case folding, each byte
// of the text is upper-cased before it is compared with the (upper-cased) pattern. An
// empty pattern is never found.
class SkipSearch {
public:
    SkipSearch() = default;
    SkipSearch(std::string_view pattern, bool foldCase);
    bool FoundIn(const std::uint8_t* data, std::size_t size) const;

private:
    std::string pattern_;
    bool foldCase_ = false;
    std::size_t anchor_ = 0;
    std::array<std::size_t, 256> shift_{};
};

struct SearchPatterns {
    std::string findText;       // as searched: upper-cased in a case-insensitive search
    std::string descPattern;
    std::string bodyPattern;    // two bytes a word: the value, then the class
    bool hasSymbol = false;     // FindText holds a brace token, recognised or not
    bool caseInsensitive = false;
    SkipSearch descSearch;
    SkipSearch bodySearch;
};

// One piece of a search text: a run of text, or a brace token (the name between the
// braces) with the word the name table gives for it, when it gives one.
struct FindPiece {
    std::string_view text;   // a text piece as it stands; a brace token's name
    bool brace = false;
    std::optional<std::uint16_t> word;   // a recognised brace token's word
};

// Cuts a search text into pieces: a "{" opens a brace token when its "}" follows within
// 17 characters with no other "{" before it; every other run of text, up to the next
// "{", is a text piece. Brace names are looked up whatever their letter case, the Var
// and Key Macro numbers from the digits that end the suffix; without names no brace
// token is recognised. Each piece is handed on as soon as it is cut, so that what a
// caller does with one piece comes before a bad suffix after Var, Alt and the like
// in a later one ends the run.
void CutFindText(std::string_view findText, const quillkit::NameLookup* names,
                 const std::function<void(const FindPiece&)>& each);

// Cuts FindText into text pieces and brace tokens and builds both patterns. Names are
// needed only when FindText holds a "{"; without them every brace token counts as
// unrecognised. Each unrecognised name writes its warning on standard output and is
// searched as text. A bad suffix after Var, Alt and the like ends the run.
SearchPatterns PrepareSearch(std::string_view findText, bool caseInsensitive,
                             const quillkit::NameLookup* names);

// The word of one FindText character in a body: 32..127 are themselves, the rest the
// WordPerfect character of the PC code.
std::uint16_t TextCharacterWord(std::uint8_t c);

struct FileHits {
    bool searched = false;       // a macro or document; otherwise passed over silently
    bool inDescription = false;
    bool inBody = false;
};

// Searches the bytes read from the front of one file.
FileHits SearchBytes(const SearchPatterns& patterns, const std::uint8_t* data, std::size_t size);

// Searches files one after another through one buffer, allocated once.
class FileSearcher {
public:
    explicit FileSearcher(const SearchPatterns& patterns);
    // A file of a directory listing: the directory part as the walk hands it on and the
    // entry's name. A file that cannot be opened (a directory, a FIFO) is passed over.
    // The directory stays open for the next entry of the same listing; the size the
    // walk saw, when known (not 0), saves the read that would only find the end of the
    // file, and an entry the walk saw as a regular file is not asked again.
    FileHits SearchFile(const std::string& directoryPart, const std::string& entryName, std::uint64_t knownSize,
                        bool knownRegular);

private:
    const SearchPatterns& patterns_;
    std::vector<std::uint8_t> buffer_;
    std::optional<std::string> directoryPart_;              // the listing last opened
    std::optional<quillkit::DirectoryFile> directory_;      // nothing when it would not open
};

}  // namespace finder

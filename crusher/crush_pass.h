// The crush pass makes a macro body smaller and keeps what it does: layout words and
// comments are dropped, and every variable and label name is replaced by a short name
// of letters (the same long name always by the same short one). Kept names and the
// digit variables 0 to 9 stay as they are written.
//
// The pass is fed the body word by word and writes the words it keeps to an output
// vector, so a body of any size is crushed in the memory of one chunk:
//
//     Substitutions subs;
//     CrushPass pass(options, kept, subs);
//     for (each word w of the body) pass.Feed(w, out);
//     pass.Finish(out);
//     subs.variables.ForEachRecord(...);   // the listing of long and short names
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/name_tree.h"

namespace crusher {

// Variable names count to their 7th character, label names to their 15th.
inline constexpr std::size_t kVariableNameLength = 7;
inline constexpr std::size_t kLabelNameLength = 15;
// No name a macro can use is longer than the largest body the word processor's own
// macro editor holds (65518 bytes): a longer run of characters after a variable or
// label command is no name. It is written through unchanged as it comes, so the pass
// never holds more of it than this.
inline constexpr std::size_t kLongestName = 65518 / 2;

// A name in word form: each word as two bytes, value byte first, so that keys sort
// byte by byte with the value before the class and a prefix before the longer name.
std::string KeyOfWords(const std::vector<std::uint16_t>& words);
std::vector<std::uint16_t> WordsOfKey(std::string_view key);
// A text of characters as plain-character words.
std::vector<std::uint16_t> PlainWords(std::string_view text);

struct NameRecord : quillkit::NameTree::Node {
    NameRecord(std::string k, std::string s) : key(std::move(k)), shortName(std::move(s)) {}
    std::string key;         // the name in word form
    std::string shortName;   // the letters that replace it (empty in a set of kept names)
};

// Names in word form, ordered as byte strings.
class NameSet : public quillkit::NameTree {
public:
    // False when the key is already present.
    bool Add(std::string_view key);
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    // The record of key; a new one takes the short name that makeShortName gives.
    const NameRecord& SearchOrAdd(std::string_view key, const std::function<std::string()>& makeShortName);
    void ForEachRecord(const std::function<void(const NameRecord&)>& visit) const;

protected:
    int Compare(std::string_view a, std::string_view b) const override;
    std::string_view GetKey(const Node& node) const override;
};

// The names a keep file lists. A set counts only when the file had its section.
struct KeptNames {
    NameSet variables;
    NameSet labels;
    bool hasVariables = false;
    bool hasLabels = false;

    // Whether a name in word form is kept as a variable, or as a label.
    bool KeepsVariable(std::string_view key) const { return hasVariables && variables.Contains(key); }
    bool KeepsLabel(std::string_view key) const { return hasLabels && labels.Contains(key); }
};

// Hands out the short names AA, AB, ..., ZZ, then AAA, ..., ZZZ, passing over every
// name that is kept as a variable or a label. One sequence serves variables and labels,
// so no two names ever get the same short name. When the sequence is used up the run
// ends with kNamesUsedUpMessage.
class ShortNameGenerator {
public:
    std::string Next(const KeptNames& kept);

private:
    std::string letters_ = "AA";
};

inline constexpr const char* kNamesUsedUpMessage =
    "Too many names to crush: the short names AA to ZZZ are all used";

// The long names met in a body and their short names, for the listing.
struct Substitutions {
    NameSet variables;
    NameSet labels;
    ShortNameGenerator generator;

    bool IsEmpty() const { return variables.IsEmpty() && labels.IsEmpty(); }
};

struct CrushOptions {
    bool crushVariables = true;
    bool crushLabels = true;
};

class CrushPass {
public:
    CrushPass(const CrushOptions& options, const KeptNames& kept, Substitutions& substitutions);

    // Takes the next word of the body (after the lead word the reader skips) and
    // appends what it writes to out.
    void Feed(std::uint16_t word, std::vector<std::uint16_t>& out);
    // The same for a run of words: typed text outside names is copied in runs, and a
    // comment is passed over up to its tilde in one search.
    void Feed(std::span<const std::uint16_t> words, std::vector<std::uint16_t>& out);
    // Ends the body: a name still open is written as it was.
    void Finish(std::vector<std::uint16_t>& out);

private:
    // Copies a run of words that change nothing (typed text outside a crushed name,
    // layout dropped) and returns where it stopped.
    const std::uint16_t* CopyRun(const std::uint16_t* at, const std::uint16_t* end, std::vector<std::uint16_t>& out);
    // Collects a run of a crushed name's characters (layout dropped).
    const std::uint16_t* CollectRun(const std::uint16_t* at, const std::uint16_t* end);
    void Command(std::uint8_t value);
    void Character(std::uint16_t word, std::vector<std::uint16_t>& out);
    void Tilde(std::vector<std::uint16_t>& out);
    bool CollectingCrushedName() const;
    void BreakName(std::vector<std::uint16_t>& out);
    void WriteCollected(std::vector<std::uint16_t>& out);
    void WriteVariable(std::vector<std::uint16_t>& out);
    void WriteLabel(std::vector<std::uint16_t>& out);
    void WriteName(std::size_t length, bool isVariable, std::vector<std::uint16_t>& out);

    const CrushOptions options_;
    const KeptNames& kept_;
    Substitutions& substitutions_;

    bool inComment_ = false;       // from the comment command to its tilde
    bool inVariable_ = false;      // the argument names a variable
    bool inLabel_ = false;         // the argument names a label
    bool skipArgument_ = false;    // the next tilde ends a plain argument
    bool caseList_ = false;        // inside a case list
    bool caseEndPending_ = false;  // a label of a case list just ended: a tilde next ends the list
    bool nameOpen_ = false;        // characters of a name were met since its command
    bool nameTooLong_ = false;     // the name passed kLongestName: written through as it comes
    std::uint64_t caseArgument_ = 0;
    std::vector<std::uint16_t> collected_;   // the name being collected
    std::string key_;                         // the key of the name being written
    // The short names already given, found without a walk of the trees: the trees keep
    // the order of the listing, these the speed of a body that uses its names often.
    std::unordered_map<std::string, std::string> givenVariables_, givenLabels_;
};

// The pass over a whole body held in memory.
std::vector<std::uint16_t> CrushWords(const std::vector<std::uint16_t>& body, const CrushOptions& options,
                                      const KeptNames& kept, Substitutions& substitutions);

}  // namespace crusher

// The crush pass makes a macro body smaller and keeps what it does: layout words and
// comments are dropped, and every variable and label name is replaced by a short name
// of letters (the same long name always by the same short one). Kept names and the
// digit variables 0 to 9 stay as they are written.
//
// The pass is fed the body in chunks (or word by word) and writes the words it keeps to
// an output block, so a body of any size is crushed in the memory of one chunk:
//
//     Substitutions subs;
//     CrushPass pass(options, kept, subs);
//     CrushedWords out;
//     for (each chunk of the body) { pass.Feed(chunk, out); write out.Words(); out.Clear(); }
//     pass.Finish(out);
//     subs.variables.ForEachRecord(...);   // the listing of long and short names
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/name_tree.h"
#include "crusher/name_index.h"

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

// The words the pass writes, in one block that grows as it must. A stretch of words
// goes in with one copy.
class CrushedWords {
public:
    CrushedWords() = default;
    CrushedWords(const CrushedWords&) = delete;
    CrushedWords& operator=(const CrushedWords&) = delete;

    void Put(std::uint16_t w) {
        if (size_ == capacity_) Grow(1);
        data_[size_++] = w;
    }
    void Put(const std::uint16_t* from, std::size_t count) {
        if (count == 0) return;
        if (capacity_ - size_ < count) Grow(count);
        std::memcpy(data_.get() + size_, from, count * sizeof(std::uint16_t));
        size_ += count;
    }
    // Room for this many words more without a new block.
    void Reserve(std::size_t more) {
        if (capacity_ - size_ < more) Grow(more);
    }
    std::span<const std::uint16_t> Words() const { return {data_.get(), size_}; }
    std::size_t Size() const { return size_; }
    void Clear() { size_ = 0; }

private:
    void Grow(std::size_t more);

    std::unique_ptr<std::uint16_t[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// A pass can leave the short names open: each long name met for the first time (not
// kept) is listed in the order it is met, and where its short name goes the output has
// nothing, only a hole that marks the place. The short names are filled in afterwards,
// once the order of the names before it is known (a piece of a body crushed apart).
struct OpenNames {
    struct Name {
        std::string key;    // as the name trees hold it
        bool isVariable = false;
    };
    struct Hole {
        std::size_t at = 0;        // the words written before it
        std::uint32_t name = 0;    // in names
    };
    std::vector<Name> names;
    std::vector<Hole> holes;

    void Clear() {
        names.clear();
        holes.clear();
    }
};

// What the pass carries from one word to the next: a comment up to its tilde, the
// argument being read, a case list, the characters of a name not yet ended.
struct PassState {
    bool inComment = false;
    bool inVariable = false;
    bool inLabel = false;
    bool skipArgument = false;
    bool caseList = false;
    bool caseEndPending = false;
    bool nameOpen = false;
    bool nameTooLong = false;
    std::uint64_t caseArgument = 0;   // counts only inside a case list
    std::vector<std::uint16_t> collected;

    // Whether the pass goes on alike from either state (the count of a case list's
    // arguments counts only inside one).
    bool operator==(const PassState& other) const {
        return inComment == other.inComment && inVariable == other.inVariable && inLabel == other.inLabel &&
               skipArgument == other.skipArgument && caseList == other.caseList &&
               caseEndPending == other.caseEndPending && nameOpen == other.nameOpen &&
               nameTooLong == other.nameTooLong && (!caseList || caseArgument == other.caseArgument) &&
               collected == other.collected;
    }

    // Nothing open: the state of a pass at the start of a body.
    bool IsClear() const {
        return !inComment && !inVariable && !inLabel && !skipArgument && !caseList && !caseEndPending &&
               !nameOpen && !nameTooLong && collected.empty();
    }
};

class CrushPass {
public:
    CrushPass(const CrushOptions& options, const KeptNames& kept, Substitutions& substitutions);
    // A pass that leaves the short names open, listing the names it meets in `open`;
    // it hands out no short names and changes no substitutions.
    CrushPass(const CrushOptions& options, const KeptNames& kept, OpenNames& open);

    // What the pass carries on to the next word, and a pass taking it up where another
    // left off (the names met so far are not part of it).
    PassState State() const;
    void Resume(const PassState& state);
    // Starts again as at the start of a body, with no name met yet.
    void Restart();

    // Takes the next word of the body (after the lead word the reader skips) and
    // appends what it writes to out.
    void Feed(std::uint16_t word, CrushedWords& out);
    // The same for a run of words: typed text outside names is copied in stretches, a
    // name's characters are collected in stretches, and a comment is passed over up to
    // its tilde in one search.
    void Feed(std::span<const std::uint16_t> words, CrushedWords& out);
    // Ends the body: a name still open is written as it was.
    void Finish(CrushedWords& out);

    // The same, appending to a vector.
    void Feed(std::uint16_t word, std::vector<std::uint16_t>& out);
    void Feed(std::span<const std::uint16_t> words, std::vector<std::uint16_t>& out);
    void Finish(std::vector<std::uint16_t>& out);

private:
    // Copies a run of words that change nothing (typed text outside a crushed name,
    // layout dropped) and returns where it stopped.
    const std::uint16_t* CopyRun(const std::uint16_t* at, const std::uint16_t* end, CrushedWords& out);
    // Collects a run of a crushed name's characters (layout dropped).
    const std::uint16_t* CollectRun(const std::uint16_t* at, const std::uint16_t* end);
    void Command(std::uint8_t value);
    void Character(std::uint16_t word, CrushedWords& out);
    void Tilde(CrushedWords& out);
    bool CollectingCrushedName() const;
    void BreakName(CrushedWords& out);
    void WriteCollected(CrushedWords& out);
    // The tilde that ends an argument, with the name collected for it (in the collected
    // words, or in place in the block fed, with 16 words from its first readable).
    void EndArgument(const std::uint16_t* name, std::size_t size, CrushedWords& out);
    // Writes the substitute of a name (or the name cut, when it stays). The 16 words
    // from the name's first on can be read.
    void WriteName(const std::uint16_t* name, std::size_t size, std::size_t length, bool isVariable,
                   CrushedWords& out);
    // Decides a name met for the first time: kept, or given its short name in the trees.
    // False (the short name then written to out) when the name cannot be held in the index.
    bool Settle(NameIndex::Entry& entry, const NameKey& key, bool isVariable, CrushedWords& out);
    void Collect(const std::uint16_t* from, std::size_t count);
    void AppendTo(std::vector<std::uint16_t>& out);

    const CrushOptions options_;
    const KeptNames& kept_;
    Substitutions* const substitutions_;   // or, leaving the short names open:
    OpenNames* const open_;

    bool inComment_ = false;       // from the comment command to its tilde
    bool inVariable_ = false;      // the argument names a variable
    bool inLabel_ = false;         // the argument names a label
    bool skipArgument_ = false;    // the next tilde ends a plain argument
    bool caseList_ = false;        // inside a case list
    bool caseEndPending_ = false;  // a label of a case list just ended: a tilde next ends the list
    bool nameOpen_ = false;        // characters of a name were met since its command
    bool nameTooLong_ = false;     // the name passed kLongestName: written through as it comes
    std::uint64_t caseArgument_ = 0;
    // The name being collected: room for the longest, taken once.
    std::unique_ptr<std::uint16_t[]> collected_;
    std::size_t collectedSize_ = 0;
    NameIndex index_;              // what each name met so far is written as
    CrushedWords scratch_;         // for the calls that append to a vector
};

// The pass over a whole body held in memory.
std::vector<std::uint16_t> CrushWords(const std::vector<std::uint16_t>& body, const CrushOptions& options,
                                      const KeptNames& kept, Substitutions& substitutions);

}  // namespace crusher

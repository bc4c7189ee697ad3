#include "crusher/crush_pass.h"

#include <algorithm>

#include "common/code_page.h"
#include "common/macro_word.h"
#include "common/tool_frame.h"
#include "crusher/word_scan.h"

namespace crusher {

using namespace quillkit;

namespace {

bool IsDigitWord(std::uint16_t w) { return w >= '0' && w <= '9'; }

// Whether a run holds a character (plain or extended), so that a name has begun.
bool HoldsCharacter(const std::uint16_t* from, const std::uint16_t* to) {
    for (; from < to; ++from) {
        const auto wordClass = static_cast<std::uint8_t>(*from >> 8);
        if (wordClass == kPlainClass || MacroWord::KindOfClass(wordClass) == WordKind::ExtendedChar) return true;
    }
    return false;
}

}  // namespace

std::string KeyOfWords(const std::vector<std::uint16_t>& words) {
    std::string key;
    key.reserve(words.size() * 2);
    for (std::uint16_t w : words) {
        key += static_cast<char>(w & 0xFF);
        key += static_cast<char>(w >> 8);
    }
    return key;
}

std::vector<std::uint16_t> WordsOfKey(std::string_view key) {
    std::vector<std::uint16_t> words;
    for (std::size_t i = 0; i + 1 < key.size(); i += 2)
        words.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(key[i]) |
                                                   static_cast<std::uint8_t>(key[i + 1]) << 8));
    return words;
}

std::vector<std::uint16_t> PlainWords(std::string_view text) {
    std::vector<std::uint16_t> words;
    for (char c : text) words.push_back(static_cast<std::uint8_t>(c));
    return words;
}

bool NameSet::Add(std::string_view key) {
    bool added = false;
    SearchOrInsert(key, [&added](std::string_view k) {
        added = true;
        return std::make_unique<NameRecord>(std::string(k), std::string());
    });
    return added;
}

const NameRecord& NameSet::SearchOrAdd(std::string_view key, const std::function<std::string()>& makeShortName) {
    Node* node = SearchOrInsert(key, [&makeShortName](std::string_view k) {
        return std::make_unique<NameRecord>(std::string(k), makeShortName());
    });
    return static_cast<const NameRecord&>(*node);
}

void NameSet::ForEachRecord(const std::function<void(const NameRecord&)>& visit) const {
    ForEachAs<NameRecord>(visit);
}

int NameSet::Compare(std::string_view a, std::string_view b) const { return a.compare(b); }

std::string_view NameSet::GetKey(const Node& node) const { return static_cast<const NameRecord&>(node).key; }

std::string ShortNameGenerator::Next(const KeptNames& kept) {
    for (;;) {
        if (letters_.empty()) FatalError(kNamesUsedUpMessage);
        std::string name = letters_;
        // The next name: the last letter counts up, Z carries into the letter before it,
        // and after ZZ the names have three letters. After ZZZ nothing is left.
        std::size_t i = letters_.size();
        while (i > 0 && letters_[i - 1] == 'Z') letters_[--i] = 'A';
        if (i > 0) {
            ++letters_[i - 1];
        } else if (letters_.size() < 3) {
            letters_.assign(letters_.size() + 1, 'A');
        } else {
            letters_.clear();
        }
        std::string key = KeyOfWords(PlainWords(name));
        if (kept.KeepsVariable(key) || kept.KeepsLabel(key)) continue;
        return name;
    }
}

void CrushedWords::Grow(std::size_t more) {
    const std::size_t capacity = std::max({capacity_ * 2, size_ + more, std::size_t{4096}});
    auto data = std::make_unique_for_overwrite<std::uint16_t[]>(capacity);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_ * sizeof(std::uint16_t));
    data_ = std::move(data);
    capacity_ = capacity;
}

CrushPass::CrushPass(const CrushOptions& options, const KeptNames& kept, Substitutions& substitutions)
    : options_(options),
      kept_(kept),
      substitutions_(&substitutions),
      open_(nullptr),
      // Past the longest name, room for the words a key is read in.
      collected_(std::make_unique<std::uint16_t[]>(kLongestName + kKeyWords)) {}

CrushPass::CrushPass(const CrushOptions& options, const KeptNames& kept, OpenNames& open)
    : options_(options),
      kept_(kept),
      substitutions_(nullptr),
      open_(&open),
      collected_(std::make_unique<std::uint16_t[]>(kLongestName + kKeyWords)) {}

PassState CrushPass::State() const {
    PassState state;
    state.inComment = inComment_;
    state.inVariable = inVariable_;
    state.inLabel = inLabel_;
    state.skipArgument = skipArgument_;
    state.caseList = caseList_;
    state.caseEndPending = caseEndPending_;
    state.nameOpen = nameOpen_;
    state.nameTooLong = nameTooLong_;
    state.caseArgument = caseArgument_;
    state.collected.assign(collected_.get(), collected_.get() + collectedSize_);
    return state;
}

void CrushPass::Restart() {
    Resume(PassState{});
    index_.Clear();
}

void CrushPass::Resume(const PassState& state) {
    inComment_ = state.inComment;
    inVariable_ = state.inVariable;
    inLabel_ = state.inLabel;
    skipArgument_ = state.skipArgument;
    caseList_ = state.caseList;
    caseEndPending_ = state.caseEndPending;
    nameOpen_ = state.nameOpen;
    nameTooLong_ = state.nameTooLong;
    caseArgument_ = state.caseArgument;
    collectedSize_ = std::min(state.collected.size(), kLongestName);
    std::copy_n(state.collected.begin(), collectedSize_, collected_.get());
}

void CrushPass::Feed(std::uint16_t word, CrushedWords& out) {
    // A comment is dropped whole, from its command to the tilde that ends it, as the
    // word processor skips it: nothing inside it is written or changes the state, so a
    // comment in the middle of a name leaves the name as one.
    if (inComment_) {
        if (word == kTildeWord) inComment_ = false;
        return;
    }
    if (word == kCommentWord) {
        inComment_ = true;
        return;
    }
    if (IsLayoutWord(word)) return;

    // The next significant word after the tilde of a case list's label: a second tilde
    // ends the list, and is then written as a plain tilde.
    if (caseEndPending_) {
        caseEndPending_ = false;
        if (word == kTildeWord) caseList_ = false;
    }

    const MacroWord w(word);
    switch (w.Kind()) {
        case WordKind::KeyList80:
        case WordKind::KeyList81:
        case WordKind::KeyList82:
        case WordKind::NumericParam:
        case WordKind::CharParam:
            // Keys and parameterised elements are written at once, also in the middle
            // of a name, whose characters are still collected as one name.
            out.Put(word);
            return;
        case WordKind::Command:
            BreakName(out);
            out.Put(word);
            Command(w.Value());
            return;
        case WordKind::PlainChar:
            if (word == kNoKeystrokeWord) {
                // The body's closing zero word stays after a name left open.
                BreakName(out);
                out.Put(word);
            } else if (word == kTildeWord) {
                Tilde(out);
            } else {
                Character(word, out);
            }
            return;
        case WordKind::ExtendedChar:
            Character(word, out);
            return;
    }
}

void CrushPass::Feed(std::span<const std::uint16_t> words, CrushedWords& out) {
    const std::uint16_t* at = words.data();
    const std::uint16_t* const end = at + words.size();
    // The output is seldom longer than the input: room for it once, not word by word.
    out.Reserve(words.size());
    while (at < end) {
        if (inComment_) {
            const std::uint16_t* tilde = FindTilde(at, end);
            if (tilde == end) return;
            inComment_ = false;
            at = tilde + 1;
            continue;
        }
        // A stretch of words taken alike, then the word that ended it, which may change
        // the state, word by word.
        if (!caseEndPending_) {
            if (!CollectingCrushedName()) {
                at = CopyRun(at, end, out);
            } else if (collectedSize_ == 0) {
                // A name that lies whole in the block, up to its tilde, is taken from
                // there (when its key's words can be read there); else its first
                // stretch is collected and the rest follows.
                const std::uint16_t* const from = at;
                at = NameStretch(at, static_cast<std::size_t>(end - at) > kLongestName ? at + kLongestName : end);
                if (at != from) {
                    nameOpen_ = true;
                    if (at < end && *at == kTildeWord && end - from >= static_cast<std::ptrdiff_t>(kKeyWords)) {
                        EndArgument(from, static_cast<std::size_t>(at - from), out);
                        ++at;
                        continue;
                    }
                    Collect(from, static_cast<std::size_t>(at - from));
                }
                at = CollectRun(at, end);
            } else {
                at = CollectRun(at, end);
            }
        }
        if (at < end) Feed(*at++, out);
    }
}

void CrushPass::Finish(CrushedWords& out) { WriteCollected(out); }

void CrushPass::AppendTo(std::vector<std::uint16_t>& out) {
    const auto words = scratch_.Words();
    out.insert(out.end(), words.begin(), words.end());
    scratch_.Clear();
}

void CrushPass::Feed(std::uint16_t word, std::vector<std::uint16_t>& out) {
    Feed(word, scratch_);
    AppendTo(out);
}

void CrushPass::Feed(std::span<const std::uint16_t> words, std::vector<std::uint16_t>& out) {
    Feed(words, scratch_);
    AppendTo(out);
}

void CrushPass::Finish(std::vector<std::uint16_t>& out) {
    Finish(scratch_);
    AppendTo(out);
}

const std::uint16_t* CrushPass::CopyRun(const std::uint16_t* at, const std::uint16_t* end, CrushedWords& out) {
    // Each stretch between layout words goes out in one copy.
    const bool inName = inVariable_ || inLabel_;
    bool character = false;
    while (at < end) {
        const std::uint16_t* const from = at;
        at = CopyStretch(at, end);
        out.Put(from, static_cast<std::size_t>(at - from));
        // The characters of a name that is written as it comes.
        if (inName && !character) character = HoldsCharacter(from, at);
        if (at == end || !IsLayoutWord(*at)) break;
        ++at;
    }
    if (character) nameOpen_ = true;
    return at;
}

void CrushPass::Collect(const std::uint16_t* from, std::size_t count) {
    std::memcpy(collected_.get() + collectedSize_, from, count * sizeof(std::uint16_t));
    collectedSize_ += count;
}

const std::uint16_t* CrushPass::CollectRun(const std::uint16_t* at, const std::uint16_t* end) {
    // The characters of a name, as far as the name may hold them, a stretch between
    // layout words at a time; layout goes.
    bool collected = false;
    while (at < end && collectedSize_ < kLongestName) {
        const std::size_t room = kLongestName - collectedSize_;
        const std::uint16_t* const stop = static_cast<std::size_t>(end - at) > room ? at + room : end;
        const std::uint16_t* const from = at;
        at = NameStretch(at, stop);
        if (at != from) {
            Collect(from, static_cast<std::size_t>(at - from));
            collected = true;
        }
        if (at == stop || !IsLayoutWord(*at)) break;
        ++at;
    }
    if (collected) nameOpen_ = true;
    return at;
}

void CrushPass::Command(std::uint8_t value) {
    switch (RoleOfCommand(value)) {
        case ArgumentRole::Variable:
            inVariable_ = true;
            break;
        case ArgumentRole::Label:
            inLabel_ = true;
            break;
        case ArgumentRole::CaseList:
            caseList_ = true;
            caseArgument_ = 1;
            break;
        case ArgumentRole::ShellVariable:
            skipArgument_ = true;
            break;
        default:
            break;
    }
}

bool CrushPass::CollectingCrushedName() const {
    if (nameTooLong_) return false;
    if (inVariable_) return options_.crushVariables;
    if (inLabel_) return options_.crushLabels;
    return false;
}

void CrushPass::Character(std::uint16_t word, CrushedWords& out) {
    if (inVariable_ || inLabel_) nameOpen_ = true;
    // A name that is not crushed is written as it comes, in its own order.
    if (CollectingCrushedName()) {
        if (collectedSize_ < kLongestName) {
            collected_[collectedSize_++] = word;
            return;
        }
        // Too long to be a name: what was held goes out as it was, and the rest follows.
        WriteCollected(out);
        nameTooLong_ = true;
        out.Put(word);
    } else {
        out.Put(word);
    }
}

void CrushPass::Tilde(CrushedWords& out) {
    EndArgument(collected_.get(), collectedSize_, out);
    collectedSize_ = 0;
}

void CrushPass::EndArgument(const std::uint16_t* name, std::size_t size, CrushedWords& out) {
    bool replaced = false;   // the name went out as its substitute (or cut, when kept)
    if (inVariable_) {
        replaced = size > 0;
        if (replaced) WriteName(name, size, kVariableNameLength, true, out);
        inVariable_ = false;
    } else if (skipArgument_) {
        skipArgument_ = false;
    } else if (inLabel_ && !caseList_) {
        replaced = size > 0;
        if (replaced) WriteName(name, size, kLabelNameLength, false, out);
        inLabel_ = false;
    } else if (caseList_) {
        // A case list: the expression, then pairs of a value and a label.
        if (caseArgument_ == 1) {
            inLabel_ = false;
        } else if (caseArgument_ % 2 == 1) {
            replaced = size > 0;
            if (replaced) WriteName(name, size, kLabelNameLength, false, out);
            caseEndPending_ = true;
            inLabel_ = false;
        } else {
            inLabel_ = true;
        }
        ++caseArgument_;
    }
    // Characters that no rule took as a name stay as they were.
    if (!replaced) out.Put(name, size);
    nameOpen_ = false;
    nameTooLong_ = false;
    out.Put(kTildeWord);
}

void CrushPass::BreakName(CrushedWords& out) {
    // A command or a zero word in the middle of a name ends it: the characters collected
    // so far are written as they were, and what follows belongs to the command.
    if (!nameOpen_) return;
    WriteCollected(out);
    nameOpen_ = false;
    nameTooLong_ = false;
    inVariable_ = false;
    inLabel_ = false;
}

void CrushPass::WriteCollected(CrushedWords& out) {
    out.Put(collected_.get(), collectedSize_);
    collectedSize_ = 0;
}

void CrushPass::WriteName(const std::uint16_t* name, std::size_t size, std::size_t length, bool isVariable,
                          CrushedWords& out) {
    const std::size_t used = std::min(length, size);
    if (isVariable && used == 1 && IsDigitWord(name[0])) {
        // The variables 0 to 9 stay.
        out.Put(name[0]);
        return;
    }
    // A name met before is found with one probe; only a new one is looked up in the
    // kept names and given a short name.
    const NameKey key = NameKey::OfReadable(name, used, isVariable);
    NameIndex::Entry& entry = index_.Find(key);
    if (!entry.used && !Settle(entry, key, isVariable, out)) return;
    if (entry.kept) {
        // Written as it is, cut to the length that counts.
        out.Put(name, used);
    } else if (open_ != nullptr) {
        open_->holes.push_back({out.Size(), entry.listed});
    } else {
        out.Put(entry.shortName, entry.shortLength);
    }
}

bool CrushPass::Settle(NameIndex::Entry& entry, const NameKey& key, bool isVariable, CrushedWords& out) {
    // The key as the trees hold it: the name as far as it counts, its plain characters
    // upper-cased (a to z and code page 437's own letters), every other word as it is.
    const std::string treeKey = key.TreeKey();
    entry.kept = isVariable ? kept_.KeepsVariable(treeKey) : kept_.KeepsLabel(treeKey);
    if (!entry.kept && open_ != nullptr) {
        // Its place in the list of names stands where the short name would.
        entry.listed = static_cast<std::uint32_t>(open_->names.size());
        open_->names.push_back({treeKey, isVariable});
    } else if (!entry.kept) {
        NameSet& set = isVariable ? substitutions_->variables : substitutions_->labels;
        const NameRecord& record =
            set.SearchOrAdd(treeKey, [this] { return substitutions_->generator.Next(kept_); });
        if (record.shortName.size() > kLongestShortName) {
            // Not a name of the generator's: written from its record, every time.
            for (char c : record.shortName) out.Put(static_cast<std::uint8_t>(c));
            return false;
        }
        entry.shortLength = 0;
        for (char c : record.shortName) entry.shortName[entry.shortLength++] = static_cast<std::uint8_t>(c);
    }
    index_.Add(entry, key);
    return true;
}

std::vector<std::uint16_t> CrushWords(const std::vector<std::uint16_t>& body, const CrushOptions& options,
                                      const KeptNames& kept, Substitutions& substitutions) {
    CrushedWords out;
    CrushPass pass(options, kept, substitutions);
    pass.Feed(std::span<const std::uint16_t>(body), out);
    pass.Finish(out);
    const auto words = out.Words();
    return std::vector<std::uint16_t>(words.begin(), words.end());
}

}  // namespace crusher

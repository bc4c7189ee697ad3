#include "crusher/crush_pass.h"

#include <algorithm>

#include "common/code_page.h"
#include "common/macro_word.h"
#include "common/tool_frame.h"

namespace crusher {

using namespace quillkit;

namespace {

bool IsDigitWord(std::uint16_t w) { return w >= '0' && w <= '9'; }

// Outside a name and a comment, a word that the pass writes as it is and that changes
// nothing: a character other than the tilde, layout and the zero word, a key or a
// parameterised word; not a command.
bool PassesThrough(std::uint16_t w) {
    const auto wordClass = static_cast<std::uint8_t>(w >> 8);
    if (wordClass == 0xFC) return false;
    if (wordClass != 0) return true;
    return w != kNoKeystrokeWord && w != kTildeWord && !IsLayoutWord(w);
}

// A word that a name collects: a character other than the tilde, layout and the zero
// word (keys and parameterised words are written at once, commands end the name).
bool IsNameCharacter(std::uint16_t w) {
    const WordKind kind = MacroWord(w).Kind();
    if (kind == WordKind::ExtendedChar) return true;
    return kind == WordKind::PlainChar && PassesThrough(w);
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

CrushPass::CrushPass(const CrushOptions& options, const KeptNames& kept, Substitutions& substitutions)
    : options_(options), kept_(kept), substitutions_(substitutions) {}

void CrushPass::Feed(std::uint16_t word, std::vector<std::uint16_t>& out) {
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
            out.push_back(word);
            return;
        case WordKind::Command:
            BreakName(out);
            out.push_back(word);
            Command(w.Value());
            return;
        case WordKind::PlainChar:
            if (word == kNoKeystrokeWord) {
                // The body's closing zero word stays after a name left open.
                BreakName(out);
                out.push_back(word);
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

void CrushPass::Feed(std::span<const std::uint16_t> words, std::vector<std::uint16_t>& out) {
    const std::uint16_t* at = words.data();
    const std::uint16_t* const end = at + words.size();
    // The output is seldom longer than the input: room for it once, not word by word.
    out.reserve(out.size() + words.size());
    while (at < end) {
        if (inComment_) {
            const std::uint16_t* tilde = std::find(at, end, kTildeWord);
            if (tilde == end) return;
            inComment_ = false;
            at = tilde + 1;
            continue;
        }
        if (!caseEndPending_) {
            const std::uint16_t* from = at;
            at = CollectingCrushedName() ? CollectRun(at, end) : CopyRun(at, end, out);
            if (at != from) continue;
        }
        Feed(*at++, out);
    }
}

const std::uint16_t* CrushPass::CopyRun(const std::uint16_t* at, const std::uint16_t* end,
                                        std::vector<std::uint16_t>& out) {
    bool character = false;
    for (; at < end; ++at) {
        const std::uint16_t w = *at;
        const auto wordClass = static_cast<std::uint8_t>(w >> 8);
        if (wordClass == 0) {
            if (IsLayoutWord(w)) continue;
            if (w == kNoKeystrokeWord || w == kTildeWord) break;
            character = true;
        } else if (wordClass == 0xFC) {
            break;
        } else if (MacroWord::KindOfClass(wordClass) == WordKind::ExtendedChar) {
            character = true;
        }
        out.push_back(w);
    }
    // The characters of a name that is written as it comes.
    if (character && (inVariable_ || inLabel_)) nameOpen_ = true;
    return at;
}

const std::uint16_t* CrushPass::CollectRun(const std::uint16_t* at, const std::uint16_t* end) {
    // The characters of a name, as far as the name may hold them; layout goes.
    const std::uint16_t* const start = at;
    for (; at < end && collected_.size() < kLongestName; ++at) {
        if (IsLayoutWord(*at)) continue;
        if (!IsNameCharacter(*at)) break;
        collected_.push_back(*at);
        nameOpen_ = true;
    }
    // A run that ends at once leaves the word to the word-by-word pass.
    return at == start ? start : at;
}

void CrushPass::Finish(std::vector<std::uint16_t>& out) { WriteCollected(out); }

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

void CrushPass::Character(std::uint16_t word, std::vector<std::uint16_t>& out) {
    if (inVariable_ || inLabel_) nameOpen_ = true;
    // A name that is not crushed is written as it comes, in its own order.
    if (CollectingCrushedName()) {
        if (collected_.size() < kLongestName) {
            collected_.push_back(word);
            return;
        }
        // Too long to be a name: what was held goes out as it was, and the rest follows.
        WriteCollected(out);
        nameTooLong_ = true;
        out.push_back(word);
    } else {
        out.push_back(word);
    }
}

void CrushPass::Tilde(std::vector<std::uint16_t>& out) {
    if (inVariable_) {
        if (!collected_.empty()) WriteVariable(out);
        inVariable_ = false;
    } else if (skipArgument_) {
        skipArgument_ = false;
    } else if (inLabel_ && !caseList_) {
        if (!collected_.empty()) WriteLabel(out);
        inLabel_ = false;
    } else if (caseList_) {
        // A case list: the expression, then pairs of a value and a label.
        if (caseArgument_ == 1) {
            inLabel_ = false;
        } else if (caseArgument_ % 2 == 1) {
            if (!collected_.empty()) WriteLabel(out);
            caseEndPending_ = true;
            inLabel_ = false;
        } else {
            inLabel_ = true;
        }
        ++caseArgument_;
    }
    // Characters that no rule took as a name stay as they were.
    WriteCollected(out);
    nameOpen_ = false;
    nameTooLong_ = false;
    out.push_back(kTildeWord);
}

void CrushPass::BreakName(std::vector<std::uint16_t>& out) {
    // A command or a zero word in the middle of a name ends it: the characters collected
    // so far are written as they were, and what follows belongs to the command.
    if (!nameOpen_) return;
    WriteCollected(out);
    nameOpen_ = false;
    nameTooLong_ = false;
    inVariable_ = false;
    inLabel_ = false;
}

void CrushPass::WriteCollected(std::vector<std::uint16_t>& out) {
    out.insert(out.end(), collected_.begin(), collected_.end());
    collected_.clear();
}

void CrushPass::WriteVariable(std::vector<std::uint16_t>& out) { WriteName(kVariableNameLength, true, out); }

void CrushPass::WriteLabel(std::vector<std::uint16_t>& out) { WriteName(kLabelNameLength, false, out); }

void CrushPass::WriteName(std::size_t length, bool isVariable, std::vector<std::uint16_t>& out) {
    const std::size_t used = std::min(length, collected_.size());
    const auto end = collected_.begin() + static_cast<std::ptrdiff_t>(used);
    // The key: the name as far as it counts, its plain characters upper-cased (a to z
    // and code page 437's own letters), every other word as it is.
    key_.clear();
    for (auto w = collected_.begin(); w != end; ++w) {
        const std::uint16_t word =
            MacroWord(*w).Kind() == WordKind::PlainChar ? UpperCp437(static_cast<std::uint8_t>(*w)) : *w;
        key_ += static_cast<char>(word & 0xFF);
        key_ += static_cast<char>(word >> 8);
    }
    bool digitVariable = isVariable && used == 1 && IsDigitWord(collected_.front());
    bool kept = isVariable ? kept_.KeepsVariable(key_) : kept_.KeepsLabel(key_);
    if (digitVariable || kept) {
        // Written as it is, cut to the length that counts.
        out.insert(out.end(), collected_.begin(), end);
    } else {
        auto& given = isVariable ? givenVariables_ : givenLabels_;
        auto found = given.find(key_);
        if (found == given.end()) {
            NameSet& set = isVariable ? substitutions_.variables : substitutions_.labels;
            const NameRecord& record =
                set.SearchOrAdd(key_, [this] { return substitutions_.generator.Next(kept_); });
            found = given.emplace(key_, record.shortName).first;
        }
        for (char c : found->second) out.push_back(static_cast<std::uint8_t>(c));
    }
    collected_.clear();
}

std::vector<std::uint16_t> CrushWords(const std::vector<std::uint16_t>& body, const CrushOptions& options,
                                      const KeptNames& kept, Substitutions& substitutions) {
    std::vector<std::uint16_t> out;
    out.reserve(body.size());
    CrushPass pass(options, kept, substitutions);
    pass.Feed(std::span<const std::uint16_t>(body), out);
    pass.Finish(out);
    return out;
}

}  // namespace crusher

#include "quillkit/archive_index.h"

#include <algorithm>
#include <cstdio>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>

#include "calls/call_lister.h"
#include "common/code_page.h"
#include "common/dos_names.h"
#include "common/macro_file.h"
#include "common/macro_word.h"
#include "common/notation.h"
#include "quillkit/batched_jobs.h"
#include "quillkit/job_pool.h"
#include "quillkit/joined_words.h"
#include "quillkit/kept_until_exit.h"
#include "quillkit/macro_source.h"
#include "xref/cross_reference.h"
#include "xref/listing.h"
#include "xref/reference_scanner.h"

namespace quillkit_cli {

using namespace quillkit;

namespace {

// What the scanner needs of each word, decoded once per word: its text in the listing
// and the name the listing records it by; and how often a body uses it, counted for
// one body at a time.
class ListingWords {
public:
    explicit ListingWords(const NameLookup& names) : names_(names) {}
    struct Entry {
        bool decoded = false;
        std::string text;
        std::optional<std::string> name;
        std::string braced;   // the name in braces, UTF-8, as the record counts it
        std::size_t count = 0;
    };
    const Entry& Of(std::uint16_t word) {
        Entry& e = At(word);
        if (!e.decoded) Decode(word, e);
        last_ = &e;
        lastWord_ = word;
        return e;
    }
    // Mostly the word just looked up.
    void Count(std::uint16_t word) {
        Entry& e = word == lastWord_ && last_ != nullptr ? *last_ : At(word);
        if (e.count++ == 0) counted_.push_back(word);
    }
    // Calls visit(entry, count) for each word counted since the last call, and clears
    // the counts.
    template <typename Visit>
    void TakeCounts(Visit&& visit) {
        for (std::uint16_t word : counted_) {
            Entry& e = At(word);
            visit(static_cast<const Entry&>(Of(word)), e.count);
            e.count = 0;
        }
        counted_.clear();
    }

private:
    Entry& At(std::uint16_t word) {
        Entry* block = blocks_[word / kBlock].get();
        if (block == nullptr) [[unlikely]]
            block = NewBlock(word / kBlock);
        return block[word % kBlock];
    }
    [[gnu::noinline]] Entry* NewBlock(std::size_t number) {
        blocks_[number] = std::make_unique<Entry[]>(kBlock);
        return blocks_[number].get();
    }
    [[gnu::noinline]] void Decode(std::uint16_t word, Entry& e) {
        e.decoded = true;
        e.text = DecodeWord(word, NotationSettings{}, names_, xref::kListingDecoding);
        e.name = xref::RecordedName(word, names_);
        if (e.name) e.braced = "{" + Cp437ToUtf8(*e.name) + "}";
    }
    const NameLookup& names_;
    // The entries of words met, in blocks of words close by: a body uses few of them.
    static constexpr std::size_t kBlock = 32;
    std::unique_ptr<Entry[]> blocks_[65536 / kBlock];
    std::vector<std::uint16_t> counted_;
    Entry* last_ = nullptr;
    std::uint16_t lastWord_ = 0;
};

std::string Recorded(std::string_view name) { return Cp437ToUtf8(xref::NameKey::Recorded(name).Name()); }

// Sorts what the scanner hands on by the command that asked for it: the last command
// met before the tilde that ends the name.
class IndexRecorder : public xref::ReferenceRecorder {
public:
    explicit IndexRecorder(ListingWords& listing) : listing_(listing) {}
    void Record(xref::Section section, std::string_view name, bool) override {
        using xref::Section;
        std::string n = Recorded(name);
        switch (section) {
            case Section::GlobalVariables:
                (AssignsVariable(lastCommand_) ? assigns : reads).push_back(std::move(n));
                break;
            case Section::ShellVariables:
                (lastCommand_ == command::kShellAssign ? shellAssigns : shellReads).push_back(std::move(n));
                break;
            case Section::SystemVariables: systemVariables.push_back(std::move(n)); break;
            case Section::Labels:
                (lastCommand_ == command::kLabel ? labelsDefined : labelsUsed).push_back(std::move(n));
                break;
            case Section::MacroFiles:
            case Section::CommandsAndKeys: break;
        }
    }
    void RecordKey(std::uint16_t word, std::string_view, bool) override {
        MacroWord w(word);
        if (w.Kind() == WordKind::Command) lastCommand_ = w.Value();
        listing_.Count(word);
        // {VAR 1} and the like read the variable of that number.
        if (w.Class() == 0xFF) numbered_[w.Value()] = true;
    }
    // The variables read by number join those read by name.
    void AddNumberedReads() {
        for (std::size_t n = 0; n < numbered_.size(); ++n)
            if (numbered_[n]) reads.push_back(std::to_string(n));
    }
    // The commands and keys by their names in braces, with their counts (words of one
    // name counted together).
    std::map<std::string, std::size_t> Commands() {
        std::vector<std::pair<std::string_view, std::size_t>> counted;
        listing_.TakeCounts(
            [&](const ListingWords::Entry& e, std::size_t count) { counted.emplace_back(e.braced, count); });
        std::sort(counted.begin(), counted.end());
        std::map<std::string, std::size_t> commands;
        for (std::size_t i = 0; i < counted.size();) {
            std::size_t count = 0, j = i;
            for (; j < counted.size() && counted[j].first == counted[i].first; ++j) count += counted[j].second;
            commands.emplace_hint(commands.end(), counted[i].first, count);
            i = j;
        }
        return commands;
    }

    // As met, each name as often as it is met (Sorted makes them lists).
    std::vector<std::string> assigns, reads, shellAssigns, shellReads, systemVariables, labelsDefined, labelsUsed;

private:
    static bool AssignsVariable(int code) {
        switch (code) {
            case command::kAssign:
            case command::kChar:
            case command::kForVariable:
            case command::kForEach:
            case command::kLook:
            case command::kText: return true;
            default: return false;
        }
    }
    int lastCommand_ = -1;
    ListingWords& listing_;
    std::array<bool, 256> numbered_{};
};

// The names sorted, each once.
std::vector<std::string> Sorted(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return std::move(names);
}

std::string Digest(const std::vector<std::uint16_t>& words) {
    // Two sums of the body's bytes, the library's string hash and FNV-1a over eight
    // bytes at a time: equal bodies, equal digests.
    const std::string_view bytes(reinterpret_cast<const char*>(words.data()), words.size() * 2);
    const std::uint64_t a = std::hash<std::string_view>{}(bytes);
    std::uint64_t b = 0xcbf29ce484222325ULL ^ bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, bytes.data() + i, 8);
        b = (b ^ chunk) * 0x100000001b3ULL;
    }
    for (; i < bytes.size(); ++i) b = (b ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3ULL;
    std::string text(32, '0');
    for (std::size_t k = 0; k < 16; ++k) {
        text[15 - k] = "0123456789abcdef"[(a >> (4 * k)) & 0xF];
        text[31 - k] = "0123456789abcdef"[(b >> (4 * k)) & 0xF];
    }
    return text;
}

bool IsLineEnd(std::uint16_t w) { return w == kLineEndWord || w == kReturnWord; }

// Whether the macro's last line is one of its own: a word other than the empty
// keystroke follows the last line end.
bool LastLineOpen(const std::vector<std::uint16_t>& words) {
    for (auto w = words.rbegin(); w != words.rend() && !IsLineEnd(*w); ++w)
        if (*w != kNoKeystrokeWord) return true;
    return false;
}

// FullName of a macro's path, the full name of its folder worked out once a thread for
// all the macros of that folder (the folder's full name and the file's own name).
std::string FullPathOf(const std::string& path) {
    thread_local std::string folder, fullFolder;
    const std::size_t cut = DirectoryPart(path).size();
    const std::string_view name = std::string_view(path).substr(cut);
    if (cut == 0 || name.empty() || name == "." || name == "..") return FullName(path);
    if (std::string_view(path).substr(0, cut) != folder) {
        folder = path.substr(0, cut);
        fullFolder = FullName(folder);
        if (fullFolder.back() != '/') fullFolder += '/';
    }
    std::string full;
    full.reserve(fullFolder.size() + name.size());
    return full.append(fullFolder).append(name);
}

std::string FolderOf(const ArchiveEntry& entry) {
    std::string folder = DirectoryPart(entry.relative);
    if (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
    return folder;
}

}  // namespace

const char* CallKindName(calls::CallKind kind) {
    switch (kind) {
        case calls::CallKind::Chain: return "chain";
        case calls::CallKind::Nest: return "nest";
        case calls::CallKind::ShellMacro: break;
    }
    return "shell";
}

const char* CallStatusName(CallStatus status) {
    switch (status) {
        case CallStatus::Archive: return "archive";
        case CallStatus::Outside: return "outside";
        case CallStatus::Missing: break;
    }
    return "missing";
}

IndexRecord IndexMacro(const std::string& path, const MacroSource& macro, const KeyNameTable& names) {
    thread_local std::unique_ptr<ListingWords> listing;
    thread_local const KeyNameTable* listingNames = nullptr;
    IndexRecord r;
    r.path = path;
    r.productType = macro.prefix.productType;
    r.productName = ProductName(macro.prefix.productType);
    r.majorVersion = macro.prefix.majorVersion;
    r.minorVersion = macro.prefix.minorVersion;
    r.description = DescriptionUtf8(macro);
    r.bodyWords = macro.words.size();
    std::size_t lineEnds = 0;   // counted as the body is scanned
    r.bodyDigest = Digest(macro.words);

    if (TableDecodes(names, macro.prefix)) {
        if (!listing || listingNames != &names) {
            listing = std::make_unique<ListingWords>(names);
            listingNames = &names;
        }
        ListingWords& known = *listing;
        IndexRecorder recorder(known);
        xref::ReferenceScanner scanner(recorder);
        xref::WordsLookAhead ahead(macro.words);
        // A typed character only adds itself to the name being collected, so a run of
        // them is added at once; layout and typed spaces add nothing.
        const std::uint16_t* words = macro.words.data();
        const std::size_t count = macro.words.size();
        for (std::size_t i = 0; i < count;) {
            const std::uint16_t w = words[i];
            if (JoinsName(w)) {
                const std::size_t end = static_cast<std::size_t>(EndOfJoining(words + i + 1, words + count) - words);
                scanner.JoinChars(words + i, end - i, count - i);
                i = end;
                continue;
            }
            ++i;
            if (IsLayoutWord(w)) {
                lineEnds += IsLineEnd(w);
                continue;
            }
            if (w == kNoKeystrokeWord || w == 0x0020) continue;
            const ListingWords::Entry& e = known.Of(w);
            ahead.SetNext(i);
            scanner.Feed(w, e.text, e.name ? &*e.name : nullptr, ahead);
        }
        recorder.AddNumberedReads();
        r.commands = recorder.Commands();
        r.assigns = Sorted(recorder.assigns);
        r.reads = Sorted(recorder.reads);
        r.shellAssigns = Sorted(recorder.shellAssigns);
        r.shellReads = Sorted(recorder.shellReads);
        r.systemVariables = Sorted(recorder.systemVariables);
        r.labelsDefined = Sorted(recorder.labelsDefined);
        r.labelsUsed = Sorted(recorder.labelsUsed);
    } else {
        r.problem = kTableMismatchMessage;
        lineEnds = static_cast<std::size_t>(std::count_if(macro.words.begin(), macro.words.end(), IsLineEnd));
    }
    r.bodyLines = lineEnds + (LastLineOpen(macro.words) ? 1 : 0);

    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(macro.words.data()),
                                              macro.words.size() * 2);
    std::array<std::vector<std::string>, 3> called = calls::ScanAllCalls(bytes);
    for (std::size_t k = 0; k < called.size(); ++k) {
        const calls::CallKind kind = calls::kCallKinds[k];
        calls::CallList list;
        for (std::string& name : called[k]) list.Add(std::move(name));
        for (std::string& name : list.TakeNames()) {
            CalledMacro& call = r.calls.emplace_back();
            call.kind = kind;
            call.name = std::move(name);
        }
    }
    return r;
}

namespace {

// Texts that stay where they are (in the files read or their records), each with a number,
// found by hash in one open table; Same and Hash say which texts are one.
template <typename Same = std::equal_to<std::string_view>, typename Hash = std::hash<std::string_view>>
class TextTable {
public:
    explicit TextTable(std::size_t expected) {
        std::size_t size = 16;
        while (size < expected + expected / 2) size *= 2;
        slots_.resize(size);
    }
    static std::size_t HashOf(std::string_view text) { return Hash{}(text); }
    // The number of the text; when the text is new it is added with `value`. The hash
    // is HashOf(text), worked out beforehand.
    std::size_t& Insert(std::string_view text, std::size_t hash, std::size_t value, bool& added) {
        if ((count_ + 1) * 3 > slots_.size() * 2) Grow();
        Slot& slot = slots_[SlotOf(text, hash)];
        added = slot.text.data() == nullptr;
        if (added) {
            slot = {text, hash, value};
            ++count_;
        }
        return slot.value;
    }
    std::optional<std::size_t> Find(std::string_view text) const {
        const Slot& slot = slots_[SlotOf(text, HashOf(text))];
        if (slot.text.data() == nullptr) return std::nullopt;
        return slot.value;
    }
    // Each text's number n becomes renumber(n).
    template <typename Renumber>
    void RenumberAll(Renumber renumber) {
        for (Slot& slot : slots_)
            if (slot.text.data() != nullptr) slot.value = renumber(slot.value);
    }

private:
    struct Slot {
        std::string_view text;   // no data: an empty slot
        std::size_t hash = 0;
        std::size_t value = 0;
    };
    // The slot that holds the text, or the empty one where it would go; texts are
    // compared only when their hashes are equal.
    std::size_t SlotOf(std::string_view text, std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.text.data() == nullptr || (slot.hash == hash && Same{}(slot.text, text))) return i;
        }
    }
    void Grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.text.data() != nullptr) slots_[SlotOf(slot.text, slot.hash)] = slot;
    }
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

// Paths told apart without regard to ASCII case, as UpperAsciiText makes them one.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
struct SamePath {
    bool operator()(std::string_view a, std::string_view b) const {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
    }
};
struct PathHash {
    std::size_t operator()(std::string_view path) const {
        std::uint64_t h = 0xcbf29ce484222325ULL;
        for (char c : path) h = (h ^ static_cast<unsigned char>(Upper(c))) * 0x100000001b3ULL;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// The archive's macros by their full paths, without regard to ASCII case.
class PathIndex {
public:
    explicit PathIndex(std::size_t size) : byPath_(size) {}
    // The path must stay where it is. Of two macros of one path, the one found is the
    // one that comes first: record a before record b when comesFirst(a, b).
    template <typename ComesFirst>
    void Add(std::string_view fullPath, std::size_t hash, std::size_t record, ComesFirst comesFirst) {
        bool added = false;
        std::size_t& found = byPath_.Insert(fullPath, hash, record, added);
        if (!added && comesFirst(record, found)) found = record;
    }
    static std::size_t HashOf(std::string_view fullPath) { return TextTable<SamePath, PathHash>::HashOf(fullPath); }
    std::optional<std::size_t> Find(const std::string& fullPath) const { return byPath_.Find(fullPath); }
    template <typename Renumber>
    void RenumberAll(Renumber renumber) {
        byPath_.RenumberAll(renumber);
    }

private:
    TextTable<SamePath, PathHash> byPath_;
};

// Resolves the calls of a macro of that full path; pathOf(k) is the path of record k.
template <typename PathOf>
void ResolveCalls(IndexRecord& r, std::string_view full, const PathIndex& paths, PathOf pathOf) {
    if (r.calls.empty()) return;
    calls::CallPlaces places;
    places.directory = DirectoryPart(std::string(full));
    places.callExtension = ExtensionOf(std::string(full));
    places.shellDirectory = places.directory;
    for (CalledMacro& call : r.calls) {
        // The name is code page 437 text; on this system the file is named in UTF-8.
        const std::string resolved = calls::ResolveCall(call.name, call.kind, places);
        const std::string asUtf8 = DirectoryPart(resolved) + Cp437ToUtf8(BaseName(resolved));
        call.name = Cp437ToUtf8(call.name);
        std::optional<std::size_t> target = paths.Find(resolved);
        if (!target) target = paths.Find(asUtf8);
        if (target) {
            call.status = CallStatus::Archive;
            call.target = *target;
            call.path = pathOf(*target);
        } else if (auto existing = FindExisting(asUtf8)) {
            call.status = CallStatus::Outside;
            call.path = *existing;
        } else {
            call.status = CallStatus::Missing;
            call.path = asUtf8;
        }
    }
}

// The labels of one macro gone to but never defined, and defined but never gone to.
LabelFaults FaultsOf(const IndexRecord& r) {
    LabelFaults faults;
    std::set_difference(r.labelsUsed.begin(), r.labelsUsed.end(), r.labelsDefined.begin(), r.labelsDefined.end(),
                        std::back_inserter(faults.undefined));
    std::set_difference(r.labelsDefined.begin(), r.labelsDefined.end(), r.labelsUsed.begin(), r.labelsUsed.end(),
                        std::back_inserter(faults.unused));
    if (!faults.undefined.empty() || !faults.unused.empty()) faults.path = r.path;
    return faults;
}

// Records of one body: each record is linked to the next with the same digest, as the
// records arrive (numbered from 0 as they arrive).
class SameBodies {
public:
    explicit SameBodies(std::size_t size) : lastOf_(size) {}
    static std::size_t HashOf(std::string_view digest) { return TextTable<>::HashOf(digest); }
    // The digest (whose HashOf is given) is looked at only while records are added.
    void Add(std::string_view digest, std::size_t hash) {
        const std::size_t record = next_.size();
        next_.push_back(kNone);
        follows_.push_back(false);
        bool added = false;
        std::size_t& last = lastOf_.Insert(digest, hash, record, added);
        if (added) return;
        next_[last] = record;
        follows_[record] = true;
        last = record;
    }
    // The groups of two or more, the n-th record to arrive numbered place(n); each
    // group, and the groups by their first records, in the order of those numbers.
    template <typename Place>
    std::vector<std::vector<std::size_t>> Groups(Place place) const {
        std::vector<std::vector<std::size_t>> groups;
        for (std::size_t i = 0; i < next_.size(); ++i) {
            if (follows_[i] || next_[i] == kNone) continue;
            std::vector<std::size_t>& group = groups.emplace_back();
            for (std::size_t k = i; k != kNone; k = next_[k]) group.push_back(place(k));
            std::sort(group.begin(), group.end());
        }
        std::sort(groups.begin(), groups.end());
        return groups;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    TextTable<> lastOf_;
    std::vector<std::size_t> next_;
    std::vector<bool> follows_;
};

// What the summary takes from the resolved calls: who calls a missing file, who is
// never called.
void SummariseCalls(ArchiveIndex& index) {
    IndexSummary& s = index.summary;
    std::vector<bool> called(index.records.size(), false);
    for (std::size_t i = 0; i < index.records.size(); ++i) {
        bool missing = false;
        for (const CalledMacro& call : index.records[i].calls) {
            if (call.status == CallStatus::Missing) missing = true;
            if (call.status == CallStatus::Archive && call.target != i) called[call.target] = true;
        }
        if (missing) s.callingMissing.push_back(i);
    }
    for (std::size_t i = 0; i < called.size(); ++i)
        if (!called[i]) s.neverCalled.push_back(i);
}

// Resolving a call costs a few look-ups: a thread is worth starting for this many.
constexpr std::size_t kCallsPerThread = 256;

}  // namespace

namespace {

constexpr auto kJsonErrors = nlohmann::ordered_json::error_handler_t::replace;

// A string as the JSON library writes it with the replace handler: UTF-8 as it is, the
// quote, the backslash and the control characters escaped. Text that is not UTF-8 (a
// file name can be anything) is left to the library, which replaces what is not.
void AppendJsonString(std::string& out, std::string_view text) {
    // Most texts are plain: ASCII with nothing to escape.
    bool plainText = true;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        plainText &= c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
    }
    if (plainText) {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    bool beyondAscii = false;
    if (!IsUtf8(text, beyondAscii)) {
        out += nlohmann::ordered_json(std::string(text)).dump(-1, ' ', false, kJsonErrors);
        return;
    }
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text, plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
        }
    }
    out.append(text, plain, text.size() - plain);
    out += '"';
}

void AppendJsonNumber(std::string& out, std::size_t n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

template <typename Item, typename Append>
void AppendJsonArray(std::string& out, const std::vector<Item>& items, Append append) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        append(items[i]);
    }
    out += ']';
}

// One JSON object written member by member, closed when it goes. An object may be
// written in two parts: the first left open, the second going on with its members.
class JsonObject {
public:
    enum Part { kWhole, kLeftOpen, kGoesOn };
    explicit JsonObject(std::string& out, Part part = kWhole) : out_(out), part_(part), first_(part != kGoesOn) {
        if (part_ != kGoesOn) out_ += '{';
    }
    ~JsonObject() {
        if (part_ != kLeftOpen) out_ += '}';
    }
    JsonObject(const JsonObject&) = delete;
    JsonObject& operator=(const JsonObject&) = delete;

    // The member's name, one of the index's own (nothing in it to escape); its value
    // is written next.
    std::string& Key(std::string_view name) {
        out_ += first_ ? "\"" : ",\"";
        first_ = false;
        out_ += name;
        out_ += "\":";
        return out_;
    }
    // A member named by what the index found (a command's name), with its count.
    JsonObject& Count(std::string_view name, std::size_t count) {
        if (!first_) out_ += ',';
        first_ = false;
        AppendJsonString(out_, name);
        out_ += ':';
        AppendJsonNumber(out_, count);
        return *this;
    }
    JsonObject& Text(std::string_view name, std::string_view value) {
        AppendJsonString(Key(name), value);
        return *this;
    }
    JsonObject& Number(std::string_view name, std::size_t value) {
        AppendJsonNumber(Key(name), value);
        return *this;
    }
    JsonObject& Texts(std::string_view name, const std::vector<std::string>& values) {
        return Array(name, values, [&](const std::string& value) { AppendJsonString(out_, value); });
    }
    template <typename Item, typename Append>
    JsonObject& Array(std::string_view name, const std::vector<Item>& items, Append append) {
        AppendJsonArray(Key(name), items, append);
        return *this;
    }

private:
    std::string& out_;
    Part part_;
    bool first_;
};

// The members of a record before its calls, as RecordJson makes them: the object is
// left open for AppendRecordRest.
void AppendRecordHead(RecordJsonHead& head, const IndexRecord& r) {
    std::string& out = head.text;
    out.reserve(512 + 2 * (r.path.size() + r.description.size()));
    JsonObject record(out, JsonObject::kLeftOpen);
    record.Text("kind", "macro").Text("path", r.path);
    head.pathEnd = out.size();
    record.Text("folder", r.folder)
        .Number("product", r.productType)
        .Text("productName", r.productName)
        .Number("majorVersion", r.majorVersion)
        .Number("minorVersion", r.minorVersion)
        .Text("description", r.description)
        .Number("bodyWords", r.bodyWords)
        .Number("bodyLines", r.bodyLines)
        .Texts("assigns", r.assigns)
        .Texts("reads", r.reads)
        .Texts("shellAssigns", r.shellAssigns)
        .Texts("shellReads", r.shellReads)
        .Texts("systemVariables", r.systemVariables)
        .Texts("labelsDefined", r.labelsDefined)
        .Texts("labelsUsed", r.labelsUsed);
    record.Key("commands");
    JsonObject commands(out);
    for (const auto& [name, count] : r.commands) commands.Count(name, count);
}

// The rest of a record after AppendRecordHead: its resolved calls and its digest, and
// the object closed.
void AppendRecordRest(std::string& out, const IndexRecord& r) {
    JsonObject record(out, JsonObject::kGoesOn);
    record
        .Array("calls", r.calls,
               [&](const CalledMacro& c) {
                   JsonObject(out)
                       .Text("kind", CallKindName(c.kind))
                       .Text("name", c.name)
                       .Text("path", c.path)
                       .Text("status", CallStatusName(c.status));
               })
        .Text("bodyDigest", r.bodyDigest);
    if (!r.problem.empty()) record.Text("problem", r.problem);
}

// The summary as one line of JSON, member for member as SummaryJson makes it.
void AppendSummaryJson(std::string& out, const ArchiveIndex& index) {
    const IndexSummary& s = index.summary;
    // A record's path as its JSON text already has it, when it was made.
    const bool made = index.jsonHeads.size() == index.records.size();
    auto path = [&](std::size_t i) {
        if (made) {
            const RecordJsonHead& head = index.jsonHeads[i];
            out.append(head.text, kJsonPathBegin, head.pathEnd - kJsonPathBegin);
        } else {
            AppendJsonString(out, index.records[i].path);
        }
    };
    auto paths = [&](const std::vector<std::size_t>& records) { AppendJsonArray(out, records, path); };
    auto missingCalls = [&](std::size_t i) {
        JsonObject calling(out);
        calling.Text("path", index.records[i].path);
        std::vector<const CalledMacro*> missing;
        for (const CalledMacro& c : index.records[i].calls)
            if (c.status == CallStatus::Missing) missing.push_back(&c);
        calling.Array("missing", missing, [&](const CalledMacro* c) {
            JsonObject(out).Text("kind", CallKindName(c->kind)).Text("name", c->name).Text("path", c->path);
        });
    };
    JsonObject summary(out);
    summary.Text("kind", "summary").Number("macros", s.macros).Array("callingMissing", s.callingMissing, missingCalls);
    summary.Key("neverCalled");
    paths(s.neverCalled);
    summary
        .Array("labels", s.labels,
               [&](const LabelFaults& f) {
                   JsonObject(out).Text("path", f.path).Texts("undefined", f.undefined).Texts("unused", f.unused);
               })
        .Array("identical", s.identical, paths)
        .Array("problems", s.problems,
               [&](const ArchiveProblem& p) { JsonObject(out).Text("path", p.path).Text("reason", p.reason); });
}

}  // namespace

namespace {

// What a reading thread makes of one file of the archive.
struct ReadFile {
    bool made = false;   // a record was made
    std::string full;    // the macro's full path
    // Worked out on the reading thread for the thread that adds the records, which
    // then need not look at them: the record's digest (it stays where it is while
    // records are added) and its hash, the full path's hash, the number of calls.
    std::string_view digest;
    std::size_t pathHash = 0, digestHash = 0, calls = 0;
    // A record made before its place was known, with its JSON text (when asked for);
    // else both were made in their places.
    struct Early {
        IndexRecord record;
        RecordJsonHead jsonHead;
    };
    std::unique_ptr<Early> early;
    // What few files have: label faults, or why the file could not be read.
    struct Rare {
        LabelFaults faults;
        std::string problem;
        std::string problemPath;
    };
    std::unique_ptr<Rare> rare;
    bool Placed() const { return made && !early; }
    bool Unreadable() const { return rare && !rare->problem.empty(); }
    bool Faulty() const { return rare && !rare->faults.path.empty(); }
};

// How the files of a list are indexed.
struct ListIndexing {
    const KeyNameTable& names;
    unsigned jobs;
    std::ostream* errors;
    // Given, the records are written there as JSON Lines, their text but the calls
    // made as each macro is read.
    std::ostream* jsonLines;
};

// Every record is kept to the end, so the threads read on while the records of a file
// held up wait for it: as many as this.
constexpr std::size_t kFilesHeldUp = 131072;

// Moving records to their places costs little: a thread is worth starting for this many.
constexpr std::size_t kPlacedPerThread = 1024;

// Where the records are made: once the places of the files of a list are known, a slot
// for each file, at the file's place in the order of the list (the slots of files that
// give no record are taken out at the end).
class RecordPlaces {
public:
    explicit RecordPlaces(ArchiveIndex& index, bool jsonLines) : index_(index), jsonLines_(jsonLines) {}
    // On any one thread, once: makes the slots and lets the readers use them.
    void Know(std::size_t files, const std::vector<std::size_t>& places) {
        index_.records.resize(files);
        if (jsonLines_) index_.jsonHeads.resize(files);
        places_.store(&places, std::memory_order_release);
    }
    // The places, once known (else nullptr).
    const std::vector<std::size_t>* Known() const { return places_.load(std::memory_order_acquire); }
    static std::size_t Of(const std::vector<std::size_t>& places, std::size_t number) {
        return places.empty() ? number : places[number];
    }

private:
    ArchiveIndex& index_;
    bool jsonLines_;
    std::atomic<const std::vector<std::size_t>*> places_{nullptr};
};

// Indexes every file of the list (a GrowingList or a FixedList of entries) as it is
// handed, on the threads. Once the places of the files are known (from the start for
// a fixed list; when the walk has ended for a walk's list) each record is made in its
// place; those made before are moved there at the end. Meanwhile this thread adds the
// records to the path index and the groups of equal bodies, numbered as they come. At
// the end the calls are resolved.
template <typename List>
void IndexListed(const List& list, RecordPlaces& slots, ArchiveIndex& index, const std::function<const Archive&()>& ended,
                 const ListIndexing& how) {
    IndexSummary& summary = index.summary;
    // The files as read, in the list's order of handing, kept to the end of the process:
    // the full paths stay there, and freeing thousands of them is only time lost.
    auto& batches = MadeUntilExit<std::vector<std::vector<ReadFile>>>();
    std::vector<ReadFile*> made;          // the records as made, numbered from 0
    std::vector<std::size_t> listed;      // the number in the list of each record made
    std::vector<std::size_t> unreadable;  // numbers in the list
    std::vector<std::size_t> faulty;      // records with label faults
    std::vector<std::size_t> samePath;    // records whose full path another one has too
    PathIndex paths(1024);
    SameBodies bodies(1024);
    std::size_t callCount = 0;
    RunListedBatches<ArchiveEntry, ReadFile>(
        list, how.jobs,
        [&](const ArchiveEntry& entry, std::size_t number) {
            // Read on the pool's threads, each opening and closing its own files.
            thread_local const bool ownFileTable = UseOwnFileTable();
            (void)ownFileTable;
            ReadFile file;
            MacroSource macro;
            std::string problem;
            if (ReadArchiveMacro(entry, macro, problem) != ReadOutcome::Macro) {
                if (!problem.empty()) file.rare.reset(new ReadFile::Rare{{}, std::move(problem), entry.path});
                return file;
            }
            const std::vector<std::size_t>* places = slots.Known();
            const std::size_t place = places ? RecordPlaces::Of(*places, number) : 0;
            if (!places) file.early = std::make_unique<ReadFile::Early>();
            IndexRecord& record = places ? index.records[place] : file.early->record;
            record = IndexMacro(entry.path, macro, how.names);
            record.folder = FolderOf(entry);
            file.full = FullPathOf(entry.path);
            file.pathHash = PathIndex::HashOf(file.full);
            file.digest = record.bodyDigest;
            file.digestHash = SameBodies::HashOf(file.digest);
            file.calls = record.calls.size();
            if (LabelFaults faults = FaultsOf(record); !faults.path.empty())
                file.rare.reset(new ReadFile::Rare{std::move(faults), {}, {}});
            if (how.jsonLines) AppendRecordHead(places ? index.jsonHeads[place] : file.early->jsonHead, record);
            file.made = true;
            return file;
        },
        [&](std::size_t first, std::vector<ReadFile>& files) {
            std::vector<ReadFile>& batch = batches.emplace_back(std::move(files));
            for (std::size_t k = 0; k < batch.size(); ++k) {
                ReadFile& file = batch[k];
                if (file.Unreadable()) unreadable.push_back(first + k);
                if (!file.made) continue;
                const std::size_t n = made.size();
                made.push_back(&file);
                listed.push_back(first + k);
                // Which of two records of one path comes first is known only at the end.
                paths.Add(file.full, file.pathHash, n, [&](std::size_t a, std::size_t b) {
                    samePath.insert(samePath.end(), {a, b});
                    return false;
                });
                bodies.Add(file.digest, file.digestHash);
                callCount += file.calls;
                if (file.Faulty()) faulty.push_back(n);
            }
        },
        kFilesHeldUp / kListedBatch);
    // The places are known once the list has ended.
    const Archive& walked = ended();
    const std::vector<std::size_t>& places = *slots.Known();
    auto place = [&](std::size_t number) { return RecordPlaces::Of(places, number); };

    // The place of each record among the records: rank[n] for record n as made.
    const std::size_t count = made.size();
    constexpr std::size_t kNoRecord = static_cast<std::size_t>(-1);
    std::vector<std::size_t> byPlace(list.Known(), kNoRecord);
    for (std::size_t n = 0; n < count; ++n) byPlace[place(listed[n])] = n;
    std::vector<std::size_t> rank(count);
    {
        std::size_t k = 0;
        for (std::size_t n : byPlace)
            if (n != kNoRecord) rank[n] = k++;
    }

    // The problems: the walk's, then the files that could not be read, in the order of the list.
    summary.problems = walked.problems;
    std::sort(unreadable.begin(), unreadable.end(), [&](std::size_t a, std::size_t b) { return place(a) < place(b); });
    for (std::size_t number : unreadable) {
        ReadFile& file = batches[number / kListedBatch][number % kListedBatch];
        summary.problems.push_back({std::move(file.rare->problemPath), std::move(file.rare->problem)});
    }
    if (how.errors) {
        const std::size_t walkProblems = walked.problems.size();
        for (std::size_t i = 0; i < summary.problems.size(); ++i) {
            const ArchiveProblem& p = summary.problems[i];
            *how.errors << "quillkit: " << (i < walkProblems ? p.path + ": " : "") << p.reason << '\n';
        }
    }

    // Where there are slots of files that gave no record, the records made before
    // their places were known go there first, and then those slots are taken out;
    // else each goes there as it is resolved.
    std::vector<std::size_t> byRank(count);
    for (std::size_t n = 0; n < count; ++n) byRank[rank[n]] = n;
    auto moveToPlace = [&](std::size_t n) {
        ReadFile& file = *made[n];
        if (file.Placed()) return;
        const std::size_t at = place(listed[n]);
        index.records[at] = std::move(file.early->record);
        if (how.jsonLines) index.jsonHeads[at] = std::move(file.early->jsonHead);
    };
    const bool holes = count < byPlace.size();
    if (holes) {
        const unsigned movers = static_cast<unsigned>(std::min<std::size_t>(how.jobs, 1 + count / kPlacedPerThread));
        RunJobs<bool>(
            movers, movers,
            [&](std::size_t part) {
                for (std::size_t n = part * count / movers; n < (part + 1) * count / movers; ++n) moveToPlace(n);
                return true;
            },
            [](std::size_t, bool&) {});
        for (std::size_t at = 0; at < byPlace.size(); ++at) {
            const std::size_t n = byPlace[at];
            if (n == kNoRecord || rank[n] == at) continue;
            index.records[rank[n]] = std::move(index.records[at]);
            if (how.jsonLines) index.jsonHeads[rank[n]] = std::move(index.jsonHeads[at]);
        }
        index.records.resize(count);
        if (how.jsonLines) index.jsonHeads.resize(count);
    }
    std::sort(faulty.begin(), faulty.end(), [&](std::size_t a, std::size_t b) { return rank[a] < rank[b]; });
    for (std::size_t n : faulty) summary.labels.push_back(std::move(made[n]->rare->faults));
    // Of the records of one path, the first in the order of the list is the one found.
    for (std::size_t n : samePath)
        paths.Add(made[n]->full, made[n]->pathHash, n, [&](std::size_t a, std::size_t b) { return rank[a] < rank[b]; });
    paths.RenumberAll([&](std::size_t n) { return rank[n]; });

    // The calls are resolved in runs of records on the threads, each thread reading a
    // folder once for all the names it looks up there in other case (most of them
    // missing); a record's callee is named by its entry, which does not move. With JSON
    // Lines, each run is written here as soon as it and those before it are resolved.
    auto pathOf = [&](std::size_t k) -> const std::string& { return list.At(listed[byRank[k]]).path; };
    const std::size_t runs =
        how.jsonLines ? std::max<std::size_t>(1, std::min<std::size_t>(count / 64, std::size_t{how.jobs} * 8))
                      : std::min<std::size_t>(how.jobs, 1 + callCount / kCallsPerThread);
    auto resolve = [&](std::size_t run) {
        FolderListingScope listings;
        std::string lines;
        for (std::size_t k = run * count / runs; k < (run + 1) * count / runs; ++k) {
            const std::size_t n = byRank[k];
            if (!holes) moveToPlace(n);
            IndexRecord& record = index.records[k];
            ResolveCalls(record, made[n]->full, paths, pathOf);
            if (!how.jsonLines) continue;
            lines += index.jsonHeads[k].text;
            AppendRecordRest(lines, record);
            lines += '\n';
        }
        return lines;
    };
    if (runs > 1 || how.jsonLines) {
        RunJobs<std::string>(runs, how.jobs, resolve, [&](std::size_t, std::string& lines) {
            if (how.jsonLines) how.jsonLines->write(lines.data(), static_cast<std::streamsize>(lines.size()));
        });
    } else if (count > 0) {
        resolve(0);
    }
    summary.macros = count;
    SummariseCalls(index);
    summary.identical = bodies.Groups([&](std::size_t n) { return rank[n]; });
}

}  // namespace

ArchiveIndex BuildArchiveIndex(const Archive& archive, const KeyNameTable& names, unsigned jobs,
                               std::ostream* errors) {
    ArchiveIndex index;
    RecordPlaces slots(index, false);
    static const std::vector<std::size_t> inPlace;
    slots.Know(archive.entries.size(), inPlace);
    IndexListed(FixedList<ArchiveEntry>(archive.entries), slots, index, [&]() -> const Archive& { return archive; },
                {names, jobs, errors, nullptr});
    return index;
}

ArchiveIndex IndexArchive(const std::vector<std::string>& sources, const ArchiveOptions& options,
                          const KeyNameTable& names, unsigned jobs, std::ostream* errors, std::ostream* jsonLines) {
    ArchiveIndex index;
    RecordPlaces slots(index, jsonLines != nullptr);
    // The walk's thread makes the records' slots once it knows their places.
    MacroFileWalk walk(sources, options,
                       [&](std::size_t files, const std::vector<std::size_t>& places) { slots.Know(files, places); });
    IndexListed(walk.Found(), slots, index,
                [&]() -> const Archive& {
                    walk.Join();
                    return walk.Walked();
                },
                {names, jobs, errors, jsonLines});
    return index;
}

nlohmann::ordered_json RecordJson(const IndexRecord& r) {
    nlohmann::ordered_json calls = nlohmann::ordered_json::array();
    for (const CalledMacro& c : r.calls)
        calls.push_back({{"kind", CallKindName(c.kind)}, {"name", c.name}, {"path", c.path},
                         {"status", CallStatusName(c.status)}});
    nlohmann::ordered_json j = {
        {"kind", "macro"},
        {"path", r.path},
        {"folder", r.folder},
        {"product", r.productType},
        {"productName", r.productName},
        {"majorVersion", r.majorVersion},
        {"minorVersion", r.minorVersion},
        {"description", r.description},
        {"bodyWords", r.bodyWords},
        {"bodyLines", r.bodyLines},
        {"assigns", r.assigns},
        {"reads", r.reads},
        {"shellAssigns", r.shellAssigns},
        {"shellReads", r.shellReads},
        {"systemVariables", r.systemVariables},
        {"labelsDefined", r.labelsDefined},
        {"labelsUsed", r.labelsUsed},
        {"commands", r.commands},
        {"calls", calls},
        {"bodyDigest", r.bodyDigest},
    };
    if (!r.problem.empty()) j["problem"] = r.problem;
    return j;
}

nlohmann::ordered_json SummaryJson(const ArchiveIndex& index) {
    const IndexSummary& s = index.summary;
    auto pathsOf = [&](const std::vector<std::size_t>& records) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (std::size_t i : records) list.push_back(index.records[i].path);
        return list;
    };
    nlohmann::ordered_json missing = nlohmann::ordered_json::array();
    for (std::size_t i : s.callingMissing) {
        nlohmann::ordered_json names = nlohmann::ordered_json::array();
        for (const CalledMacro& c : index.records[i].calls)
            if (c.status == CallStatus::Missing)
                names.push_back({{"kind", CallKindName(c.kind)}, {"name", c.name}, {"path", c.path}});
        missing.push_back({{"path", index.records[i].path}, {"missing", names}});
    }
    nlohmann::ordered_json labels = nlohmann::ordered_json::array();
    for (const LabelFaults& f : s.labels)
        labels.push_back({{"path", f.path}, {"undefined", f.undefined}, {"unused", f.unused}});
    nlohmann::ordered_json identical = nlohmann::ordered_json::array();
    for (const auto& group : s.identical) identical.push_back(pathsOf(group));
    nlohmann::ordered_json problems = nlohmann::ordered_json::array();
    for (const ArchiveProblem& p : s.problems) problems.push_back({{"path", p.path}, {"reason", p.reason}});
    return nlohmann::ordered_json{{"kind", "summary"},
                                  {"macros", s.macros},
                                  {"callingMissing", missing},
                                  {"neverCalled", pathsOf(s.neverCalled)},
                                  {"labels", labels},
                                  {"identical", identical},
                                  {"problems", problems}};
}

namespace {

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ";") + item;
    return text;
}

void CsvRow(std::ostream& out, const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + CsvField(fields[i]);
    out << line << "\r\n";
}

}  // namespace

void WriteIndexJsonLines(const ArchiveIndex& index, std::ostream& out, unsigned jobs) {
    RunBatches<std::string>(
        index.records.size(), jobs,
        [&](std::size_t begin, std::size_t end) {
            std::string lines;
            RecordJsonHead head;
            for (std::size_t i = begin; i < end; ++i) {
                head.text.clear();
                AppendRecordHead(head, index.records[i]);
                lines += head.text;
                AppendRecordRest(lines, index.records[i]);
                lines += '\n';
            }
            return lines;
        },
        [&](std::size_t, std::string& lines) { out.write(lines.data(), static_cast<std::streamsize>(lines.size())); });
    WriteIndexSummaryJson(index, out);
}

void WriteIndexSummaryJson(const ArchiveIndex& index, std::ostream& out) {
    std::string summary;
    AppendSummaryJson(summary, index);
    summary += '\n';
    out.write(summary.data(), static_cast<std::streamsize>(summary.size()));
}

void WriteIndexCsv(const ArchiveIndex& index, std::ostream& out) {
    CsvRow(out, {"path", "folder", "product", "product_name", "major_version", "minor_version", "description",
                 "body_words", "body_lines", "assigns", "reads", "shell_assigns", "shell_reads", "system_variables",
                 "labels_defined", "labels_used", "commands", "calls", "body_digest", "problem"});
    for (const IndexRecord& r : index.records) {
        std::vector<std::string> commands, calls;
        for (const auto& [name, count] : r.commands) commands.push_back(name + "=" + std::to_string(count));
        for (const CalledMacro& c : r.calls)
            calls.push_back(std::string(CallKindName(c.kind)) + ":" + c.name + "=" +
                            (c.status == CallStatus::Missing ? "!" : "") + c.path);
        CsvRow(out, {r.path, r.folder, std::to_string(r.productType), r.productName, std::to_string(r.majorVersion),
                     std::to_string(r.minorVersion), r.description, std::to_string(r.bodyWords),
                     std::to_string(r.bodyLines), Joined(r.assigns), Joined(r.reads), Joined(r.shellAssigns),
                     Joined(r.shellReads), Joined(r.systemVariables), Joined(r.labelsDefined), Joined(r.labelsUsed),
                     Joined(commands), Joined(calls), r.bodyDigest, r.problem});
    }
}

void WriteSummaryCsv(const ArchiveIndex& index, std::ostream& out) {
    const IndexSummary& s = index.summary;
    CsvRow(out, {"finding", "path", "detail"});
    for (std::size_t i : s.callingMissing)
        for (const CalledMacro& c : index.records[i].calls)
            if (c.status == CallStatus::Missing)
                CsvRow(out, {"calls_missing", index.records[i].path, std::string(CallKindName(c.kind)) + ":" + c.name});
    for (std::size_t i : s.neverCalled) CsvRow(out, {"never_called", index.records[i].path, ""});
    for (const LabelFaults& f : s.labels) {
        for (const std::string& l : f.undefined) CsvRow(out, {"label_undefined", f.path, l});
        for (const std::string& l : f.unused) CsvRow(out, {"label_unused", f.path, l});
    }
    for (std::size_t g = 0; g < s.identical.size(); ++g)
        for (std::size_t i : s.identical[g]) CsvRow(out, {"identical", index.records[i].path, std::to_string(g + 1)});
    for (const ArchiveProblem& p : s.problems) CsvRow(out, {"unreadable", p.path, p.reason});
}

}  // namespace quillkit_cli

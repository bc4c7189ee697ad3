#include "common/name_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cerrno>
#include <new>
#include <stdexcept>

#include "common/code_page.h"
#include "common/macro_file.h"
#include "common/macro_word.h"
#include "common/tool_frame.h"

namespace quillkit {

namespace {

// The class names of an MRS file come first, in this order; an L0 of 4 or 5 gives the
// first three, every list beyond five one more.
constexpr std::uint8_t kMrsClassOrder[] = {0xFF, 0xFE, 0xFD, 0xFB, 0xFA, 0xF9, 0xF8};
constexpr std::uint16_t kMinMrsLists = 4;
constexpr std::uint16_t kMaxMrsLists = 9;  // three class records plus all four more
// A word's value is one byte: list entries beyond 255 can never be named by a word.
constexpr std::size_t kMaxListSlots = 256;
constexpr std::size_t kMrqRecordsPerRead = 1024;

bool IsListClass(std::uint8_t wordClass) { return IsListKind(MacroWord::KindOfClass(wordClass)); }

bool IsParamClass(std::uint8_t wordClass) { return IsParamKind(MacroWord::KindOfClass(wordClass)); }

// The upper-case form of every byte, made once: building the table by name compares
// names thousands of times, a byte at a time.
const std::array<std::uint8_t, 256>& UpperBytes() {
    static const std::array<std::uint8_t, 256> upper = [] {
        std::array<std::uint8_t, 256> bytes{};
        for (std::size_t c = 0; c < bytes.size(); ++c) bytes[c] = UpperCp437(static_cast<std::uint8_t>(c));
        return bytes;
    }();
    return upper;
}

}  // namespace

int CompareNames(std::string_view a, std::string_view b) {
    const std::array<std::uint8_t, 256>& upper = UpperBytes();
    std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        std::uint8_t x = upper[static_cast<std::uint8_t>(a[i])];
        std::uint8_t y = upper[static_cast<std::uint8_t>(b[i])];
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// ---- NameWordIndex ----

NameWordIndex::Key NameWordIndex::KeyOf(std::string_view name) {
    const std::array<std::uint8_t, 256>& upper = UpperBytes();
    std::uint8_t bytes[kKeyNameCapacity] = {};
    const std::size_t length = std::min(name.size(), kKeyNameCapacity);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = upper[static_cast<std::uint8_t>(name[i])];
    // High byte first, whatever the machine's order.
    auto number = [&bytes](std::size_t from) {
        std::uint64_t value = 0;
        std::memcpy(&value, bytes + from, sizeof value);
        if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
        return value;
    };
    Key key;
    key.high = number(0);
    key.low = number(8);
    key.length = static_cast<std::uint32_t>(name.size());
    return key;
}

void NameWordIndex::Reserve(std::size_t names) {
    entries_.reserve(names);
    names_.reserve(names);
}

void NameWordIndex::Add(std::string_view name, std::uint16_t word) {
    name = name.substr(0, kKeyNameCapacity);
    entries_.push_back(Entry{KeyOf(name), static_cast<std::uint32_t>(names_.size()), word});
    names_.emplace_back(name);
}

void NameWordIndex::Finish() {
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.key != b.key ? a.key < b.key : a.name < b.name;
    });
    // Of equal names the first one added stays.
    entries_.erase(std::unique(entries_.begin(), entries_.end(),
                               [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                   entries_.end());
}

void NameWordIndex::Clear() {
    entries_.clear();
    names_.clear();
}

std::optional<std::uint16_t> NameWordIndex::WordOf(std::string_view name) const {
    if (name.size() > kKeyNameCapacity) return std::nullopt;
    const Key key = KeyOf(name);
    auto found = std::lower_bound(entries_.begin(), entries_.end(), key,
                                  [](const Entry& entry, const Key& k) { return entry.key < k; });
    if (found == entries_.end() || found->key != key) return std::nullopt;
    return found->word;
}

void NameWordIndex::ForEachName(
    const std::function<void(const std::string& name, std::uint16_t word)>& visit) const {
    for (const Entry& entry : entries_) visit(names_[entry.name], entry.word);
}

// ---- KeyNameTable ----

KeyNameTable::KeyNameTable() { classNames_.fill(kUnknownClassName); }

KeyNameTable::KeyNameTable(KeyNameTable&&) noexcept = default;
KeyNameTable& KeyNameTable::operator=(KeyNameTable&&) noexcept = default;
KeyNameTable::~KeyNameTable() = default;

void KeyNameTable::Load(const NameFileChoice& choice, NameForm form, const WpPrefix* macroToMatch) {
    LoadHeader(choice, macroToMatch);
    ReadRecords(form != NameForm::ByName, form != NameForm::ByCode);
    Close();
}

void KeyNameTable::LoadHeader(const NameFileChoice& choice, const WpPrefix* macroToMatch) {
    Close();
    fileName_ = choice.FileName();
    isMrq_ = choice.useMrq;
    commands_ = keys80_ = keys81_ = keys82_ = NameList{};
    classNames_.fill(kUnknownClassName);
    names_.Clear();
    if (isMrq_) {
        ReadMrqHeader(macroToMatch);
    } else {
        ReadMrsHeader(macroToMatch);
    }
}

void KeyNameTable::LoadByCode() {
    if (!file_) throw std::logic_error("LoadByCode before LoadHeader");
    ReadRecords(true, false);
}

void KeyNameTable::LoadByName() {
    if (!file_) throw std::logic_error("LoadByName before LoadHeader");
    ReadRecords(false, true);
}

void KeyNameTable::ReadRecords(bool byCode, bool byName) {
    try {
        if (isMrq_) {
            ReadMrqRecords(byCode, byName);
        } else {
            ReadMrsRecords(byCode, byName);
        }
        if (byName) names_.Finish();
    } catch (const std::bad_alloc&) {
        FatalError("Insufficient Memory");
    }
}

void KeyNameTable::Close() {
    if (file_) {
        file_->Close();
        file_.reset();
    }
}

void KeyNameTable::ReadError(int reason) const { FatalError("Error reading " + fileName_, reason); }

void KeyNameTable::CheckMatch(const WpPrefix* macroToMatch) const {
    if (macroToMatch != nullptr && !MatchesMacro(*macroToMatch)) FatalError(kTableMismatchMessage);
}

bool KeyNameTable::MatchesMacro(const WpPrefix& macro) const {
    return TableMatchesMacro(productType_, majorVersion_, minorVersion_, macro);
}

void KeyNameTable::ReadMrsHeader(const WpPrefix* macroToMatch) {
    file_ = OpenForReadShared(fileName_);
    if (!file_) ReadError(errno);

    std::uint8_t prefixBytes[kWpPrefixSize];
    if (file_->Read(prefixBytes, sizeof prefixBytes) != sizeof prefixBytes) ReadError();
    WpPrefix prefix = WpPrefix::FromBytes(prefixBytes);
    if (!IsMrsFile(prefix)) FatalError(fileName_ + " is not an MRS file");
    productType_ = prefix.productType;
    majorVersion_ = prefix.majorVersion;
    minorVersion_ = prefix.minorVersion;
    CheckMatch(macroToMatch);

    file_->Seek(prefix.bodyOffset);
    std::uint8_t header[kMrsListHeaderSize];
    if (file_->Read(header, sizeof header) != sizeof header) ReadError();
    std::uint16_t lists = ReadLe16(header);
    // With fewer than four lists, or more than nine, the class names and the commands
    // after them could not be told apart with certainty: every name would risk landing
    // on another word, so such a file is refused rather than guessed at.
    if (lists < kMinMrsLists || lists > kMaxMrsLists) {
        FatalError(fileName_ + " has an unsupported list header (" + IntToStr(lists) + " lists)");
    }
    commands_.count = ReadLe16(header + 2);
    keys80_.count = ReadLe16(header + 6);
    if (lists > 4) {
        if (file_->Read(header, sizeof header) != sizeof header) ReadError();
        keys81_.count = ReadLe16(header + 2);
        keys82_.count = ReadLe16(header + 6);
    }
    classRecords_ = lists == 4 ? 3 : static_cast<std::size_t>(lists - 2);
    recordsOffset_ = file_->Position();

    // The counts are checked against the file before anything is allocated for them.
    std::uint64_t records = classRecords_ + std::uint64_t{commands_.count} + keys80_.count +
                            keys81_.count + keys82_.count;
    if (recordsOffset_ + records * kMrsRecordSize > file_->Size()) ReadError();
}

void KeyNameTable::ReadMrsRecords(bool byCode, bool byName) {
    std::size_t records = classRecords_ + std::size_t{commands_.count} + keys80_.count +
                          keys81_.count + keys82_.count;
    std::vector<std::uint8_t> bytes(records * kMrsRecordSize);
    file_->Seek(recordsOffset_);
    if (file_->Read(bytes.data(), bytes.size()) != bytes.size()) ReadError();
    if (byName) names_.Reserve(records);

    const std::uint8_t* at = bytes.data();
    auto nextName = [&at]() {
        // The bytes after a name's length are ignored; a length beyond the record is cut.
        std::size_t length = std::min<std::size_t>(at[0], kMrsRecordSize - 1);
        std::string name(reinterpret_cast<const char*>(at + 1), length);
        at += kMrsRecordSize;
        return name;
    };

    for (std::size_t i = 0; i < classRecords_; ++i) {
        std::uint8_t wordClass = kMrsClassOrder[i];
        std::string name = nextName();
        if (byName) names_.Add(name, MakeWord(wordClass, 0));
        if (byCode) classNames_[wordClass - kFirstParamClass] = std::move(name);
    }
    auto readList = [&](NameList& list, std::uint8_t wordClass) {
        if (byCode) list.slots.assign(std::min<std::size_t>(list.count, kMaxListSlots), std::nullopt);
        for (std::size_t i = 0; i < list.count; ++i) {
            std::string name = nextName();
            if (i >= kMaxListSlots) continue;  // no word reaches it
            if (byName) names_.Add(name, MakeWord(wordClass, static_cast<std::uint8_t>(i)));
            if (byCode) list.slots[i] = std::move(name);
        }
    };
    readList(commands_, kCommandClass);
    readList(keys80_, 0x80);
    readList(keys81_, 0x81);
    readList(keys82_, 0x82);
}

void KeyNameTable::ReadMrqHeader(const WpPrefix* macroToMatch) {
    file_ = OpenForRead(fileName_);
    if (!file_) ReadError(errno);

    std::uint8_t header[kMrqHeaderRecords * kMrqRecordSize];
    if (file_->Read(header, sizeof header) != sizeof header) ReadError();
    auto wordOf = [&header](std::size_t record) { return ReadLe16(header + record * kMrqRecordSize + 17); };
    std::uint16_t version = wordOf(0);
    // product × 100 + major × 10 + minor: a product above 255 has no place in a prefix.
    if (version / 100 > 255) FatalError(fileName_ + " is not an MRQ file");
    productType_ = static_cast<std::uint8_t>(version / 100);
    majorVersion_ = static_cast<std::uint8_t>((version % 100) / 10);
    minorVersion_ = static_cast<std::uint8_t>(version % 10);
    commands_.count = wordOf(1);
    keys80_.count = wordOf(2);
    keys81_.count = wordOf(3);
    keys82_.count = wordOf(4);
    CheckMatch(macroToMatch);

    recordsOffset_ = file_->Position();
    // A record cut short means the file was cut: a name would be lost without a word.
    if ((file_->Size() - recordsOffset_) % kMrqRecordSize != 0) ReadError();
}

void KeyNameTable::ReadMrqRecords(bool byCode, bool byName) {
    if (byCode) {
        for (NameList* list : {&commands_, &keys80_, &keys81_, &keys82_}) {
            list->slots.assign(std::min<std::size_t>(list->count, kMaxListSlots), std::nullopt);
        }
    }
    file_->Seek(recordsOffset_);
    std::vector<std::uint8_t> bytes(kMrqRecordsPerRead * kMrqRecordSize);
    for (;;) {
        std::size_t got = file_->Read(bytes.data(), bytes.size());
        if (got % kMrqRecordSize != 0) ReadError();
        for (std::size_t at = 0; at < got; at += kMrqRecordSize) {
            const std::uint8_t* record = bytes.data() + at;
            std::size_t length = std::min<std::size_t>(record[0], kKeyNameCapacity);
            std::string name(reinterpret_cast<const char*>(record + 1), length);
            MacroWord word(ReadLe16(record + 17));
            if (byName) names_.Add(name, word.word);
            if (!byCode) continue;
            if (IsListClass(word.Class())) {
                NameList* list = ListOf(word.Class());
                if (word.Value() < list->count) list->slots[word.Value()] = std::move(name);
            } else if (IsParamClass(word.Class())) {
                classNames_[word.Class() - kFirstParamClass] = std::move(name);
            }
        }
        if (got < bytes.size()) break;
    }
}

KeyNameTable::NameList* KeyNameTable::ListOf(std::uint8_t listClass) {
    return const_cast<NameList*>(static_cast<const KeyNameTable*>(this)->ListOf(listClass));
}

const KeyNameTable::NameList* KeyNameTable::ListOf(std::uint8_t listClass) const {
    switch (listClass) {
        case kCommandClass: return &commands_;
        case 0x80: return &keys80_;
        case 0x81: return &keys81_;
        case 0x82: return &keys82_;
        default: return nullptr;
    }
}

std::optional<std::string> KeyNameTable::ListName(std::uint16_t word) const {
    MacroWord w(word);
    const NameList* list = ListOf(w.Class());
    if (list == nullptr || w.Value() >= list->count || w.Value() >= list->slots.size()) return std::nullopt;
    return list->slots[w.Value()];
}

std::optional<std::string> KeyNameTable::NameOf(std::uint16_t word) const {
    MacroWord w(word);
    if (IsListClass(w.Class())) {
        // Value 0 of the second and third key lists is never a key.
        if ((w.Class() == 0x81 || w.Class() == 0x82) && w.Value() == 0) return std::nullopt;
        return ListName(word);
    }
    if (IsParamClass(w.Class())) {
        const std::string& name = classNames_[w.Class() - kFirstParamClass];
        if (name == kUnknownClassName) return std::nullopt;
        return name;
    }
    return std::nullopt;
}

std::optional<std::uint16_t> KeyNameTable::WordOf(std::string_view name) const { return names_.WordOf(name); }

std::uint16_t KeyNameTable::ListCount(std::uint8_t listClass) const {
    const NameList* list = ListOf(listClass);
    return list == nullptr ? 0 : list->count;
}

const std::string& KeyNameTable::ClassName(std::uint8_t wordClass) const {
    static const std::string unknown = kUnknownClassName;
    if (!IsParamClass(wordClass)) return unknown;
    return classNames_[wordClass - kFirstParamClass];
}

void KeyNameTable::ForEachName(
    const std::function<void(const std::string& name, std::uint16_t word)>& visit) const {
    names_.ForEachName(visit);
}

}  // namespace quillkit

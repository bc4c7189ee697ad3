// The keep-file reader under libFuzzer: any bytes either give the kept names or end with
// the reader's own message. Kept names are upper-cased and no longer than the length
// that counts, and a body crushed with them never gets a kept name as a short name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/tool_frame.h"
#include "crusher/crush_pass.h"
#include "crusher/keep_file.h"

namespace {

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

void CheckSet(const crusher::NameSet& set, std::size_t length) {
    set.ForEachRecord([length](const crusher::NameRecord& record) {
        auto words = crusher::WordsOfKey(record.key);
        Require(words.size() <= length);
        for (std::uint16_t w : words) Require(!(w >= 'a' && w <= 'z'));
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        crusher::KeptNames kept = crusher::ReadKeepText(text, "KEEP.TXT");
        CheckSet(kept.variables, crusher::kVariableNameLength);
        CheckSet(kept.labels, crusher::kLabelNameLength);
        Require(kept.hasVariables || kept.variables.IsEmpty());
        Require(kept.hasLabels || kept.labels.IsEmpty());

        // Forty names to crush: the short names handed out are never kept ones.
        std::vector<std::uint16_t> body;
        for (int i = 0; i < 40; ++i) {
            body.push_back(i % 2 ? 0xFC01 : 0xFC16);   // {ASSIGN} or {LABEL}
            body.push_back(static_cast<std::uint16_t>('a' + i % 26));
            body.push_back(static_cast<std::uint16_t>('0' + i / 26));
            body.push_back('~');
        }
        crusher::Substitutions subs;
        crusher::CrushWords(body, {}, kept, subs);
        for (const crusher::NameSet* set : {&subs.variables, &subs.labels})
            set->ForEachRecord([&kept](const crusher::NameRecord& record) {
                std::string key = crusher::KeyOfWords(crusher::PlainWords(record.shortName));
                Require(!kept.KeepsVariable(key) && !kept.KeepsLabel(key));
            });
    } catch (const FatalStop& stop) {
        Require(stop.message == "First line of KEEP.TXT is wrong");
    }
    return 0;
}

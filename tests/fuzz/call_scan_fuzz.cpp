// The call scan under libFuzzer: any body bytes give names that never come from past
// the data, and the same names as a second reading that walks the words of each
// alignment one by one, as a macro player would meet them.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "calls/call_scan.h"
#include "common/char_map.h"
#include "common/dos_names.h"

namespace {

using calls::CallKind;

// The names after the call word in the words that begin at `parity`, read word by word.
void WalkWords(const std::uint8_t* data, std::size_t size, std::size_t parity, std::uint16_t callWord,
               std::vector<std::string>& names) {
    std::optional<std::string> reading;
    for (std::size_t p = parity; p + 1 < size; p += 2) {
        const std::uint16_t word = static_cast<std::uint16_t>(data[p] | (data[p + 1] << 8));
        const std::uint8_t wordClass = static_cast<std::uint8_t>(word >> 8), value = static_cast<std::uint8_t>(word);
        if (reading) {
            if (word == 0x007E) {
                names.push_back(*reading);
                reading.reset();
                continue;
            }
            if (wordClass == 0) {
                *reading += static_cast<char>(value >= 'a' && value <= 'z' ? value - 32 : value);
                continue;
            }
            if (wordClass < 0x80 && !reading->empty()) {
                *reading += static_cast<char>(quillkit::WpCharMap::WpToPc(wordClass, value));
                continue;
            }
            // A key, command or variable, or an extended character first: no name.
            reading.reset();
        }
        if (word == callWord) reading.emplace();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> body(data, size);
    const auto allKinds = calls::ScanAllCalls(body);
    for (std::size_t k = 0; k < allKinds.size(); ++k) {
        const CallKind kind = calls::kCallKinds[k];
        std::vector<std::string> names = calls::ScanCalls(body, kind);
        if (names != allKinds[k]) std::abort();   // one pass over all kinds finds what each alone does
        std::vector<std::string> walked;
        WalkWords(data, size, 0, calls::CallWord(kind), walked);
        WalkWords(data, size, 1, calls::CallWord(kind), walked);
        for (const std::string& name : names) {
            if (name.size() * 2 + 4 > size) std::abort();   // call word, name and tilde fit in the data
            if (name.find('~') != std::string::npos) std::abort();
            if (std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; })) std::abort();
        }
        std::sort(names.begin(), names.end());
        std::sort(walked.begin(), walked.end());
        if (names != walked) std::abort();

        calls::CallList list;
        for (const std::string& name : names) list.Add(name);
        const std::vector<std::string> listed = list.TakeNames();
        for (std::size_t i = 1; i < listed.size(); ++i)
            if (quillkit::CompareFileNames(listed[i - 1], listed[i]) >= 0) std::abort();
    }
    return 0;
}

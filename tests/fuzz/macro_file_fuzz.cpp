// The macro file reader under libFuzzer: any bytes, met as a macro, are classified by
// their prefix, give their description and body without reading past the data, and
// are written as text. The body as read must be the words from bodyOffset to the end,
// the first one skipped when it is the lead word.
#include <cstdlib>
#include <vector>

#include "common/macro_file.h"
#include "converter/macro_to_text.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit;
    static fuzz::FuzzNames names;
    fuzz::QuietStdOut quiet;
    BinaryFile file = fuzz::FileHolding(data, size);
    try {
        ClassifiedInput kind = ClassifyInput(file, "F.WPM");
        std::size_t got = 0;
        WpPrefix prefix = ReadPrefix(file, got);
        if (IsMacroFile(prefix, got)) {
            std::vector<std::uint16_t> expected;
            for (std::uint64_t at = prefix.bodyOffset; at + 1 < size; at += 2)
                expected.push_back(static_cast<std::uint16_t>(data[at] | data[at + 1] << 8));
            if (!expected.empty() && expected.front() == kBodyLeadWord) expected.erase(expected.begin());
            if (ReadBody(file, prefix.bodyOffset) != expected) std::abort();
            std::string description = ReadDescription(file);
            if (description.size() > kDescriptionCapacity) std::abort();
        }
        if (kind.kind == InputKind::Macro) {
            fuzz::NullSink sink;
            OutputBuffer out(sink);
            NotationSettings settings;
            settings.lowAscii = size > 0 && (data[size - 1] & 1);
            file.Seek(kWpPrefixSize);
            converter::WriteMacroText(file, kind.prefix, "F.WPM", names, settings, out);
            out.Flush();
        }
    } catch (const FatalStop&) {
    }
    return 0;
}

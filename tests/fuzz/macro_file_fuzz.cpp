// The macro file reader under libFuzzer: any bytes, met as a macro, are classified by
// their prefix, give their description and body without reading past the data, and
// are written as text. The body as read must be the words from bodyOffset to the end,
// the first one skipped when it is the lead word. The converter takes exactly the
// macros every tool takes (TestMacro), and the text it writes of one reads back to a
// macro that every tool takes, whatever its description held, whenever the body's
// words all have a form that reads back.
#include <cstdlib>
#include <vector>

#include "common/macro_file.h"
#include "converter/macro_to_text.h"
#include "converter/text_to_macro.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_names.h"

namespace {

class StringSink : public quillkit::OutputSink {
public:
    void Write(const void* data, std::size_t count) override { bytes.append(static_cast<const char*>(data), count); }
    std::string bytes;
};

// Words without a name and without a numeric form are written with a warning and do
// not read back.
bool ReadsBack(const std::vector<std::uint16_t>& body, const quillkit::fuzz::FuzzNames& names) {
    for (std::uint16_t w : body) {
        std::uint8_t c = static_cast<std::uint8_t>(w >> 8), v = static_cast<std::uint8_t>(w);
        if ((c == 255 || v == 255) && !names.NameOf(w) && !(c == 0 && v == 255)) return false;
        if (c >= 1 && c != 0x80 && c != 0x81 && c != 0x82 && c < 0xF8 && v == 255) return false;
    }
    return true;
}

}  // namespace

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
            WpPrefix tested;
            if (TestMacro(file, tested) != MacroTest::Macro) std::abort();
            StringSink text;
            OutputBuffer out(text);
            NotationSettings settings;
            settings.lowAscii = size > 0 && (data[size - 1] & 1);
            file.Seek(kWpPrefixSize);
            converter::WriteMacroText(file, kind.prefix, "F.WPM", names, settings, out);
            out.Flush();
            if (!ReadsBack(ReadBody(file, kind.prefix.bodyOffset), names)) return 0;
            // What the converter wrote reads back, and the macro it gives every tool takes.
            StringSink macro;
            BinaryFile written = fuzz::FileHolding(reinterpret_cast<const std::uint8_t*>(text.bytes.data()), text.bytes.size());
            try {
                OutputBuffer back(macro);
                converter::WriteTextAsMacro(written, names, converter::MacroStamp{1, 1, 1}, settings, back);
                back.Flush();
            } catch (const FatalStop&) {
                std::abort();
            }
            BinaryFile again = fuzz::FileHolding(reinterpret_cast<const std::uint8_t*>(macro.bytes.data()), macro.bytes.size());
            if (TestMacro(again, tested) != MacroTest::Macro) std::abort();
        }
    } catch (const FatalStop&) {
    }
    return 0;
}

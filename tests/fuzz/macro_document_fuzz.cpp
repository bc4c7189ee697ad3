// Macro-to-document writing under libFuzzer: any bytes with a macro's prefix are written
// as a WordPerfect 5 document without reading past the data, and the document never
// holds more than its header, the header lines and a bounded form of each word.
#include <cstdlib>

#include "common/macro_file.h"
#include "converter/macro_to_text.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_names.h"

namespace {

class CountingSink : public quillkit::OutputSink {
public:
    void Write(const void*, std::size_t count) override { bytes += count; }
    std::size_t bytes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit;
    static fuzz::FuzzNames names;
    fuzz::QuietStdOut quiet;
    BinaryFile file = fuzz::FileHolding(data, size);
    CountingSink sink;
    try {
        ClassifiedInput kind = ClassifyInput(file, "F.WPM");
        if (kind.kind == InputKind::Macro) {
            OutputBuffer out(sink);
            converter::WriteMacroDocument(file, kind.prefix, "F.WPM", names, out);
            out.Flush();
            // A word takes at most a few dozen bytes (a bold name in braces, an extended
            // character); the header lines and the description a few hundred.
            if (sink.bytes > 2000 + 64 * size) std::abort();
        }
    } catch (const FatalStop&) {
    }
    return 0;
}

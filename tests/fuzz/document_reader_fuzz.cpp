// The document reader under libFuzzer: any bytes after a document's prefix are read as
// its text without reading past the data.
#include <sstream>

#include "converter/text_to_macro.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit;
    static fuzz::FuzzNames names;
    std::ostringstream warnings;
    SetStdOut(&warnings);
    BinaryFile file = fuzz::FileHolding(data, size);
    fuzz::NullSink sink;
    OutputBuffer out(sink);
    try {
        converter::WriteDocumentAsMacro(file, names, converter::MacroStamp{1, 1, 1}, out);
    } catch (const FatalStop&) {
    }
    SetStdOut(nullptr);
    return 0;
}

// The document reader under libFuzzer: any bytes after a document's prefix are read as
// its text without reading past the data.
#include "converter/text_to_macro.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit;
    static fuzz::FuzzNames names;
    return fuzz::ReadAsConverterInput(fuzz::FileHolding(data, size), [](BinaryFile& file, OutputBuffer& out) {
        converter::WriteDocumentAsMacro(file, names, converter::MacroStamp{1, 1, 1}, out);
    });
}

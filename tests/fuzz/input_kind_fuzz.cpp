// Any file as the converter's input under libFuzzer: the prefix decides what the file
// is (or refuses it), and the reader of that kind then reads it to the end without
// going past the data.
#include "common/macro_file.h"
#include "converter/text_to_macro.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit;
    static fuzz::FuzzNames names;
    return fuzz::ReadAsConverterInput(fuzz::FileHolding(data, size), [](BinaryFile& file, OutputBuffer& out) {
        ClassifiedInput kind = ClassifyInput(file, "IN");
        const converter::MacroStamp stamp{1, 1, 1};
        if (kind.kind == InputKind::Document) {
            converter::WriteDocumentAsMacro(file, names, stamp, out);
        } else if (kind.kind == InputKind::Text) {
            converter::WriteTextAsMacro(file, names, stamp, NotationSettings{}, out);
        } else {
            ReadDescription(file);
            MacroBodyReader body(file, kind.prefix.bodyOffset);
            while (!body.NextChunk().empty()) {
            }
        }
    });
}

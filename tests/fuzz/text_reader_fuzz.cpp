// The text reader under libFuzzer: any bytes, read as a macro's text, either give a
// macro or end with one of the reader's own messages.
#include "converter/text_to_macro.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit;
    static fuzz::FuzzNames names;
    NotationSettings settings;
    // The first byte picks the space character, so both space rules are exercised.
    if (size > 0 && (data[0] & 1)) settings.spaceChar = ' ';
    return fuzz::ReadAsConverterInput(fuzz::FileHolding(data, size), [&settings](BinaryFile& file, OutputBuffer& out) {
        converter::WriteTextAsMacro(file, names, converter::MacroStamp{1, 1, 1}, settings, out);
    });
}

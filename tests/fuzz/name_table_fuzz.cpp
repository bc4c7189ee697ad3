// The MRS and MRQ loaders under libFuzzer, by code and by name, and the name dump. The
// first byte picks the kind of file, the form and whether a macro's stamp must match;
// the rest is the name file. Every name walked by name must look up its own word.
#include <cstdlib>
#include <sstream>

#include "common/name_table.h"
#include "common/tool_frame.h"
#include "converter/name_dump.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit;
    static fuzz::FuzzDir dir;
    if (size < 1) return 0;
    const std::uint8_t switches = data[0];
    const bool mrq = switches & 1;
    const NameForm forms[] = {NameForm::ByCode, NameForm::ByName, NameForm::Both, NameForm::Both};
    const NameForm form = forms[(switches >> 1) & 3];
    std::string path = dir.Write(mrq ? "N.MRQ" : "N.MRS", data + 1, size - 1);
    WpPrefix macro;
    macro.productType = 1;
    macro.majorVersion = 1;
    macro.minorVersion = (switches >> 4) & 3;
    NameFileChoice choice = mrq ? NameFileChoice::Mrq(path) : NameFileChoice::Mrs(path);
    try {
        KeyNameTable table;
        table.Load(choice, form, (switches & 8) ? &macro : nullptr);
        if (form != NameForm::ByName) {
            for (std::uint8_t listClass : {0x80, 0x81, 0x82, 0xFC}) {
                unsigned count = table.ListCount(listClass);
                for (unsigned value = 0; value <= count + 1 && value < 256; ++value) {
                    auto word = static_cast<std::uint16_t>(listClass << 8 | value);
                    if (auto name = table.NameOf(word); name && name->size() > kKeyNameCapacity) std::abort();
                    table.ListName(word);
                }
            }
            for (unsigned c = 0xF8; c <= 0xFF; ++c) table.NameOf(static_cast<std::uint16_t>(c << 8 | 7));
        }
        if (form != NameForm::ByCode) {
            table.ForEachName([&table](const std::string& name, std::uint16_t word) {
                if (table.WordOf(name) != word) std::abort();
            });
            std::ostringstream dump;
            converter::WriteNameDump(table, dump);
        }
    } catch (const FatalStop&) {
    }
    return 0;
}

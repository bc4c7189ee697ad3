// The index's reading of one macro under libFuzzer: any bytes are a body of 16-bit
// words (the first byte, when odd, cuts one word off the end so that bodies of every
// length come), read with a name table of every command and a few keys. The record
// must count the body's words and lines, and give each list of names sorted and once.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/name_table.h"
#include "fuzz/fuzz_input.h"
#include "quillkit/archive_index.h"
#include "support/name_file_builder.h"

namespace {

const quillkit::KeyNameTable& Names() {
    static quillkit::fuzz::FuzzDir dir;
    static const quillkit::KeyNameTable table = [] {
        std::vector<std::string> commands;
        for (int code = 0; code < 0x50; ++code) commands.push_back("CMD" + std::to_string(code));
        const std::string mrs = quillkit::testing::MrsBuilder()
                                    .ClassNames({"VAR ", "ALT ", "KEY MACRO "})
                                    .Commands(commands)
                                    .Keys80({"Cancel", "Home", "Up", "Down", "Enter", "Tab"})
                                    .String();
        const std::string path =
            dir.Write("N.MRS", reinterpret_cast<const std::uint8_t*>(mrs.data()), mrs.size());
        quillkit::KeyNameTable t;
        t.Load(quillkit::NameFileChoice::Mrs(path), quillkit::NameForm::Both);
        return t;
    }();
    return table;
}

void CheckList(const std::vector<std::string>& names) {
    if (!std::is_sorted(names.begin(), names.end())) std::abort();
    if (std::adjacent_find(names.begin(), names.end()) != names.end()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit_cli;
    if (size < 1) return 0;
    MacroSource macro;
    macro.prefix.productType = 1;
    macro.prefix.fileType = 1;
    macro.prefix.majorVersion = 1;
    macro.prefix.minorVersion = 1;
    macro.description = "Fuzz";
    std::size_t words = (size - 1) / 2;
    if ((data[0] & 1) && words > 0) --words;
    for (std::size_t i = 0; i < words; ++i)
        macro.words.push_back(static_cast<std::uint16_t>(data[1 + 2 * i] | data[2 + 2 * i] << 8));

    const IndexRecord r = IndexMacro("fuzz.wpm", macro, Names());
    if (r.bodyWords != macro.words.size()) std::abort();
    const auto lineEnds = static_cast<std::size_t>(std::count_if(
        macro.words.begin(), macro.words.end(), [](std::uint16_t w) { return w == 0x000A || w == 0x000D; }));
    if (r.bodyLines != lineEnds && r.bodyLines != lineEnds + 1) std::abort();
    for (const auto* list : {&r.assigns, &r.reads, &r.shellAssigns, &r.shellReads, &r.systemVariables,
                             &r.labelsDefined, &r.labelsUsed})
        CheckList(*list);
    for (const auto& [name, count] : r.commands)
        if (count == 0 || name.size() < 2 || name.front() != '{' || name.back() != '}') std::abort();
    return 0;
}

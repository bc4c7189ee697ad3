// The benchmark's own reference for macro to text: a bare decoder that writes each body
// word as the converter's word table gives it (its text, or its numeric form where the
// word takes that wherever it stands), breaks long lines as the converter does, and
// reads nothing back. It reads the body in blocks of 1 MB and writes blocks of 1 MB
// through the suite's safe writer, as the converter does; its text equals the
// converter's but where a line needs a fix that only reading back would give (a tab
// before a line end, the first body line, the end of the body).
//
//     build/bench/bare_decoder MACRO OUTPUT MRS
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/binary_file.h"
#include "common/macro_file.h"
#include "common/name_table.h"
#include "common/safe_output.h"
#include "converter/macro_to_text.h"
#include "converter/word_texts.h"

int main(int argc, char** argv) {
    using namespace quillkit;
    if (argc != 4) {
        std::cerr << "usage: bare_decoder MACRO OUTPUT MRS\n";
        return 2;
    }
    std::optional<BinaryFile> input = OpenForRead(argv[1]);
    if (!input) return 1;
    ClassifiedInput kind = ClassifyInput(*input, argv[1]);
    if (kind.kind != InputKind::Macro) return 1;
    KeyNameTable table;
    table.Load(NameFileChoice::Mrs(argv[3]), NameForm::Both, &kind.prefix);
    NotationSettings settings;
    converter::WordTexts texts(table, settings);
    SafeOutput output;
    if (!output.Create(argv[2])) return 1;

    constexpr std::size_t kBlock = std::size_t{1} << 20;
    constexpr std::size_t kBreakAt = converter::MacroTextWriter::kBreakAt;
    auto block = std::make_unique<char[]>(kBlock + 4096);
    std::size_t held = 0;
    auto put = [&](std::string_view text) {
        std::memcpy(block.get() + held, text.data(), text.size());
        held += text.size();
    };
    put(converter::kFileLabel);
    put(converter::NameForFileLine(argv[1]));
    put("\r\n");
    put(converter::kDescriptionLabel);
    put(ReadDescription(*input));
    put("\r\n\r\n");
    std::size_t line = 0;
    MacroBodyReader body(*input, kind.prefix.bodyOffset, kBlock);
    for (;;) {
        const std::vector<std::uint16_t>& chunk = body.NextChunk();
        if (chunk.empty()) break;
        for (std::uint16_t word : chunk) {
            if (held >= kBlock) {
                output.Write(block.get(), held);
                held = 0;
            }
            // A short text moves in 16 bytes, as in the converter.
            const converter::WordTexts::Plain& plain = texts.PlainOf(word);
            if (plain.asItStands && line + plain.length <= kBreakAt) {
                std::memcpy(block.get() + held, plain.text, converter::WordTexts::kShort);
                held += plain.length;
                line += plain.length;
                continue;
            }
            const converter::WordTexts::Entry& entry = texts.Of(word);
            std::string_view text = (entry.flags & converter::WordTexts::kNumeric) ? entry.Numeric() : entry.Text();
            if (entry.flags & converter::WordTexts::kLineEnd) {
                put(text);
                line = 0;
            } else {
                if (line + text.size() > kBreakAt && line > 0) {
                    put("{(*}\r\n{*)}");
                    line = 4;
                }
                put(text);
                line += text.size();
            }
        }
    }
    output.Write(block.get(), held);
    output.Commit();
    return 0;
}

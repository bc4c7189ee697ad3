// The text writer under libFuzzer, with the exact round trip as its oracle: any body
// turned into text must read back to the same words, every one of them (and the final
// zero word the reader adds when the body has none). The text must also be the same
// when every line is read back, so the lines decided by construction are checked too,
// and reading the text back must not warn of a brace token that is no name.
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "converter/macro_to_text.h"
#include "converter/text_threads.h"
#include "converter/text_to_macro.h"
#include "support/read_back.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_names.h"

namespace {

class StringSink : public quillkit::OutputSink {
public:
    void Write(const void* data, std::size_t count) override {
        bytes.append(static_cast<const char*>(data), count);
    }
    std::string bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit;
    static fuzz::FuzzNames names;
    if (size < 1) return 0;
    NotationSettings settings;
    // The first byte picks the switches: the space character among the usual and the
    // awkward ones (a tab, a line break, a brace, the tilde, NUL, the end-of-file mark).
    const std::uint8_t kSpaceChars[] = {kDefaultSpaceChar, ' ', '#', '\t', '\n', '\r', '{', '}', '~', 0, 0x1A, '\\'};
    settings.spaceChar = kSpaceChars[(data[0] >> 2) % sizeof kSpaceChars];
    if (data[0] & 1) settings.spaceChar = ' ';
    settings.lowAscii = (data[0] & 2) != 0;
    std::vector<std::uint16_t> body;
    for (std::size_t i = 1; i + 1 < size; i += 2) body.push_back(static_cast<std::uint16_t>(data[i] | data[i + 1] << 8));
    for (std::uint16_t w : body) {
        std::uint8_t c = static_cast<std::uint8_t>(w >> 8), v = static_cast<std::uint8_t>(w);
        // Words without a name and without a numeric form cannot read back.
        if ((c == 255 || v == 255) && !names.NameOf(w) && !(c == 0 && v == 255)) return 0;
        if (c >= 1 && c != 0x80 && c != 0x81 && c != 0x82 && c < 0xF8 && v == 255) return 0;
    }
    std::ostringstream warnings;
    SetStdOut(&warnings);
    auto writeText = [&](bool readBackEveryLine) {
        StringSink text;
        OutputBuffer out(text);
        converter::MacroTextWriter writer(out, names, settings);
        if (readBackEveryLine) writer.ReadBackEveryLine();
        writer.WriteHeader("F", "D");
        for (std::uint16_t w : body) writer.Word(w);
        writer.Finish();
        return text.bytes;
    };
    StringSink text;
    text.bytes = writeText(false);
    const std::string oneThreadWarnings = warnings.str();
    if (writeText(true) != text.bytes) std::abort();
    // On threads, the body cut into pieces of a few words (at the line end after each
    // cut): the same text and the same warnings.
    converter::TextThreadSettings() = {0, std::size_t{1} + size % 7, 2};
    if (converter::WritesOnThreads(2 * body.size() + 1, settings)) {
        std::ostringstream threadWarnings;
        SetStdOut(&threadWarnings);
        StringSink threaded;
        {
            OutputBuffer out(threaded);
            converter::MacroTextWriter writer(out, names, settings);
            writer.WriteHeader("F", "D");
            converter::WriteBodyOnThreads(
                writer, body.size(),
                [&body](std::uint64_t at, std::uint16_t* into, std::size_t count) {
                    const std::size_t n = std::min<std::size_t>(count, body.size() - static_cast<std::size_t>(at));
                    std::copy_n(body.begin() + static_cast<std::ptrdiff_t>(at), n, into);
                    return n;
                },
                names, settings);
            writer.Finish();
        }
        if (threaded.bytes != text.bytes || threadWarnings.str() != oneThreadWarnings) std::abort();
    }
    // Reading back may warn of a code inside a comment (the macro holds one), never of
    // a brace token that is no name: the text the writer wrote must not earn that.
    std::ostringstream readWarnings;
    SetStdOut(&readWarnings);
    StringSink macro;
    BinaryFile file = fuzz::FileHolding(reinterpret_cast<const std::uint8_t*>(text.bytes.data()), text.bytes.size());
    try {
        OutputBuffer out(macro);
        converter::WriteTextAsMacro(file, names, converter::MacroStamp{1, 1, 1}, settings, out);
    } catch (const FatalStop&) {
        std::abort();
    }
    SetStdOut(nullptr);
    if (readWarnings.str().find("not recognized") != std::string::npos) std::abort();
    std::vector<std::uint16_t> back;
    std::size_t offset = 56 + 2;   // the description "D" and its NUL
    for (std::size_t i = offset; i + 1 < macro.bytes.size(); i += 2)
        back.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(macro.bytes[i]) |
                                                  static_cast<std::uint8_t>(macro.bytes[i + 1]) << 8));
    if (back != quillkit::testing::Terminated(body)) std::abort();
    return 0;
}

// The UTF-8 mode under libFuzzer. Any bytes, read as a code page 437 text and, put into
// UTF-8 by the text output's transcoder, read as a UTF-8 text under /u, give the same
// macro (or stop with the same message): the transcoder and the UTF-8 reader agree on
// every character, line end and line length. The bytes are also read as UTF-8 directly,
// which must give a macro or one of the reader's own messages.
#include <cstdlib>
#include <sstream>
#include <string>

#include "converter/text_to_macro.h"
#include "converter/utf8_output.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_names.h"

namespace {

class StringSink : public quillkit::OutputSink {
public:
    void Write(const void* data, std::size_t count) override { bytes.append(static_cast<const char*>(data), count); }
    std::string bytes;
};

// The macro the text gives, and the message it stopped with.
std::string Compile(const std::string& text, const quillkit::NotationSettings& settings, bool utf8) {
    using namespace quillkit;
    static fuzz::FuzzNames names;
    BinaryFile file = fuzz::FileHolding(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    StringSink macro;
    OutputBuffer out(macro);
    try {
        converter::WriteTextAsMacro(file, names, converter::MacroStamp{1, 1, 1}, settings, out, utf8);
        out.Flush();
    } catch (const FatalStop& stop) {
        out.Flush();
        return macro.bytes + "\n" + stop.message;
    }
    return macro.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit;
    std::ostringstream warnings;
    SetStdOut(&warnings);
    NotationSettings settings;
    // The first byte picks the space character, so both space rules are exercised.
    if (size > 0 && (data[0] & 1)) settings.spaceChar = ' ';
    std::string text(reinterpret_cast<const char*>(data), size);
    Compile(text, settings, true);

    StringSink utf8;
    converter::Utf8TextSink transcoder(utf8);
    // In two blocks, so a line end may be split between them.
    std::size_t half = size / 2;
    transcoder.Write(text.data(), half);
    transcoder.Write(text.data() + half, size - half);
    transcoder.Finish();
    // A byte-order mark is no part of a code page 437 text.
    if (utf8.bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
        SetStdOut(nullptr);
        return 0;
    }
    if (Compile(text, settings, false) != Compile(utf8.bytes, settings, true)) std::abort();
    SetStdOut(nullptr);
    return 0;
}

// Any bytes on a pipe as standard input: the spool holds exactly those bytes, and the
// converter then reads the spooled file as it reads any input.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "common/macro_file.h"
#include "common/standard_input.h"
#include "converter/text_to_macro.h"
#include "fuzz/fuzz_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit;
    static fuzz::FuzzNames names;
    int ends[2];
    if (::pipe(ends) != 0) std::abort();
    // Written from another thread in small pieces, so the spool meets short reads.
    std::thread writer([&] {
        for (std::size_t done = 0; done < size;) {
            std::size_t piece = std::min<std::size_t>(size - done, 1 + done % 4093);
            ssize_t n = ::write(ends[1], data + done, piece);
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
        ::close(ends[1]);
    });
    std::optional<BinaryFile> spool = SpoolToTemporary(ends[0]);
    writer.join();
    ::close(ends[0]);
    if (!spool) std::abort();
    std::string back(size + 1, '\0');
    if (spool->Read(back.data(), back.size()) != size || std::memcmp(back.data(), data, size) != 0) std::abort();
    spool->Seek(0);
    return fuzz::ReadAsConverterInput(std::move(*spool), [](BinaryFile& file, OutputBuffer& out) {
        ClassifiedInput kind = ClassifyInput(file, "-");
        const converter::MacroStamp stamp{1, 1, 1};
        if (kind.kind == InputKind::Document)
            converter::WriteDocumentAsMacro(file, names, stamp, out);
        else if (kind.kind == InputKind::Text)
            converter::WriteTextAsMacro(file, names, stamp, NotationSettings{}, out);
        else
            ReadDescription(file);
    });
}

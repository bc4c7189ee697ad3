// The cross-reference lister under libFuzzer: a macro file's bytes and a fixed name
// table in, the report discarded. The body is listed twice, streamed through the body
// reader (whose case look-ahead reads on across its chunks) and held in memory, and
// the two reports must be the same bytes. The reader's chunks are made small.
#include <cstdlib>
#include <sstream>
#include <vector>

#include "common/macro_file.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_names.h"
#include "xref/cross_reference.h"
#include "xref/listing.h"
#include "xref/pelloc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit;
    static fuzz::FuzzNames names;
    if (size < 1) return 0;
    NotationSettings settings;
    settings.spaceChar = (data[0] & 1) ? ' ' : kDefaultSpaceChar;
    settings.lowAscii = (data[0] & 2) != 0;
    // Small chunks make the case look-ahead read across many refills.
    const std::size_t kChunkBytes[] = {2, 6, 64, 2000};
    const std::size_t chunkBytes = kChunkBytes[(data[0] >> 2) % 4];
    BinaryFile file = fuzz::FileHolding(data + 1, size - 1);
    try {
        std::size_t prefixBytes = 0;
        WpPrefix prefix = ReadPrefix(file, prefixBytes);
        std::uint32_t bodyOffset = prefixBytes == kWpPrefixSize ? prefix.bodyOffset : 0;
        std::ostringstream streamed;
        {
            xref::ReportWriter report(streamed);
            if (std::optional<DescriptionPacket> packet = ReadDescriptionPacket(file))
                xref::WriteHeader(report, "F.WPM", *packet);
            xref::CrossReference references;
            MacroBodyReader body(file, bodyOffset, chunkBytes);
            xref::ListBody(body, names, settings, report, references);
            references.WriteSections(report);
            report.Flush();
        }
        std::ostringstream held;
        {
            xref::ReportWriter report(held);
            if (std::optional<DescriptionPacket> packet = ReadDescriptionPacket(file))
                xref::WriteHeader(report, "F.WPM", *packet);
            xref::CrossReference references;
            std::vector<std::uint16_t> words = ReadBody(file, bodyOffset);
            xref::ListWords(words, names, settings, report, references);
            references.WriteSections(report);
            report.Flush();
        }
        if (streamed.str() != held.str()) std::abort();
    } catch (const FatalStop&) {
        std::abort();   // nothing in a listing is fatal
    }
    return 0;
}

#include "crusher/sporrald.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <new>
#include <span>
#include <vector>

#include "common/binary_file.h"
#include "common/char_map.h"
#include "common/dos_names.h"
#include "common/macro_file.h"
#include "common/macro_word.h"
#include "common/safe_output.h"
#include "common/wp_prefix.h"
#include "crusher/crush_threads.h"
#include "crusher/keep_file.h"

namespace crusher {

using namespace quillkit;

namespace {

constexpr const char* kVersionLine = "Sporrald Version 1.1";
constexpr const char* kYears = "2026";
constexpr const char* kDefaultExtension = "WPM";
// The body is read and crushed in chunks of this size: large enough that reads and
// writes cost little beside the pass, small enough to keep the run in a few megabytes.
constexpr std::size_t kCrushChunkBytes = 1024 * 1024;

constexpr const char* kUsage[] = {
    "Usage:",
    " >Sporrald Infile Outfile [Keepfile] [-N]",
    "",
    "       Infile    a WPCorp macro. Default extension WPM",
    "       Outfile   Output macro file. Extension defaults to Infile's",
    "       Keepfile  Optional file with list of names not to crush",
    "       -N        use -NL to prevent crushing of labels,",
    "                 -NV to prevent crushing of variable names,",
    "                 or -NVL, or -NLV, to prevent both",
    "       Infile and Outfile must appear in that order, and before",
    "       either of the other parameters",
};

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string RightAligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A long name as the listing shows it, in code page 437.
std::string NameText(std::string_view key) {
    std::string text;
    for (std::uint16_t w : WordsOfKey(key)) {
        MacroWord word(w);
        if (word.Kind() == WordKind::PlainChar && word.Value() < 128) {
            text += static_cast<char>(word.Value());
        } else {
            text += static_cast<char>(WpCharMap::WpToPc(word.Class(), word.Value()));
        }
    }
    return text;
}

void ListSet(const char* title, const NameSet& set, std::string& listing) {
    if (set.IsEmpty()) return;
    listing += std::string("\n") + title + "\n\n";
    set.ForEachRecord([&listing](const NameRecord& record) {
        listing += RightAligned(NameText(record.key), 15) + RightAligned(record.shortName, 10) + "\n";
    });
}

// Words go out in one block, their bytes low byte first.
void Append(OutputBuffer& buffer, std::span<const std::uint16_t> words) {
    if constexpr (std::endian::native == std::endian::little) {
        buffer.AppendBytes(words.data(), words.size() * 2);
    } else {
        for (std::uint16_t w : words) {
            const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(w & 0xFF), static_cast<std::uint8_t>(w >> 8)};
            buffer.AppendBytes(bytes, 2);
        }
    }
    buffer.FlushIfFull();
}

// Copies the prefix, the index block and the description, everything before the body,
// as they are; the copy ends early at the end of the file.
void CopyHeader(BinaryFile& in, std::uint64_t bodyStart, OutputBuffer& buffer) {
    std::vector<std::uint8_t> block(kBodyChunkBytes);
    in.Seek(0);
    for (std::uint64_t left = bodyStart; left > 0;) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        std::size_t got = in.Read(block.data(), want);
        buffer.AppendBytes(block.data(), got);
        buffer.FlushIfFull();
        if (got < want) break;
        left -= got;
    }
}

// Crushes the body chunk by chunk, so that a body of any size is crushed whole; a big
// body on threads, piece by piece.
void CrushBody(BinaryFile& in, std::uint32_t bodyStart, const CrushOptions& options, const KeptNames& kept,
               Substitutions& substitutions, OutputBuffer& buffer) {
    const std::uint64_t size = in.Size();
    if (size > bodyStart && CrushesOnThreads(size - bodyStart)) {
        const MacroBodyWords body(in, bodyStart);
        CrushBodyOnThreads(
            body.Count(),
            [&body](std::uint64_t at, std::uint16_t* into, std::size_t count) { return body.Read(at, into, count); },
            options, kept, substitutions, [&buffer](std::span<const std::uint16_t> words) { Append(buffer, words); });
        return;
    }
    MacroBodyReader reader(in, bodyStart, kCrushChunkBytes);
    CrushPass pass(options, kept, substitutions);
    CrushedWords out;
    for (;;) {
        const std::vector<std::uint16_t>& chunk = reader.NextChunk();
        if (chunk.empty()) break;
        pass.Feed(std::span<const std::uint16_t>(chunk), out);
        Append(buffer, out.Words());
        out.Clear();
    }
    pass.Finish(out);
    Append(buffer, out.Words());
}

}  // namespace

void ApplySwitch(const std::string& text, CrushOptions& options) {
    if (text.size() == 1) FatalError("Command line error " + text + " without N");
    if (UpperAscii(text[1]) != 'N') FatalError("Command line error " + text.substr(0, 2));
    if (text.size() == 2) return;
    if (text.size() == 4) {
        options.crushVariables = false;
        options.crushLabels = false;
        return;
    }
    for (std::size_t i = 2; i < text.size(); ++i) {
        char c = UpperAscii(text[i]);
        if (c == 'V') {
            options.crushVariables = false;
        } else if (c == 'L') {
            options.crushLabels = false;
        } else {
            FatalError("Command line error " + text);
        }
    }
}

std::string SubstitutionListing(const Substitutions& substitutions) {
    if (substitutions.IsEmpty()) return std::string();
    std::string listing = "\n\nSubstitutions\n";
    ListSet("Variables", substitutions.variables, listing);
    ListSet("Labels", substitutions.labels, listing);
    return listing;
}

int Run(const Args& args) {
    ShowBanner(kVersionLine, kYears);
    if (args.size() < 2) {
        for (const char* line : kUsage) StdOut() << line << "\n";
        return 0;
    }

    const std::string inFile = AddDefaultExtension(args[0], kDefaultExtension);
    const std::string inExtension = ExtensionOf(inFile);
    const std::string outFile = inExtension.empty() ? args[1] : AddDefaultExtension(args[1], inExtension);
    if (SameFile(inFile, outFile)) FatalError("Input and output files must be different");

    // From the third parameter on, "-" begins a switch; anything else (a path beginning
    // with "/" too) names the keep file, the last such name winning.
    CrushOptions options;
    std::string keepFile;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (!args[i].empty() && args[i][0] == '-') {
            ApplySwitch(args[i], options);
        } else {
            keepFile = args[i];
        }
    }

    KeptNames kept;
    if (!keepFile.empty() && (options.crushVariables || options.crushLabels)) kept = ReadKeepFile(keepFile);

    std::optional<BinaryFile> in = OpenForRead(inFile);
    if (!in) FatalError("Unable to find or open " + inFile, errno);

    // The crushed macro is written beside its target and put in place only when the run
    // succeeds: after any failure an earlier file of that name is as it was.
    SafeOutput out;
    errno = 0;
    const bool created = CreateFile(outFile, out);
    const int reason = created ? 0 : (errno != 0 ? errno : EIO);
    StdOut() << "IOResult " << reason << "\n";
    if (!created) FatalError("Unable to create " + outFile, reason);

    WpPrefix prefix;
    switch (TestMacro(*in, prefix)) {
        case MacroTest::NotMacro: FatalError(inFile + " is not a macro");
        case MacroTest::Damaged: FatalError(DamagedMacroMessage(inFile, prefix, in->Size()));
        // Its body is cipher text: crushing it would garble it for good.
        case MacroTest::Encrypted: FatalError(PasswordProtectedMessage(inFile));
        case MacroTest::Macro: break;
    }

    // A readable macro's body begins after its index block, so the prefix, the index
    // block and the description are copied as they are and the copy reads alike.
    const std::uint32_t bodyStart = prefix.bodyOffset;
    Substitutions substitutions;
    OutputBuffer buffer(out);
    try {
        CopyHeader(*in, bodyStart, buffer);
        CrushBody(*in, bodyStart, options, kept, substitutions, buffer);
    } catch (const std::bad_alloc&) {
        FatalError("Insufficient Memory");
    }
    buffer.Flush();
    out.Commit();
    in->Close();

    StdOut() << SubstitutionListing(substitutions);
    return 0;
}

}  // namespace crusher

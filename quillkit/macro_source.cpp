#include "quillkit/macro_source.h"

#include <algorithm>
#include <cerrno>

#include "common/binary_file.h"
#include "common/code_page.h"
#include "common/dos_names.h"
#include "common/macro_file.h"
#include "common/tool_frame.h"
#include "converter/macro_to_text.h"

namespace quillkit_cli {

using namespace quillkit;

Archive CollectMacroFiles(const std::vector<std::string>& sources, bool hidden) {
    ArchiveOptions options;
    options.hidden = hidden;
    return CollectArchive(sources, options, [](const ArchiveEntry&) { return true; });
}

ReadOutcome ReadMacroSource(const std::string& path, MacroSource& macro, std::string& reason) {
    errno = 0;
    std::optional<BinaryFile> file = OpenForRead(path);
    if (!file) {
        reason = "Cannot find or open " + path + ReasonLine(errno);
        return ReadOutcome::Failed;
    }
    // The whole file in one read: a macro is small, and one read is the cheapest.
    std::vector<std::uint8_t> bytes;
    try {
        std::uint8_t prefix[kWpPrefixSize];
        const std::size_t got = file->Read(prefix, sizeof prefix);
        macro.prefix = got == sizeof prefix ? WpPrefix::FromBytes(prefix) : WpPrefix{};
        const std::uint64_t size = file->Size();
        switch (TestMacro(macro.prefix, got, size)) {
            case MacroTest::NotMacro: return ReadOutcome::NotMacro;
            case MacroTest::Encrypted: reason = PasswordProtectedMessage(path); return ReadOutcome::Failed;
            case MacroTest::Damaged: reason = DamagedMacroMessage(path, macro.prefix, size); return ReadOutcome::Failed;
            case MacroTest::Macro: break;
        }
        bytes.assign(prefix, prefix + sizeof prefix);
        for (;;) {
            const std::size_t have = bytes.size(), wanted = std::max<std::size_t>(8192, have);
            bytes.resize(have + wanted);
            const std::size_t more = file->Read(bytes.data() + have, wanted);
            bytes.resize(have + more);
            if (more < wanted) break;
        }
    } catch (const RuntimeStop& stop) {
        reason = "Error reading " + path + ReasonLine(stop.code);
        return ReadOutcome::Failed;
    }
    std::optional<DescriptionPacket> packet = DescriptionPacketIn(bytes.data(), bytes.size());
    if (!packet) {
        reason = path + ": Error reading MacroFile";
        return ReadOutcome::Failed;
    }
    macro.description = std::move(packet->text);
    macro.words = BodyWordsIn(bytes.data(), bytes.size(), macro.prefix.bodyOffset);
    return ReadOutcome::Macro;
}

ReadOutcome ReadArchiveMacro(const ArchiveEntry& entry, MacroSource& macro, std::string& reason) {
    const ReadOutcome outcome = ReadMacroSource(entry.path, macro, reason);
    if (outcome != ReadOutcome::NotMacro || !entry.named) return outcome;
    reason = entry.path + " is not a macro";
    return ReadOutcome::Failed;
}

std::string DescriptionUtf8(const MacroSource& macro) {
    return Cp437ToUtf8(converter::DescriptionLineText(macro.description));
}

const char* ProductName(std::uint8_t productType) {
    switch (productType) {
        case 1: return "WordPerfect";
        case 2: return "WordPerfect Shell";
        case 7: return "WordPerfect Editor";
        case 9: return "PlanPerfect";
        case 15: return "DrawPerfect";
        case 16: return "LetterPerfect";
        default: return "";
    }
}

bool TableDecodes(const KeyNameTable& names, const WpPrefix& prefix) {
    return TableMatchesMacro(names.ProductType(), names.MajorVersion(), names.MinorVersion(), prefix);
}

}  // namespace quillkit_cli

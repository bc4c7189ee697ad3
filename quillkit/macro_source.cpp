#include "quillkit/macro_source.h"

#include <algorithm>
#include <cerrno>

#include "common/binary_file.h"
#include "common/code_page.h"
#include "common/dos_names.h"
#include "common/macro_file.h"
#include "common/tool_frame.h"
#include "converter/macro_to_text.h"

#ifndef QUILLKIT_BUILD_DATA_DIR
#define QUILLKIT_BUILD_DATA_DIR ""
#endif

namespace quillkit_cli {

using namespace quillkit;

namespace {
constexpr const char* kShippedMrs = "quillkit-wp51.mrs";
}

std::string ShippedNamesFile() {
    const std::string beside = ProgramDirectory() + kShippedMrs;
    if (FileExists(beside)) return beside;
    return std::string(QUILLKIT_BUILD_DATA_DIR) + kShippedMrs;
}

KeyNameTable LoadRunNames(const std::string& file) {
    const std::string name = file.empty() ? ShippedNamesFile() : file;
    const bool mrq = HasExtension(name) && UpperAsciiText(ExtensionOf(name)) == "MRQ";
    KeyNameTable table;
    table.Load(mrq ? NameFileChoice::Mrq(name) : NameFileChoice::Mrs(name), NameForm::Both);
    return table;
}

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
        switch (TestMacroPrefix(macro.prefix, got)) {
            case MacroTest::NotMacro: return ReadOutcome::NotMacro;
            case MacroTest::Encrypted: reason = PasswordProtectedMessage(path); return ReadOutcome::Failed;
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

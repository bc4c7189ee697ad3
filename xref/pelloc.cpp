#include "xref/pelloc.h"

#include <cerrno>
#include <new>
#include <optional>

#include "common/binary_file.h"
#include "common/char_map.h"
#include "common/dos_names.h"
#include "common/macro_file.h"
#include "common/name_table.h"
#include "common/options.h"
#include "xref/cross_reference.h"
#include "xref/listing.h"

namespace xref {

using namespace quillkit;

namespace {

constexpr const char* kUsage[] = {
    "Usage:",
    " >PELLOC /ifspec /cfspec /mfspec [options]",
    "",
    "       /i      Input file, a WPCorp macro. Default extension WPM",
    "       /c      Configuration file.  See docs for explanation",
    "       /m      MRS file (e.g., wp.mrs). Default extension MRS ",
    "       /a      Alternative to MRS file. See docs.   ",
    "       /s      Spacechar - the character used in ascii to represent",
    "               a macro space. Defaults to WPCorp dot. To use,e.g.,#,  ",
    "               /s#.  Or use /s\\nnn, where nnn is decimal ascii code",
    "       /n      Output low ascii to ascii text as {\\nnn}",
    "       /u      Report in UTF-8, for modern terminals and editors",
    "",
    "       Output to standard output. Pipe or redirect as needed.",
};

constexpr const char* kFileLabel = "File           ";
constexpr const char* kDescriptionLabel = "Description    ";
constexpr const char* kInsufficientMemory = "Insufficient Memory";

void ApplySetting(const Option& option, Settings& settings) {
    switch (option.letter) {
        case 'I':
            settings.inputName = FileNameValue(option.value, "WPM", true);
            settings.inputPath = FileNameValue(option.value, "WPM");
            break;
        case 'M':
            settings.mrsName = FileNameValue(option.value, "MRS", true);
            break;
        case 'A':
            settings.mrqName = FileNameValue(option.value, "MRQ", true);
            settings.useMrq = true;
            break;
        case 'S':
            settings.spaceChar = ParseSpaceChar(option.text);
            break;
        case kUtf8Letter:
            settings.utf8 = Utf8Switch(option);
            break;
        case 'N':
            settings.lowAscii = true;
            break;
        default:
            OptionError(option.text);
    }
}

// MRQ mode reads the MRQ file. An /a without a name turns the mode on but names no
// file, so an MRS file named beside it is read instead.
NameFileChoice ChoiceOf(const Settings& settings) {
    if (settings.useMrq && !settings.mrqName.empty()) return NameFileChoice::Mrq(settings.mrqName);
    return NameFileChoice::Mrs(settings.mrsName);
}

}  // namespace

void WriteUsage() {
    for (const char* line : kUsage) StdOut() << line << "\n";
}

bool ReadSettings(const Args& args, Settings& settings, const std::string& configDirectory) {
    OptionTable table;
    table.configFileName = kConfigFileName;
    table.letters = "IMASNU";
    table.handler = [&settings](const Option& option) { ApplySetting(option, settings); };
    table.usage = WriteUsage;
    return ReadOptions(args, table, configDirectory);
}

void WriteHeader(ReportWriter& report, const std::string& inputName, const DescriptionPacket& packet) {
    report.Text(kFileLabel);
    report.Line(BaseName(inputName));
    if (packet.length >= 2) {
        report.Text(kDescriptionLabel);
        report.Line(WpCharMap::MapDescription(packet.text));
    }
    report.EndLine();
    report.EndLine();
}

int Run(const Args& args) {
    ShowBanner(kVersionLine, "2026");
    Settings settings;
    if (!ReadSettings(args, settings)) return 0;
    if (settings.inputName.empty()) RequireName("Input");
    if (settings.mrsName.empty() && settings.mrqName.empty()) RequireName("MRS or MRQ");

    std::optional<BinaryFile> input = OpenForRead(settings.inputPath);
    if (!input) FatalError("Cannot find or open " + settings.inputName, errno);
    WpPrefix prefix;
    const std::string inputFile = "Input file (" + settings.inputName + ")";
    switch (TestMacro(*input, prefix)) {
        case MacroTest::NotMacro: FatalError(inputFile + " is not a macro");
        case MacroTest::Damaged: FatalError("Error reading " + settings.inputName);
        // Its body is cipher text, which would be listed as words.
        case MacroTest::Encrypted: FatalError(PasswordProtectedMessage(inputFile));
        case MacroTest::Macro: break;
    }
    std::optional<DescriptionPacket> packet = ReadDescriptionPacket(*input);
    if (!packet) FatalError("Error reading " + settings.inputName);

    // The header goes out before the name table is read: a table that fails leaves it
    // on standard output above its message.
    ReportWriter report(StdOut(), settings.utf8);
    WriteHeader(report, settings.inputName, *packet);
    report.Flush();

    NotationSettings notation;
    notation.spaceChar = settings.spaceChar;
    notation.lowAscii = settings.lowAscii;
    try {
        KeyNameTable table;
        table.Load(ChoiceOf(settings), NameForm::ByCode, &prefix);
        CrossReference references;
        // A bodyOffset beyond the end of the file gives an empty body, listed as such.
        MacroBodyReader body(*input, prefix.bodyOffset, kListingChunkBytes);
        ListBody(body, table, notation, report, references);
        input->Close();
        references.WriteSections(report);
    } catch (const std::bad_alloc&) {
        report.Flush();
        FatalError(kInsufficientMemory);
    }
    report.Flush();
    return 0;
}

}  // namespace xref

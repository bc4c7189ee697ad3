#include "converter/tarvessa.h"

#include <cerrno>
#include <optional>

#include "common/binary_file.h"
#include "common/dos_names.h"
#include "common/macro_file.h"
#include "common/name_table.h"
#include "common/options.h"
#include "common/safe_output.h"
#include "common/standard_input.h"
#include "converter/convert_input.h"
#include "converter/name_dump.h"

namespace converter {

using namespace quillkit;

namespace {

constexpr const char* kUsage[] = {
    "Usage:",
    " >TARVESSA /ifspec /ofspec /mfspec /cfspec [options]",
    "       /i      Input file (macro, ascii, or WP5 file)",
    "       /o      Output file (macro or ascii file) (/w if WP5 file)",
    "       /c      Configuration file.  See docs for explanation",
    "       /m      MRS file (e.g., wp.mrs). Default extension MRS ",
    "       /a      Alternative to MRS file. See docs.   ",
    "       /s      Spacechar - the character used in ascii to represent",
    "               a macro space. Defaults to WPCorp dot. To use,e.g.,#,  ",
    "               /s#.  Or use /s\\nnn, where nnn is decimal ascii code",
    "       /n      Output low ascii to ascii text as {\\nnn}",
    "       /u      Text in UTF-8 with LF line ends, for modern editors",
    "       /d      Dump mode.  Writes all legal macro commands and ",
    "               keys to standard output.  No /i or /o required. /m",
    "               or /a is required.",
};

void ApplySetting(const Option& option, Settings& settings) {
    switch (option.letter) {
        case 'I':
            settings.inputName = option.value;
            break;
        case 'O':
            settings.outputName = option.value;
            settings.documentOutput = false;
            break;
        case 'W':
            settings.outputName = option.value;
            settings.documentOutput = true;
            break;
        case 'M':
            settings.mrsName = FileNameValue(option.value, "MRS");
            break;
        case 'A':
            // An empty /a names no MRQ file, so the MRS file stays in use.
            settings.mrqName = FileNameValue(option.value, "MRQ");
            settings.useMrq = !settings.mrqName.empty();
            break;
        case 'S':
            settings.spaceChar = ParseSpaceChar(option.text);
            break;
        case 'N':
            settings.lowAscii = true;
            break;
        case 'D':
            settings.dumpMode = true;
            break;
        case kUtf8Letter:
            settings.utf8 = Utf8Switch(option);
            break;
        default:
            OptionError(option.text);
    }
}

}  // namespace

void WriteUsage() {
    for (const char* line : kUsage) StdOut() << line << "\n";
}

bool ReadSettings(const Args& args, Settings& settings, const std::string& configDirectory) {
    OptionTable table;
    table.configFileName = kConfigFileName;
    table.letters = "IOWMASNDU";
    table.handler = [&settings](const Option& option) { ApplySetting(option, settings); };
    table.usage = WriteUsage;
    return ReadOptions(args, table, configDirectory);
}

namespace {
// An input below this size is converted in one block, on one thread.
constexpr std::uint64_t kSmallInputBytes = std::uint64_t{1} << 20;
}  // namespace

int Run(const Args& args) {
    ShowBanner(kVersionLine, "2026");
    Settings settings;
    if (!ReadSettings(args, settings)) return 0;

    if (!settings.dumpMode) {
        if (settings.inputName.empty()) RequireName("Input");
        if (settings.outputName.empty()) RequireName("Output");
        if (SameFile(settings.inputName, settings.outputName))
            FatalError("Input and output file names must be different");
    }
    if (settings.mrsName.empty() && !settings.useMrq) RequireName("MRS");

    KeyNameTable table;
    if (settings.dumpMode) {
        table.Load(NameChoiceOf(settings), NameForm::ByName);
        WriteNameDump(table, StdOut(), settings.utf8);
        return 0;
    }

    // The output is written beside its target and put in place only at the end, so a
    // failure leaves an earlier file of that name as it was.
    SafeOutput output;
    if (!output.Create(settings.outputName)) FatalError("Unable to create " + settings.outputName, errno);
    // An output written to standard output itself must not take the warnings too: for
    // this run they go to the console.
    struct RestoreStdOut {
        std::ostream* saved;
        ~RestoreStdOut() { SetStdOut(saved); }
    } restoreStdOut{&StdOut()};
    if (output.SharesStandardOutput()) SetStdOut(&Console());
    // "-" and /dev/stdin read standard input, spooled into a temporary file.
    std::optional<BinaryFile> input = OpenInput(settings.inputName);
    if (!input) FatalError("Cannot find or open " + settings.inputName, errno);
    // A small input makes each of its blocks once: what it frees is kept to the end. A
    // large one makes big blocks again and again, which the allocator then reuses.
    if (input->Size() < kSmallInputBytes) KeepFreedMemory();
    ClassifiedInput kind = ClassifyInput(*input, settings.inputName);
    if (kind.kind == InputKind::Macro)
        // By name too: the text is read back with it to make sure it gives the same words.
        table.Load(NameChoiceOf(settings), NameForm::Both, &kind.prefix);
    else
        table.Load(NameChoiceOf(settings), NameForm::ByName);
    ConvertClassified(*input, kind, settings.inputName, table, settings, output);
    input->Close();
    output.Commit();
    return 0;
}

}  // namespace converter

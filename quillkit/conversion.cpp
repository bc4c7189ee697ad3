/*
 * Holds what the subcommands share: options put on the command line, the settings and name table
 * made from them, and the opening and checking of an input file. The options are filled when the
 * line is parsed, so MakeSettings has to run after that; its result goes to LoadNames, and the
 * table from there to OpenClassified. Errors raised on the way are exceptions that end the run,
 * unless the work is run inside Collecting, which turns them into a Failure and gathers the
 * printed lines as warnings.
 */
#include "quillkit/conversion.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <sstream>

#include "common/char_map.h"
#include "common/code_page.h"
#include "common/dos_names.h"
#include "common/options.h"
#include "converter/convert_input.h"

namespace quillkit_cli {

using namespace quillkit;

// The parser keeps references to the fields of options, so that object must outlive the parsing.
// Without textOptions only --names is added, and the other fields keep their defaults.
void AddConverterOptions(CLI::App& command, ConverterOptions& options, bool textOptions, bool manySpaces) {
    command.add_option("--names", options.names, "the name table, an MRS or MRQ file (default: the shipped table)")
        ->type_name("FILE");
    if (!textOptions) return;
    command.add_flag("--utf8", options.utf8, "text in UTF-8 with LF line ends (tarvessa's /u)");
    command.add_flag("--low-ascii", options.lowAscii, "low ASCII characters as {\\nnn} (tarvessa's /n)");
    auto* space = command.add_option("--space", options.spaces,
                                      manySpaces ? "a space character to check with (repeatable; default: the dot)"
                                                 : "the character for a typed space: one character, \\nnn, or '' "
                                                   "for the ordinary space (default: the dot)");
    space->type_name("CHAR");
    // The field is a list in both cases; this holds the option to one value where only one makes
    // sense.
    if (!manySpaces) space->expected(1);
}

// The text in what opens the help line of --jobs and names the things done at once. The check
// refuses 0, so a count given by the user is at least 1.
void AddWalkOptions(CLI::App& command, WalkOptions& options, const std::string& what) {
    command.add_flag("--hidden", options.hidden, "also files and folders whose names begin with a period");
    command.add_option("-j,--jobs", options.jobs, what + " at once (default: one per core)")
        ->check(CLI::PositiveNumber)
        ->type_name("N");
}

// Puts the option's prefix before the value so that ParseSpaceChar, which reads the /s form, can
// serve --space as well.
std::uint8_t SpaceCharOf(const std::string& value) { return ParseSpaceChar("/s" + value); }

converter::Settings MakeSettings(const ConverterOptions& options) {
    converter::Settings settings;
    if (options.names.empty()) {
        // The table tarvessa uses by default: its configuration file's /m or /a.
        OptionTable table;
        table.configFileName = converter::kConfigFileName;
        table.letters = "IOWMASNDU";
        // Only M and A have an effect here; the other letters are listed but passed over. An A
        // with an empty name leaves useMrq off.
        table.handler = [&settings](const Option& option) {
            if (option.letter == 'M') settings.mrsName = FileNameValue(option.value, "MRS");
            if (option.letter == 'A') {
                settings.mrqName = FileNameValue(option.value, "MRQ");
                settings.useMrq = !settings.mrqName.empty();
            }
        };
        ReadConfigFile(ProgramConfigFile(converter::kConfigFileName), table);
        // Neither kind of table was named in the configuration, so there is nothing to load.
        if (settings.mrsName.empty() && !settings.useMrq) RequireName("MRS");
    } else if (SameNameIgnoringCase(ExtensionOf(options.names), "MRQ")) {
        settings.mrqName = options.names;
        settings.useMrq = true;
    } else {
        settings.mrsName = options.names;
    }
    // Only the first space counts here, even where the option may be repeated.
    if (!options.spaces.empty()) settings.spaceChar = SpaceCharOf(options.spaces.front());
    settings.utf8 = options.utf8;
    settings.lowAscii = options.lowAscii;
    return settings;
}

KeyNameTable LoadNames(const converter::Settings& settings) {
    KeyNameTable table;
    table.Load(converter::NameChoiceOf(settings), NameForm::Both);
    return table;
}

// A reason of 0 means there is no system error to explain, and the message stands alone.
std::string Failure::Text() const {
    return reason == 0 ? message : message + "\n" + ReasonLine(reason);
}

// Runs work and returns its failure, or nothing if it succeeded. What it printed is added to
// warnings in either case, after the entries already there. Exceptions of other types pass through
// to the caller.
std::optional<Failure> Collecting(const std::function<void()>& work, std::vector<std::string>& warnings) {
    std::ostringstream said;
    std::optional<Failure> failure;
    {
        // Output and errors go to one buffer, which keeps their lines in order. The inner block
        // ends the redirection before the buffer is read.
        ThreadStreams streams(&said, &said);
        try {
            work();
        } catch (const FatalStop& stop) {
            failure = Failure{stop.message, stop.reason};
        } catch (const RuntimeStop& stop) {
            // The text already explains the code, so reason stays 0 and Text adds no second
            // explanation.
            failure = Failure{"Runtime error " + std::to_string(stop.code) + ": " + std::strerror(stop.code), 0};
        } catch (const std::bad_alloc&) {
            failure = Failure{"Runtime error " + std::to_string(ENOMEM) + ": " + std::strerror(ENOMEM), 0};
        }
    }
    std::istringstream lines(said.str());
    // A line that begins with a blank ("  at line 12") belongs to the warning above it.
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        if (line[0] == ' ' && !warnings.empty())
            warnings.back() += "\n" + Cp437ToUtf8(line);
        else
            warnings.push_back(Cp437ToUtf8(line));
    }
    return failure;
}

OpenedInput OpenClassified(const std::string& path, const KeyNameTable& table) {
    std::optional<BinaryFile> file = OpenForRead(path);
    // errno has to be read before another call can change it.
    if (!file) FatalError("Cannot find or open " + path, errno);
    OpenedInput input{std::move(*file), {}, FileKind::Text, {}};
    input.kind = ClassifyInput(input.file, path);
    if (input.kind.kind == InputKind::Document) input.fileKind = FileKind::Document;
    if (input.kind.kind == InputKind::Macro) {
        input.fileKind = FileKind::Macro;
        // Checked before the macro is handed on, because its contents would be read with the wrong
        // names if the table did not match its prefix.
        if (!TableMatchesMacro(table.ProductType(), table.MajorVersion(), table.MinorVersion(), input.kind.prefix))
            FatalError(kTableMismatchMessage);
        if (auto packet = ReadDescriptionPacket(input.file)) input.description = packet->text;
        // Reading the description may have moved the position; the caller gets a macro positioned
        // just past its prefix, with or without a description.
        input.file.Seek(kWpPrefixSize);
    }
    return input;
}

// The stored characters are first mapped to code page 437 and only then to UTF-8.
std::string DescriptionUtf8(const std::string& stored) { return Cp437ToUtf8(WpCharMap::MapDescription(stored)); }

// The switch has no default, so a compiler can warn when a new kind is not handled; text leaves it
// by break and shares the final return.
const char* KindName(FileKind kind) {
    switch (kind) {
        case FileKind::Macro:
            return "macro";
        case FileKind::Document:
            return "document";
        case FileKind::Text:
            break;
    }
    return "text";
}

// Goes to standard error, so that messages do not mix with results on standard output.
void Complain(const std::string& text) { std::cerr << "quillkit: " << text << "\n"; }

}  // namespace quillkit_cli

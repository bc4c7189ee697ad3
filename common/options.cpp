#include "common/options.h"

#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/binary_file.h"
#include "common/code_page.h"
#include "common/dos_names.h"

namespace quillkit {

namespace {

// The directory of the configuration file whose lines are being applied ("" while the
// command line is read).
std::string gConfigDirectory;

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool NamesConfigFile(const std::string& parameter) {
    return parameter.size() >= 2 && UpperAscii(parameter[1]) == 'C';
}

// The parameter that names the configuration file (the last one wins), or nothing.
const std::string* NamingParameter(const Args& args) {
    const std::string* naming = nullptr;
    for (const std::string& parameter : args)
        if (NamesConfigFile(parameter)) naming = &parameter;
    return naming;
}

}  // namespace

std::vector<std::string> SplitLines(std::string_view bytes) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
    std::vector<std::string> lines;
    std::string line;
    for (char c : bytes) {
        if (c == '\x1A') break;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string ProgramConfigFile(const std::string& fileName, const std::string& configDirectory) {
    std::string directory = configDirectory.empty() ? ProgramDirectory() : configDirectory;
    if (!IsSeparator(directory.back())) directory += '/';
    return ResolveName(directory + fileName);
}

void OptionError(const std::string& text) {
    FatalError("Error in command line or CFG file: " + CutTo(text, kOptionEchoCapacity));
}

void RequireName(const std::string& what) { FatalError("No " + what + " Name specified"); }

std::string ConfigFileFor(const Args& args, const OptionTable& table, const std::string& configDirectory) {
    if (const std::string* naming = NamingParameter(args)) return naming->substr(2);
    return ProgramConfigFile(table.configFileName, configDirectory);
}

void ReadConfigFile(const std::string& name, const OptionTable& table) {
    if (name.empty()) return;
    std::optional<std::string> found = FindExisting(name);
    if (!found) return;
    // The open tells whether it is a regular file; only when it fails is it looked at
    // again, to tell a file that cannot be read from one that is no file.
    errno = 0;
    std::optional<BinaryFile> file = OpenForRead(*found);
    if (!file) {
        const int reason = errno;
        if (!FileExists(*found)) return;
        errno = reason;
        RuntimeErrorFromErrno();
    }
    struct ConfigDirectory {
        explicit ConfigDirectory(std::string directory) { gConfigDirectory = std::move(directory); }
        ~ConfigDirectory() { gConfigDirectory.clear(); }
    } applying(DirectoryPart(*found));
    // Line by line, so that a file of any size (or one without line ends) is read in
    // the memory of one line.
    LineReader lines(*file, {kConfigLineCapacity, true});
    std::string line;
    while (lines.Next(line)) {
        TrimTrailing(line, ' ');
        TrimLeading(line, ' ');
        if (!line.empty()) ApplyOption(line, table);
    }
}

void ApplyOption(const std::string& text, const OptionTable& table) {
    if (text.size() < 2 || (text[0] != '/' && text[0] != '-')) OptionError(text);
    Option option;
    option.letter = UpperAscii(text[1]);
    option.value = text.substr(2);
    option.text = text;
    if (option.letter == 'C') return;
    if (table.letters.find(option.letter) == std::string::npos) OptionError(text);
    if (table.handler) table.handler(option);
}

bool ReadOptions(const Args& args, const OptionTable& table, const std::string& configDirectory) {
    if (args.empty()) {
        if (table.usage) table.usage();
        return false;
    }
    const std::string configName = ConfigFileFor(args, table, configDirectory);
    // A file the user named must be there: reading nothing would quietly run with other
    // settings. A naming parameter that is no option at all ("xcfoo") is reported as
    // the bad option it is when the command line is applied.
    const std::string* naming = NamingParameter(args);
    if (naming && !configName.empty() && !FileExists(configName) && ((*naming)[0] == '/' || (*naming)[0] == '-'))
        FatalError("Cannot find or open configuration file " + configName);
    ReadConfigFile(configName, table);
    for (const std::string& parameter : args) ApplyOption(parameter, table);
    return true;
}

std::uint8_t ParseSpaceChar(const std::string& text) {
    std::string value = text.size() > 2 ? text.substr(2) : std::string();
    // The value holds four characters at most; more (but trailing blanks) would be cut
    // into another number, so "\1000" is refused instead of giving character 100.
    if (value.size() > 4) {
        if (value.find_first_not_of(' ', 4) != std::string::npos) OptionError(text);
        value.resize(4);
    }
    if (value.empty()) return ' ';
    if (value.size() == 1) return static_cast<std::uint8_t>(value[0]);
    if (value[0] == '\\') {
        long code = 0;
        if (ParseDecimal(std::string_view(value).substr(1), code) && code <= 255)
            return static_cast<std::uint8_t>(code);
        OptionError(text);
    }
    // The dot typed on a UTF-8 terminal arrives as two bytes.
    if (std::optional<std::string> cp437 = CommandLineToCp437(value); cp437 && cp437->size() == 1)
        return static_cast<std::uint8_t>((*cp437)[0]);
    OptionError(text);
}

bool Utf8Switch(const Option& option) {
    if (!option.value.empty()) OptionError(option.text);
    return true;
}

std::string FileNameValue(const std::string& value, const std::string& defaultExtension, bool upperCase) {
    return NameFromConfig(AddDefaultExtension(upperCase ? UpperFileName(value) : value, defaultExtension),
                          gConfigDirectory);
}

std::string NameFromConfig(const std::string& name, const std::string& configDirectory) {
    // A name found from the current directory still comes first, as it always did.
    if (!configDirectory.empty() && !name.empty() && !IsSeparator(name[0]) && !FindExisting(name))
        if (auto beside = FindExisting(configDirectory + name)) return *beside;
    return name;
}

}  // namespace quillkit

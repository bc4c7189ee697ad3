#include "finder/glimmar.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/binary_file.h"
#include "common/code_page.h"
#include "common/dos_names.h"
#include "common/file_walk.h"
#include "common/name_table.h"
#include "common/options.h"
#include "finder/search.h"

namespace finder {

using namespace quillkit;

namespace {

constexpr const char* kVersionLine = "Glimmar Version 1.1";
constexpr const char* kConfigFileName = "Glimmar.Cfg";
constexpr std::uint8_t kEveryAttribute = 0x3F;

// FindText may hold at most 127 characters.
constexpr std::size_t kMaxFindText = 127;

struct FinderSettings {
    std::string findText;                 // code page 437
    std::string macFileSpec;              // as typed, before the default extension
    std::vector<std::string> moreSpecs;   // names the invoking shell expanded
    std::string nameFile;                 // taken as typed; empty when none was named
    bool mrqMode = false;
    bool caseInsensitive = false;
    bool labelled = false;                // /F
};

constexpr const char* kUsage[] = {
    "Usage: Glimmar FindText  MacFileSpec [/mmrsfile] [/aaltfile] [/C] [/F]",
    "",
    "          FindText: string to find. If it has blanks, enclose in",
    "           quotes.  If it has \", enclose in '.  If it has ',",
    "           enclose in \". No more than 127 characters.",
    "          MacFileSpec: file spec (with drive, path, wildcards if",
    "           needed) of macros to search.  Ext defaults to .wpm",
    "          /mMRSfile  -- use if FindText has {} symbols. Def. ext. .mrs)",
    "          /aAltfile -- alternative to MRSfile, see docs",
    "             /a or /m may be in configuration file.  See docs.",
    "          /C : case insensitive search (always case sensitive if",
    "               Findtext has {} macro symbols)",
    "          /F : include in redirected output whether hit is in description",
    "               or in body",
    "            Only first 60000 bytes of macro searched",
};

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The switches the command line and the configuration file share: /m and /a name the
// table (the last one given decides MRQ mode), /F labels the hits. False for any other.
bool ApplySharedSwitch(const std::string& text, FinderSettings& settings) {
    switch (UpperAscii(text[1])) {
        case 'M':
        case 'A':
            settings.nameFile = text.substr(2);
            settings.mrqMode = UpperAscii(text[1]) == 'A';
            return true;
        case 'F':
            settings.labelled = true;
            return true;
        default:
            return false;
    }
}

// The FindText typed: code page 437 bytes, converted from UTF-8 on a UTF-8 terminal.
std::string FindTextOf(const std::string& typed) {
    std::optional<std::string> text = CommandLineToCp437(typed);
    if (!text)
        FatalError("FindText holds a character that code page 437 does not have: " +
                   FirstCharacterWithoutCp437(typed));
    if (text->size() > kMaxFindText) FatalError("FindText holds more than 127 characters");
    return *text;
}

// Reads the parameters after the program name (at least two). Each parameter is one
// token: FindText, MacFileSpec, then switches and further existing files.
FinderSettings ReadCommandLine(const Args& args) {
    FinderSettings settings;
    settings.findText = FindTextOf(args.at(0));
    settings.macFileSpec = args.at(1);
    if (settings.macFileSpec.empty()) FatalError("Command line error");
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& token = args[i];
        // A switch character alone is a switch without its letter, even though "/"
        // names the root directory (and "-" may name a file).
        if (token == "/" || token == "-") FatalError("Command line error");
        // The invoking shell may have expanded the wildcard into several names: a
        // token naming an existing entry exactly as written is one more of them, even
        // where it looks like a switch (an absolute path such as /mnt/a.wpm).
        if (struct stat st; !token.empty() && lstat(token.c_str(), &st) == 0) {
            settings.moreSpecs.push_back(token);
            continue;
        }
        if (token.size() < 2 || (token[0] != '/' && token[0] != '-')) FatalError("Command line error");
        if (UpperAscii(token[1]) == 'C') {
            settings.caseInsensitive = true;
        } else if (!ApplySharedSwitch(token, settings)) {
            FatalError("Command line error");
        }
    }
    return settings;
}

// A line of Glimmar.Cfg: /m and /a name the name table file, /F labels the hits.
// Lines too short or not beginning with "/" or "-" are skipped.
void ApplyConfigLine(std::string line, FinderSettings& settings) {
    std::size_t first = 0;
    while (first < line.size() && static_cast<std::uint8_t>(line[first]) <= 32) ++first;
    std::size_t last = line.size();
    while (last > first && static_cast<std::uint8_t>(line[last - 1]) <= 32) --last;
    line = line.substr(first, last - first);
    if (line.size() <= 1 || (line[0] != '/' && line[0] != '-')) return;
    if (!ApplySharedSwitch(line, settings)) FatalError("Error in configuration file");
}

// Glimmar.Cfg beside the program, found whatever its letter case, read a line at a time.
// Returns the directory of the file read, where its relative names are also looked for
// ("" when none was read).
std::string ReadConfigFile(FinderSettings& settings) {
    std::string name = ProgramConfigFile(kConfigFileName);
    if (!FileExists(name)) return std::string();
    // An unreadable configuration file is no error: the run goes on without it.
    std::optional<BinaryFile> file = OpenForRead(name);
    if (!file) return std::string();
    LineReader lines(*file, {kConfigLineCapacity, true});
    for (std::string line; lines.Next(line);) ApplyConfigLine(line, settings);
    return DirectoryPart(name);
}

}  // namespace

int Run(const Args& args) {
    ShowBanner(kVersionLine, "2026");
    if (args.size() < 2) {
        for (const char* line : kUsage) Console() << line << '\n';
        return 0;
    }
    FinderSettings settings = ReadCommandLine(args);

    // Names are needed only for braces; the configuration file is read only then, and
    // only when the command line named no table.
    KeyNameTable table;
    const bool needsNames = settings.findText.find('{') != std::string::npos;
    if (needsNames) {
        std::string configDirectory;
        if (settings.nameFile.empty()) configDirectory = ReadConfigFile(settings);
        if (settings.nameFile.empty()) FatalError("No MRS file specified");
        std::string name =
            NameFromConfig(AddDefaultExtension(settings.nameFile, settings.mrqMode ? "mrq" : "mrs"), configDirectory);
        table.Load(settings.mrqMode ? NameFileChoice::Mrq(name) : NameFileChoice::Mrs(name), NameForm::ByName);
    }
    const SearchPatterns patterns =
        PrepareSearch(settings.findText, settings.caseInsensitive, needsNames ? &table : nullptr);

    // Standard output cannot change during a run, so it is asked about once.
    const bool isConsole = isatty(STDOUT_FILENO) == 1;
    std::ostream& out = StdOut();
    if (isConsole) out << "FindText found in following files:\n\n";

    std::vector<std::string> specifications{AddDefaultExtension(settings.macFileSpec, "wpm")};
    specifications.insert(specifications.end(), settings.moreSpecs.begin(), settings.moreSpecs.end());
    FileSearcher searcher(patterns);
    bool problem = false;
    for (const std::string& specification : specifications) {
        std::uint8_t result =
            WalkFiles(FullName(specification), kEveryAttribute, [&](const FileMatch& match, const std::string& directory) {
                const bool regular = (match.attributes & kAttrDirectory) == 0;
                const FileHits hits = searcher.SearchFile(directory, match.name, match.size, regular);
                if (!hits.inDescription && !hits.inBody) return;
                const std::string name = directory + match.name;
                if (settings.labelled || isConsole) {
                    if (hits.inDescription) out << "in desc:  " << name << '\n';
                    if (hits.inBody) out << "in body:  " << name << '\n';
                } else {
                    out << name << '\n';
                }
            });
        if (result != 0 && result != kWalkNoMoreFiles) problem = true;
    }
    out.flush();
    if (problem) FatalError("Some kind of problem with the files");
    Console() << "DONE\n";
    return 0;
}

}  // namespace finder

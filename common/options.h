// The switches of the converter and the cross-reference lister: one syntax for the
// command line and for the lines of the tool's configuration file. An option is a "/" or
// "-", a letter in either case and a value written directly after the letter. The
// configuration file is read first, then the command line, so a later option overrides
// an earlier one and the command line wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/tool_frame.h"

namespace quillkit {

// A configuration-file line holds at most this many characters (the rest of a longer
// line is skipped), and a message echoes at most this many of a bad option.
inline constexpr std::size_t kConfigLineCapacity = 255;
inline constexpr std::size_t kOptionEchoCapacity = 255;

// One option as the tool's handler receives it.
struct Option {
    char letter = 0;     // upper-cased
    std::string value;   // the option's text from its third character on
    std::string text;    // the option as written, for messages
};

struct OptionTable {
    // The configuration file looked for in the program's directory, whatever its case
    // ("TARVESSA.CFG", "PELLOC.CFG").
    std::string configFileName;
    // The letters the tool takes, upper case. "C" is always taken: it names the
    // configuration file, which is chosen before any option is applied, so applying it
    // does nothing.
    std::string letters;
    // Called for every applied option whose letter is in the table (never for "C").
    std::function<void(const Option&)> handler;
    // Writes the usage text; called when the command line is empty.
    std::function<void()> usage;
};

// Reads the configuration file and then the command line. With no parameters the usage
// text is written and false is returned: the tool ends there. configDirectory names the
// directory of the default configuration file; empty means the program's own directory.
// A "/c" (or any parameter whose second character is C or c) names the configuration
// file instead, as typed; the last one wins. A named file that is missing or no regular
// file ends the run with "Cannot find or open configuration file " + its name; an
// empty name reads none.
bool ReadOptions(const Args& args, const OptionTable& table, const std::string& configDirectory = "");

// A configuration file of the given name in the directory (empty: the program's own
// directory), found whatever its letter case.
std::string ProgramConfigFile(const std::string& fileName, const std::string& configDirectory = "");

// The configuration file that ReadOptions reads for these parameters.
std::string ConfigFileFor(const Args& args, const OptionTable& table, const std::string& configDirectory = "");

// The lines of a text held in memory, as a configuration file's are read: LF or CR LF
// ends a line, and a Ctrl-Z ends the text as it does in files written under DOS. A
// byte-order mark that an editor put in front of the first line is no part of it. A last
// line without its line end counts; an empty one after the last line end does not.
// Files are read with LineReader (common/binary_file.h), a line at a time.
std::vector<std::string> SplitLines(std::string_view bytes);

// Applies every non-empty line of a configuration file (each cut to 255 characters,
// trailing, then leading spaces removed) as an option, reading one line at a time. A
// file that does not exist (or is no regular file) is passed over; one that exists but
// cannot be read is a run-time error.
void ReadConfigFile(const std::string& name, const OptionTable& table);

// Checks the first character and the letter and hands the option to the handler;
// anything else ends the run with "Error in command line or CFG file: " + the option
// (its first 255 characters).
void ApplyOption(const std::string& text, const OptionTable& table);

// Ends the run with "Error in command line or CFG file: " + the option as written;
// handlers call it for values they refuse.
[[noreturn]] void OptionError(const std::string& text);

// The space character of "/s": nothing gives the ordinary space, one character is
// itself, "\" and a decimal number 0..255 is the character with that code. A single
// character typed in UTF-8 (on a UTF-8 command line) is taken as its code page 437 form.
// Anything else, and any value longer than four characters, is the option error.
std::uint8_t ParseSpaceChar(const std::string& text);

// "/u": text in UTF-8 with LF line ends, for today's editors and terminals, instead of
// code page 437 with CR LF. It takes no value; "/u" followed by anything is the option
// error, so a mistyped option does not switch the character set silently.
inline constexpr char kUtf8Letter = 'U';
bool Utf8Switch(const Option& option);

// A file-name value: upper-cased (ASCII letters) when asked, and given the default
// extension when its last component holds no period; an empty value stays empty. In a
// configuration file, a relative name that does not exist from the current directory
// but does beside the configuration file names that file.
std::string FileNameValue(const std::string& value, const std::string& defaultExtension,
                          bool upperCase = false);

// A name read from a configuration file in configDirectory: when it is relative and does
// not exist from the current directory but does beside the configuration file, the path
// beside it; otherwise the name. So a configuration file installed beside the programs
// names the files beside it by their bare names.
std::string NameFromConfig(const std::string& name, const std::string& configDirectory);

// Ends the run with "No " + what + " Name specified".
[[noreturn]] void RequireName(const std::string& what);

}  // namespace quillkit

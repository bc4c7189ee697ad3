// Pelloc, the cross-reference lister: one macro's header, its body listed with numbered
// lines, and the cross-reference of the commands, keys, variables, labels and called
// macros it uses, all on standard output.
#pragma once

#include <cstdint>
#include <string>

#include "common/macro_file.h"
#include "common/notation.h"
#include "common/tool_frame.h"
#include "xref/report_writer.h"

namespace xref {

inline constexpr const char* kVersionLine = "PELLOC Version 1.2";
inline constexpr const char* kConfigFileName = "PELLOC.CFG";

// The settings of one run, from PELLOC.CFG and then the command line.
struct Settings {
    // The macro as messages and the header show it: upper-cased, with its default
    // extension. It is opened under the name as typed (with the extension), so that of
    // two files whose names differ in case the one named is listed.
    std::string inputName;
    std::string inputPath;
    std::string mrsName;    // /m, upper-cased
    std::string mrqName;    // /a, upper-cased
    bool useMrq = false;    // /a; once on it stays on
    std::uint8_t spaceChar = quillkit::kDefaultSpaceChar;
    bool lowAscii = false;  // /n
};

void WriteUsage();

// Reads the options (configuration file, then command line). False when the command
// line is empty: the usage text has been written.
bool ReadSettings(const quillkit::Args& args, Settings& settings, const std::string& configDirectory = "");

// The header: the "File" line with the macro's name without its directory, the
// "Description" line when the packet holds a description, and two empty lines.
void WriteHeader(ReportWriter& report, const std::string& inputName, const quillkit::DescriptionPacket& packet);

// A whole run: banner, options, checks, the report. Returns the exit status.
int Run(const quillkit::Args& args);

}  // namespace xref

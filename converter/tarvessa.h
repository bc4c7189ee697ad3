// Tarvessa, the converter: a macro to text or to a WordPerfect 5 document, text or a
// document back to a macro, and the list of every name the name table knows.
#pragma once

#include <cstdint>
#include <string>

#include "common/notation.h"
#include "common/tool_frame.h"

namespace converter {

inline constexpr const char* kVersionLine = "TARVESSA Version 1.2";
inline constexpr const char* kConfigFileName = "TARVESSA.CFG";

// The settings of one run, from TARVESSA.CFG and then the command line.
struct Settings {
    std::string inputName;
    std::string outputName;
    bool documentOutput = false;   // /w
    std::string mrsName;           // /m
    std::string mrqName;           // /a
    bool useMrq = false;
    std::uint8_t spaceChar = quillkit::kDefaultSpaceChar;
    bool lowAscii = false;         // /n
    bool dumpMode = false;         // /d
    bool utf8 = false;             // /u: text read and written in UTF-8
};

void WriteUsage();

// Reads the options (configuration file, then command line). False when the command
// line is empty: the usage text has been written.
bool ReadSettings(const quillkit::Args& args, Settings& settings, const std::string& configDirectory = "");

// A whole run: banner, options, checks, the conversion. Returns the exit status.
int Run(const quillkit::Args& args);

}  // namespace converter

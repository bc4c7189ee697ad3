// What the converting subcommands share: the converter's settings from the command
// line, the one name table of a run, and one file converted on a worker thread with its
// warnings and its failure collected instead of written.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/macro_file.h"
#include "common/name_table.h"
#include "common/tool_frame.h"
#include "converter/tarvessa.h"
#include "quillkit/mirror_names.h"

namespace quillkit_cli {

// The options of convert, verify and textconv that tarvessa also has.
struct ConverterOptions {
    std::string names;                  // --names: an MRS or MRQ file
    std::vector<std::string> spaces;    // --space (verify may take several)
    bool utf8 = false;                  // --utf8 (/u)
    bool lowAscii = false;              // --low-ascii (/n)
};

// Adds --names, and --utf8, --low-ascii and --space where asked.
void AddConverterOptions(CLI::App& command, ConverterOptions& options, bool textOptions, bool manySpaces);

// The options of a walk over many files: --hidden, --jobs and --quiet.
struct WalkOptions {
    bool hidden = false;
    unsigned jobs = 0;   // 0: one per core
    bool quiet = false;
};
void AddWalkOptions(CLI::App& command, WalkOptions& options, const std::string& what);

// The converter's settings: the name table named by --names, else the one that
// TARVESSA.CFG beside the program names (the shipped table); the space character of
// --space (the first one), /u and /n. A bad value ends with a FatalStop in tarvessa's
// words.
converter::Settings MakeSettings(const ConverterOptions& options);
std::uint8_t SpaceCharOf(const std::string& value);

// Loads the run's table by code and by name, shared by every conversion of the run.
quillkit::KeyNameTable LoadNames(const converter::Settings& settings);

// A fault of one file, in the tools' words: the message and, below it, the system's
// reason.
struct Failure {
    std::string message;
    int reason = 0;
    std::string Text() const;   // message, and the reason line when there is one
};

// Runs work with Console() and StdOut() of this thread collected: the lines written
// come back as warnings; a FatalStop, RuntimeStop or exhausted memory as the failure.
std::optional<Failure> Collecting(const std::function<void()>& work, std::vector<std::string>& warnings);

// The input opened and classified, a macro matched against the table: a FatalStop in
// tarvessa's words otherwise.
struct OpenedInput {
    quillkit::BinaryFile file;
    quillkit::ClassifiedInput kind;
    FileKind fileKind = FileKind::Text;
    std::string description;   // a macro's, as stored
};
OpenedInput OpenClassified(const std::string& path, const quillkit::KeyNameTable& table);

// A macro's description in UTF-8, extended characters mapped as the tools show them.
std::string DescriptionUtf8(const std::string& stored);

// "macro", "text", "document".
const char* KindName(FileKind kind);

// Writes a message on standard error: "quillkit: " and the text.
void Complain(const std::string& text);

}  // namespace quillkit_cli

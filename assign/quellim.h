// Quellim gives new values to the variables 0..9 of a macro: for each digit named on
// its command line it rewrites the value of the first {ASSIGN}n~value~ statement of the
// body and leaves every other byte of the file as it was. It works on one macro named
// on the command line (rewritten in place) or on the jobs of a command file, each
// naming an input macro, an output macro and the new values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/big_buffer.h"
#include "common/binary_file.h"
#include "common/tool_frame.h"

namespace assign {

inline constexpr std::size_t kValueCapacity = 100;
inline constexpr std::uint64_t kMacroLimit = 55000;
inline constexpr std::size_t kLineCapacity = 255;

// The new values of one job. A digit is pending from the moment its switch is read
// until its first statement has been rewritten; the count holds the switches read (a
// digit given twice counts twice, and its later value replaces the earlier one).
struct Assignments {
    std::array<std::string, 10> values;   // code page 437, at most 100 characters each
    std::array<bool, 10> pending{};
    int pendingCount = 0;

    // A new job: nothing pending; the old texts stay but are not used.
    void ClearPending();
    void Give(int digit, const std::string& value);
};

// Removes blanks and control characters (codes up to 32) from both ends.
void StripEnds(std::string& text);

// Takes the next token from the front of text: a token in double quotes or apostrophes
// runs to the next quote of the same kind (the quote and the one separator after it
// are consumed); any other token runs to the next blank.
std::string NextToken(std::string& text);

// Reads the switches -nValue or /nValue of a command-file line, each value tokenised
// as above. A switch that is not "-" or "/" and a digit: "Command line error".
void ReadSwitches(std::string text, Assignments& assignments);

// The names of one command-file job; its values go into the assignments.
struct CommandJob {
    std::string macroName;    // with the default extension
    std::string outputName;   // with the extension of the macro
};

// Reads one command-file line: "MacName OutName -nArg ...". A bad switch: "Command
// line error".
CommandJob ParseCommandLine(std::string line, Assignments& assignments);

// Reads the switches of the single form, one argument a token: -3abc, or -3 followed
// by its value as the next argument. Values are taken from the terminal's character
// set into code page 437.
void ReadSwitchArgs(const quillkit::Args& args, std::size_t first, Assignments& assignments);

// The message for a pending value the macro cannot take: a tilde would end the
// assignment early and turn the rest of the value into macro text.
std::optional<std::string> RefusedValue(const Assignments& assignments);

// The replacement pass over a whole macro file: bytes before the body are copied, the
// first complete statement of each pending digit gets the new value as one plain
// character word per character, and everything else is copied unchanged.
std::vector<std::uint8_t> ReplaceAssignments(const std::vector<std::uint8_t>& macro, Assignments& assignments);

// The reports of the digits still pending after the replacement pass: the macro holds
// no complete {ASSIGN}n~value~ statement for them. One line each,
// "No {ASSIGN}5~ statement in " + the macro's name.
std::vector<std::string> MissingStatements(const Assignments& assignments, const std::string& macName);

// How a job's macro was read.
enum class ReadOutcome { Read, CannotOpen, InUse, TooBig, NoMemory, NotMacro, Damaged, Encrypted };

struct JobMacro {
    ReadOutcome outcome = ReadOutcome::CannotOpen;
    int reason = 0;   // CannotOpen: the errno of the failed open
    std::string damage;   // Damaged: the message that tells how
    std::vector<std::uint8_t> bytes;
    // A macro read to be rewritten in place stays open, and locked, until its new
    // contents have taken its place: another run that rewrites it waits its turn.
    std::optional<quillkit::BinaryFile> held;
};

// Opens the macro (for update, locked, when it is to be rewritten in place; a lock
// another program holds for longer than a few seconds gives InUse), refuses one of
// more than 55000 bytes, reads it whole and tests its prefix (a password-protected
// macro is refused: its body is cipher text). Nothing is written.
JobMacro ReadJobMacro(const std::string& name, bool forUpdate);

// The macro buffer is taken through TakeBuffer (common/big_buffer.h).

int Run(const quillkit::Args& args);

}  // namespace assign

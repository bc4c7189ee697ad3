#include "assign/quellim.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "common/binary_file.h"
#include "common/code_page.h"
#include "common/dos_names.h"
#include "common/macro_file.h"
#include "common/macro_word.h"
#include "common/safe_output.h"
#include "common/wp_prefix.h"

namespace assign {

using namespace quillkit;

namespace {

constexpr const char* kVersionLine = "Quellim Version 1.0";
constexpr const char* kYears = "2026";
constexpr const char* kDefaultExtension = "wpm";

constexpr const char* kUsage[] = {
    "Usage: Quellim MacName -0Arg [-1Arg ... -9Arg]",
    " OR:   Quellim @commandfile",
    "",
    "          MacName: Macro to modify, with path",
    "            Extension defaults to wpm",
    "          @commandfile: see docs",
    "          -nArg   : Arg is string to assign to VAR n,",
    "            where n is digit from 0 to 9",
    "          Applies only to first {ASSIGN}n~ statement",
    "          If Arg includes blank, enclose in quotes;",
    "          If Arg includes \", enclose in '",
    "          If Arg includes ', enclose in \"",
    "          Each Arg limited to 100 characters",
    "          Macro limited to 55000 bytes",
};

// The byte pair of the {ASSIGN} command word 0xFC01, stored low byte first.
constexpr std::uint8_t kAssignLow = command::kAssign;
constexpr std::uint8_t kAssignHigh = kCommandClass;
constexpr std::uint8_t kTildeByte = static_cast<std::uint8_t>(kTildeWord);

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// The switch at the front of text: "-" or "/" and a digit, or nothing.
std::optional<int> SwitchDigit(const std::string& text) {
    if (text.size() < 2 || (text[0] != '-' && text[0] != '/')) return std::nullopt;
    if (!IsDigit(static_cast<std::uint8_t>(text[1]))) return std::nullopt;
    return text[1] - '0';
}

void Append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& from, std::size_t begin,
            std::size_t end) {
    out.insert(out.end(), from.begin() + static_cast<std::ptrdiff_t>(begin),
               from.begin() + static_cast<std::ptrdiff_t>(end));
}

// Where the pair 0x01 0xFC next begins at or after from (at any offset), or the end.
std::size_t FindAssignPair(const std::vector<std::uint8_t>& data, std::size_t from) {
    for (std::size_t i = from; i + 1 < data.size(); ++i)
        if (data[i] == kAssignLow && data[i + 1] == kAssignHigh) return i;
    return data.size();
}

// The closing tilde of an old value that begins at from: the next word, counted from
// the statement's own words, whose first byte is 0x7E. Stepping word by word keeps a
// 0x7E in the class byte of a character from cutting a word in two. The end of the
// data when the value runs out before its tilde.
std::size_t FindClosingTilde(const std::vector<std::uint8_t>& data, std::size_t from) {
    for (std::size_t i = from; i + 1 < data.size(); i += 2)
        if (data[i] == kTildeByte) return i;
    return data.size();
}

void WriteValue(std::vector<std::uint8_t>& out, const std::string& value) {
    for (char c : value) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(0x00);
    }
}

std::string UsedMacroName(const std::string& name) { return AddDefaultExtension(name, kDefaultExtension); }

// The output of a command-file job takes the extension of its input macro.
std::string UsedOutputName(const std::string& name, const std::string& macroName) {
    std::string extension = ExtensionOf(macroName);
    return extension.empty() ? name : AddDefaultExtension(name, extension);
}

// A job's report on standard output, with the system's reason under it when a system
// call failed.
void Report(const std::string& text, int reason) {
    StdOut() << text << "\n";
    if (reason != 0) StdOut() << ReasonLine(reason) << "\n";
}

void WriteOutput(SafeOutput& out, const std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty()) out.Write(bytes.data(), bytes.size());
    out.Commit();
}

int RunSingle(const Args& args) {
    const std::string macName = UsedMacroName(args[0]);
    Assignments assignments;
    ReadSwitchArgs(args, 1, assignments);
    if (auto refusal = RefusedValue(assignments)) FatalError(*refusal);

    JobMacro macro = ReadJobMacro(macName, true);
    switch (macro.outcome) {
        case ReadOutcome::CannotOpen: FatalError("Unable to open " + macName, macro.reason);
        case ReadOutcome::InUse: FatalError(InUseMessage(macName));
        case ReadOutcome::TooBig: FatalError("Macro too big");
        case ReadOutcome::NoMemory: FatalError("Insufficient memory");
        case ReadOutcome::NotMacro: FatalError(macName + " is not a macro");
        case ReadOutcome::Damaged: FatalError(macro.damage);
        case ReadOutcome::Encrypted: FatalError(PasswordProtectedMessage(macName));
        case ReadOutcome::Read: break;
    }

    // The new macro goes into a temporary beside the old one and replaces it only once
    // it is whole, so a failure part way leaves the user's macro as it was.
    SafeOutput out;
    if (!out.Create(macName)) FatalError("Problem writing output", errno);
    WriteOutput(out, ReplaceAssignments(macro.bytes, assignments));
    // The values the macro could take are written; a digit it has no statement for is
    // named, and the run does not count as a success.
    const std::vector<std::string> missing = MissingStatements(assignments, macName);
    for (const std::string& report : missing) StdOut() << report << "\n";
    StdOut() << "DONE\n";
    return missing.empty() ? 0 : 1;
}

// One line of a command file; false when the job failed (reported on standard output).
bool RunJob(const std::string& line, Assignments& assignments) {
    const CommandJob job = ParseCommandLine(line, assignments);
    const std::string& macName = job.macroName;
    const std::string& outName = job.outputName;
    if (auto refusal = RefusedValue(assignments)) {
        StdOut() << "  " << *refusal << "\n";
        return false;
    }

    // A job whose output is its own macro rewrites it in place, under the macro's lock.
    // One whose macro may not be written reads it as before, and the output then
    // reports that it cannot be created.
    const bool inPlace = !outName.empty() && FileExists(macName) && SameFile(macName, outName);
    JobMacro macro = ReadJobMacro(macName, inPlace);
    if (inPlace && macro.outcome == ReadOutcome::CannotOpen && (macro.reason == EACCES || macro.reason == EROFS))
        macro = ReadJobMacro(macName, false);
    switch (macro.outcome) {
        case ReadOutcome::CannotOpen:
            Report("  Unable to open " + macName, macro.reason);
            return false;
        case ReadOutcome::InUse: StdOut() << "  " << InUseMessage(macName) << "\n"; return false;
        case ReadOutcome::Damaged: StdOut() << "  " << macro.damage << "\n"; return false;
        case ReadOutcome::TooBig: StdOut() << "  " << macName << " is too big\n"; return false;
        case ReadOutcome::NoMemory: StdOut() << "  Insufficient memory for " << macName << "\n"; return false;
        case ReadOutcome::NotMacro: StdOut() << "  " << macName << " is not a macro\n"; return false;
        case ReadOutcome::Encrypted: StdOut() << "  " << PasswordProtectedMessage(macName) << "\n"; return false;
        case ReadOutcome::Read: break;
    }

    SafeOutput out;
    if (!out.Create(outName)) {
        Report("Unable to create " + outName, errno);
        return false;
    }
    WriteOutput(out, ReplaceAssignments(macro.bytes, assignments));
    const std::vector<std::string> missing = MissingStatements(assignments, macName);
    for (const std::string& report : missing) StdOut() << "  " << report << "\n";
    return missing.empty();
}

int RunCommandFile(const std::string& fileName) {
    auto file = OpenForRead(fileName);
    if (!file) FatalError("Unable to find or open " + fileName, errno);
    StdOut() << "\n";
    Assignments assignments;
    bool anyFailed = false;
    // One line at a time, each cut to 255 characters, so that a command file of any
    // size is read in the memory of one line.
    LineReader lines(*file, {kLineCapacity, false});
    std::string line;
    while (lines.Next(line)) {
        StdOut() << line << "\n";
        if (!RunJob(line, assignments)) anyFailed = true;
    }
    StdOut() << "DONE\n";
    return anyFailed ? 1 : 0;
}

}  // namespace

void Assignments::ClearPending() {
    pending.fill(false);
    pendingCount = 0;
}

void Assignments::Give(int digit, const std::string& value) {
    values[static_cast<std::size_t>(digit)] = CutTo(value, kValueCapacity);
    pending[static_cast<std::size_t>(digit)] = true;
    ++pendingCount;
}

void StripEnds(std::string& text) {
    auto first = std::find_if_not(text.begin(), text.end(), IsBlankOrControl);
    text.erase(text.begin(), first);
    while (!text.empty() && IsBlankOrControl(text.back())) text.pop_back();
}

std::string NextToken(std::string& text) {
    StripEnds(text);
    if (text.empty()) return std::string();
    const char quote = text[0];
    if (quote == '"' || quote == '\'') {
        auto close = text.find(quote, 1);
        if (close == std::string::npos) {
            // An unclosed quote: the token is the rest less its last character.
            std::string token = text.size() > 2 ? text.substr(1, text.size() - 2) : std::string();
            text.clear();
            return token;
        }
        std::string token = text.substr(1, close - 1);
        text.erase(0, std::min(text.size(), close + 2));
        return token;
    }
    auto blank = text.find(' ');
    std::string token = text.substr(0, blank);
    text.erase(0, blank == std::string::npos ? text.size() : blank + 1);
    return token;
}

void ReadSwitches(std::string text, Assignments& assignments) {
    for (;;) {
        auto first = std::find_if_not(text.begin(), text.end(), IsBlankOrControl);
        text.erase(text.begin(), first);
        if (text.empty()) return;
        auto digit = SwitchDigit(text);
        if (!digit) FatalError("Command line error");
        text.erase(0, 2);
        assignments.Give(*digit, NextToken(text));
    }
}

CommandJob ParseCommandLine(std::string line, Assignments& assignments) {
    StripEnds(line);
    assignments.ClearPending();
    CommandJob job;
    job.macroName = UsedMacroName(NextToken(line));
    job.outputName = UsedOutputName(NextToken(line), job.macroName);
    ReadSwitches(line, assignments);
    return job;
}

void ReadSwitchArgs(const Args& args, std::size_t first, Assignments& assignments) {
    for (std::size_t i = first; i < args.size(); ++i) {
        std::string text = args[i];
        auto start = std::find_if_not(text.begin(), text.end(), IsBlankOrControl);
        text.erase(text.begin(), start);
        if (text.empty()) continue;
        auto digit = SwitchDigit(text);
        if (!digit) FatalError("Command line error");
        std::string value = text.substr(2);
        if (value.empty() && i + 1 < args.size()) value = args[++i];
        auto converted = CommandLineToCp437(value);
        if (!converted)
            FatalError("Arg for VAR " + IntToStr(*digit) + " holds a character that code page 437 does not have");
        assignments.Give(*digit, *converted);
    }
}

std::optional<std::string> RefusedValue(const Assignments& assignments) {
    for (int d = 0; d < 10; ++d) {
        auto i = static_cast<std::size_t>(d);
        if (assignments.pending[i] && assignments.values[i].find('~') != std::string::npos)
            return "Arg for VAR " + IntToStr(d) + " may not include ~";
    }
    return std::nullopt;
}

std::vector<std::string> MissingStatements(const Assignments& assignments, const std::string& macName) {
    std::vector<std::string> reports;
    for (int d = 0; d < 10; ++d)
        if (assignments.pending[static_cast<std::size_t>(d)])
            reports.push_back("No {ASSIGN}" + IntToStr(d) + "~ statement in " + macName);
    return reports;
}

std::vector<std::uint8_t> ReplaceAssignments(const std::vector<std::uint8_t>& macro, Assignments& assignments) {
    const std::size_t n = macro.size();
    std::vector<std::uint8_t> out;
    out.reserve(n + 10 * 2 * kValueCapacity);

    // The prefix, the index block and the description are copied, never searched. The
    // body offset is used with all 32 bits; one beyond the data leaves an empty body,
    // and one inside the prefix still never lets the prefix be rewritten.
    std::uint64_t bodyOffset = n >= kWpPrefixSize ? ReadLe32(macro.data() + 4) : 0;
    std::size_t p = static_cast<std::size_t>(std::clamp<std::uint64_t>(bodyOffset, std::min(n, kWpPrefixSize), n));
    Append(out, macro, 0, p);

    while (p < n) {
        std::size_t pair = FindAssignPair(macro, p);
        if (pair == n) break;
        Append(out, macro, p, pair + 2);
        p = pair + 2;
        // The variable: one digit as a plain character, then the tilde word.
        if (p + 2 >= n || !IsDigit(macro[p]) || macro[p + 1] != 0x00 || macro[p + 2] != kTildeByte) continue;
        const auto digit = static_cast<std::size_t>(macro[p] - '0');
        if (!assignments.pending[digit]) continue;
        // A value that runs to the end of the data is no complete statement: it stays
        // as it was, and the search goes on after the command.
        std::size_t closing = FindClosingTilde(macro, p + 4);
        if (closing == n) continue;
        Append(out, macro, p, p + 4);
        WriteValue(out, assignments.values[digit]);
        assignments.pending[digit] = false;
        --assignments.pendingCount;
        p = closing;
        if (assignments.pendingCount == 0) break;
    }
    Append(out, macro, p, n);
    return out;
}

JobMacro ReadJobMacro(const std::string& name, bool forUpdate) {
    JobMacro macro;
    UpdateRefusal refusal = UpdateRefusal::None;
    auto file = forUpdate ? OpenForUpdate(name, &refusal) : OpenForRead(name);
    if (!file) {
        macro.reason = errno;
        if (refusal == UpdateRefusal::InUse) macro.outcome = ReadOutcome::InUse;
        return macro;
    }
    const std::uint64_t size = file->Size();
    if (size > kMacroLimit) {
        macro.outcome = ReadOutcome::TooBig;
        return macro;
    }
    if (!TakeBuffer(macro.bytes, static_cast<std::size_t>(size))) {
        macro.outcome = ReadOutcome::NoMemory;
        macro.bytes.clear();
        return macro;
    }
    std::size_t got = file->Read(macro.bytes.data(), macro.bytes.size());
    macro.bytes.resize(got);
    if (forUpdate) {
        macro.held = std::move(file);
    } else {
        file->Close();
    }
    // The prefix is tested before any output exists, so a file that is not a macro is
    // never touched.
    const WpPrefix prefix = got < kWpPrefixSize ? WpPrefix() : WpPrefix::FromBytes(macro.bytes.data());
    const MacroTest test = got < kWpPrefixSize ? MacroTest::NotMacro : TestMacro(prefix, got, got);
    if (test != MacroTest::Macro) {
        macro.outcome = test == MacroTest::Encrypted ? ReadOutcome::Encrypted
                        : test == MacroTest::Damaged ? ReadOutcome::Damaged
                                                      : ReadOutcome::NotMacro;
        if (test == MacroTest::Damaged) macro.damage = DamagedMacroMessage(name, prefix, got);
        macro.bytes.clear();
        return macro;
    }
    macro.outcome = ReadOutcome::Read;
    return macro;
}

int Run(const Args& args) {
    ShowBanner(StdOut(), kVersionLine, kYears);
    if (args.size() >= 2) return RunSingle(args);
    if (args.size() == 1 && !args[0].empty() && args[0][0] == '@') return RunCommandFile(args[0].substr(1));
    for (const char* line : kUsage) Console() << line << "\n";
    return 0;
}

}  // namespace assign

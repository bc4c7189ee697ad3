// quillkit verify: every macro converted to text (and, when asked, to a document) and
// read back in memory, word for word, under each space character asked for.
#include <iostream>
#include <memory>
#include <sstream>

#include "common/macro_file.h"
#include "common/wp_prefix.h"
#include "converter/convert_input.h"
#include "converter/text_to_macro.h"
#include "quillkit/archive.h"
#include "quillkit/commands.h"
#include "quillkit/conversion.h"
#include "quillkit/batched_jobs.h"
#include "quillkit/job_pool.h"
#include "quillkit/memory_file.h"
#include "quillkit/progress.h"

namespace quillkit_cli {

namespace {

using namespace quillkit;
using Words = std::vector<std::uint16_t>;

struct VerifyOptions {
    std::vector<std::string> sources;
    ConverterOptions converter;
    bool document = false;
    WalkOptions walk;
};

// One way through and back: a space character for the text, or the document.
struct Trip {
    std::string label;   // "text, space ." or "document"
    converter::Settings settings;
    bool document = false;
};

// What Check found for one file. Run looks at failure first, then macro, then differences, so a
// file whose first trip differs and whose second fails counts as failed only.
struct Checked {
    bool macro = false;             // false: a text or document, passed over
    std::vector<std::string> differences;
    std::optional<Failure> failure;
};

// The body words of a macro's bytes, as the converter reads a body: from bodyOffset to
// the end, a first word 0x0002 skipped.
Words BodyOf(const std::string& macro, bool& skippedLead) {
    Words words;
    skippedLead = false;
    // Too short to hold a prefix, so there is no body offset to read and the result is empty.
    if (macro.size() < kWpPrefixSize) return words;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(macro.data());
    // The body offset is the little-endian number at byte 4 of the prefix. An odd last byte is
    // dropped: with offset 16 and 21 bytes, words are read at 16 and 18, and byte 20 is left out.
    // An offset past the end gives no words.
    for (std::size_t at = ReadLe32(bytes + 4); at + 1 < macro.size(); at += 2) words.push_back(ReadLe16(bytes + at));
    if (!words.empty() && words.front() == kBodyLeadWord) {
        words.erase(words.begin());
        // Tells the caller that its word indexes now start one word later in the file.
        skippedLead = true;
    }
    return words;
}

// Four digits at least, zero-filled: 2 gives 0x0002. That is six characters and the closing zero,
// which fit the eight bytes.
std::string Hex(std::uint16_t word) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", word);
    return text;
}

// SetUp fills the name table and the list of trips, and Run then has Check take each collected
// file through all the trips. The options are held by reference, so they must outlive the run.
class VerifyRun {
public:
    explicit VerifyRun(const VerifyOptions& options) : options_(options) {}

    int Run() {
        // A failed setup gives 2, apart from the 1 that stands for macros that differ or fail.
        if (!SetUp()) return 2;
        ArchiveOptions archiveOptions;
        archiveOptions.hidden = options_.walk.hidden;
        Archive archive = CollectArchive(options_.sources, archiveOptions,
                                         [](const ArchiveEntry& entry) { return HasWordPerfectMagic(entry.path); });
        std::uint64_t totalBytes = 0;
        for (const ArchiveEntry& entry : archive.entries) totalBytes += entry.size;
        ProgressLine progress(archive.entries.size(), totalBytes, !options_.walk.quiet);
        // Entries that could not be collected count as failed from the start, and those passed
        // over while collecting count as passed, so the summary and the exit status cover them
        // too.
        std::size_t exact = 0, differ = 0, failed = archive.problems.size(), passed = archive.passedOver;
        std::vector<std::string> failures;
        // Zero jobs means that no number was chosen, and DefaultJobs decides.
        unsigned jobs = options_.walk.jobs == 0 ? DefaultJobs() : options_.walk.jobs;
        // The first lambda checks one entry, the second books its result. The counters and the
        // failure list have no lock, so the second must not run on two threads at once.
        RunBatchedJobs<Checked>(
            archive.entries.size(), jobs, [&](std::size_t i) { return Check(archive.entries[i].path); },
            [&](std::size_t i, Checked& checked) {
                const ArchiveEntry& entry = archive.entries[i];
                progress.Done(entry.size, entry.path);
                if (checked.failure) {
                    ++failed;
                    failures.push_back(entry.path + ": " + checked.failure->Text());
                } else if (!checked.macro) {
                    ++passed;
                } else if (checked.differences.empty()) {
                    ++exact;
                } else {
                    ++differ;
                    // The progress line is taken off before the differences are printed, or the
                    // two would mix on a terminal.
                    progress.Erase();
                    for (const std::string& line : checked.differences) std::cout << entry.path << ": " << line << "\n";
                }
            });
        progress.Erase();
        // Only the texts are added here; the number of problems is already in failed.
        for (const ArchiveProblem& problem : archive.problems) failures.push_back(problem.path + ": " + problem.reason);
        // Differences go to standard output and the summary to standard error; flushing first
        // keeps them in that order when both reach the same terminal.
        std::cout.flush();
        if (!options_.walk.quiet) {
            std::cerr << exact << " came back exactly, " << differ << " did not, " << failed << " failed";
            if (passed > 0) std::cerr << ", " << passed << " passed over";
            std::cerr << "\n";
        }
        // Failures are listed even when quiet, which drops only the progress line and the summary.
        for (const std::string& line : failures) std::cerr << line << "\n";
        // Files passed over do not spoil the result: 0 needs only that nothing differed and
        // nothing failed.
        return differ == 0 && failed == 0 ? 0 : 1;
    }

private:
    bool SetUp() {
        std::vector<std::string> warnings;
        std::optional<Failure> failure = Collecting(
            [&] {
                converter::Settings base = MakeSettings(options_.converter);
                table_ = LoadNames(base);
                std::vector<std::string> spaces = options_.converter.spaces;
                // With no space character asked for, there is still one text trip, using this
                // code.
                if (spaces.empty()) spaces.push_back("\\250");
                for (const std::string& space : spaces) {
                    // An empty space option is shown as '' so that the label does not end in
                    // nothing.
                    Trip trip{"text, space " + (space.empty() ? std::string("''") : space), base, false};
                    trip.settings.spaceChar = SpaceCharOf(space);
                    trips_.push_back(trip);
                }
                // The document trip comes once, after the text trips, with the base settings,
                // however many space characters were given.
                if (options_.document) trips_.push_back({"document", base, true});
            },
            warnings);
        if (failure) {
            Complain(failure->Text());
            return false;
        }
        return true;
    }

    // Takes one file through every trip and notes at most one difference per trip. Failures are
    // returned in the result, so one bad file does not stop the others.
    Checked Check(const std::string& path) {
        Checked checked;
        std::vector<std::string> warnings;
        checked.failure = Collecting(
            [&] {
                OpenedInput input = OpenClassified(path, table_);
                // Leaves macro false, which Run counts as passed over.
                if (input.fileKind != FileKind::Macro) return;
                checked.macro = true;
                // The bytes are read again straight from the path, so the words compared against
                // come from the file itself and not from the converter under test.
                std::optional<std::string> bytes = ReadWholeFile(path);
                if (!bytes) FatalError("Cannot find or open " + path, errno);
                bool skippedLead = false;
                Words original = BodyOf(*bytes, skippedLead);
                // The body the reader gives back always ends in a zero word.
                if (original.empty() || original.back() != 0) original.push_back(0);
                for (const Trip& trip : trips_) {
                    Words back = ThereAndBack(input, path, trip);
                    std::size_t at = 0;
                    while (at < original.size() && at < back.size() && original[at] == back[at]) ++at;
                    // Both lists must be used up. If one is merely the start of the other, that is
                    // a difference too, and at then points at the first word the shorter one
                    // lacks.
                    if (at == original.size() && at == back.size()) continue;
                    // Turns the word index into a file offset, counting a skipped lead word: with
                    // the body at 16, index 3 and a lead word, 16 + 2 * (3 + 1) = 24.
                    std::uint64_t offset = input.kind.prefix.bodyOffset + 2 * (at + (skippedLead ? 1 : 0));
                    std::ostringstream line;
                    line << "word " << at << " (offset " << offset << ") ";
                    if (at < original.size() && at < back.size())
                        line << "came back as " << Hex(back[at]) << ", not " << Hex(original[at]);
                    else if (at < original.size())
                        line << Hex(original[at]) << " and the rest did not come back";
                    else
                        line << "more words came back than there were (" << Hex(back[at]) << ")";
                    line << " (" << trip.label << ")";
                    checked.differences.push_back(line.str());
                }
            },
            warnings);
        return checked;
    }

    // The macro through text or a document and back, in memory; the words it gives.
    Words ThereAndBack(OpenedInput& input, const std::string& path, const Trip& trip) {
        // Each thread keeps one memory file and uses it again for every trip, so checks running
        // side by side never write into the same one.
        thread_local std::unique_ptr<BinaryFile> there;
        if (!there) there = std::make_unique<BinaryFile>(MemoryFile());
        Rewrite(*there);
        // All trips read the same open input, so the position is set behind the prefix again after
        // whatever the trip before read.
        input.file.Seek(kWpPrefixSize);
        converter::Settings settings = trip.settings;
        settings.documentOutput = trip.document;
        FileSink thereSink(*there);
        converter::ConvertClassified(input.file, input.kind, path, table_, settings, thereSink);
        there->Seek(0);
        // What was written is now a text or a document, so it is classified afresh instead of
        // using the macro's kind.
        ClassifiedInput kind = ClassifyInput(*there, path);
        StringSink back;
        converter::Settings reading = trip.settings;
        // The way back must give a macro even on the document trip; the space character stays the
        // one the text was written with.
        reading.documentOutput = false;
        converter::ConvertClassified(*there, kind, path, table_, reading, back);
        bool skipped = false;
        // The lead word is dropped here as it is from the original, so its presence on one side
        // alone is no difference.
        return BodyOf(back.bytes, skipped);
    }

    const VerifyOptions& options_;
    KeyNameTable table_;
    std::vector<Trip> trips_;
};

}  // namespace

void AddVerifyCommand(CLI::App& app, Runner& runner) {
    auto options = std::make_shared<VerifyOptions>();
    CLI::App* command = app.add_subcommand("verify", "check that every macro converts to text and back exactly");
    command->footer(
        "Check that every macro of the SOURCE files and folders converts to text and back to the very same words, "
        "in memory (nothing is written). Each macro that does not is listed with its first differing word.");
    command->add_option("SOURCE", options->sources, "the macros and folders to check")->required()->type_name("");
    AddConverterOptions(*command, options->converter, true, true);
    command->add_flag("--document", options->document, "also through a WordPerfect 5 document and back");
    AddWalkOptions(*command, options->walk, "macros checked");
    command->add_flag("-q,--quiet", options->walk.quiet, "no progress line or summary");
    // The shared pointer is copied into the stored job, which keeps the options alive for the
    // reference VerifyRun holds.
    command->callback([options, &runner] { runner = [options] { return VerifyRun(*options).Run(); }; });
}

}  // namespace quillkit_cli

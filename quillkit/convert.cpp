// quillkit convert: every macro, text and document of the sources into a mirrored
// tree, on every core, with one name table, a summary and a manifest.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "common/dos_names.h"
#include "common/safe_output.h"
#include "common/standard_input.h"
#include "common/wp_prefix.h"
#include "converter/convert_input.h"
#include "quillkit/archive.h"
#include "quillkit/batched_jobs.h"
#include "quillkit/commands.h"
#include "quillkit/conversion.h"
#include "quillkit/job_pool.h"
#include "quillkit/progress.h"

namespace quillkit_cli {

namespace {

using namespace quillkit;

// Every positional word lands in paths, because sources and DEST differ only by position; Run
// takes the last word as DEST.
struct ConvertOptions {
    std::vector<std::string> paths;   // the sources, then DEST
    // Empty is not the same as "text": empty converts macros to text and the rest to macros, while
    // "text" takes macros and passes over the rest.
    std::string to;
    ConverterOptions converter;
    WalkOptions walk;
    bool force = false;
    std::string manifest;
};

// Also the keys of the counts in ConvertAll. PassedOver marks an input that --to leaves out; it is
// no failure and does not change the exit status.
enum class Status { Converted, UpToDate, Failed, PassedOver };

const char* StatusName(Status status) {
    switch (status) {
        case Status::Converted:
            return "converted";
        case Status::UpToDate:
            return "up to date";
        case Status::PassedOver:
            return "passed over";
        // Leaves the switch for the return below it, so a value outside the enumeration reads as
        // failed too.
        case Status::Failed:
            break;
    }
    return "failed";
}

// One input and what is to become of it, settled before anything is written.
struct Plan {
    ArchiveEntry entry;
    FileKind kind = FileKind::Text;   // as the first bytes tell it
    std::string output;               // the output's path ("" when passed over)
    std::string outputRelative;       // below DEST
    std::optional<Failure> refused;   // fails without being opened
};

// What ConvertOne hands back for one plan. The status starts as Failed, and the path for a refused
// plan relies on that: it returns with a failure and sets no status.
struct Outcome {
    Status status = Status::Failed;
    FileKind kind = FileKind::Text;
    // Set once a macro has been opened, so a macro that fails later still has it, and one found up
    // to date, which is not opened, has none. Record writes product, version and description only
    // where it is set.
    std::optional<WpPrefix> prefix;
    std::string description;
    std::vector<std::string> warnings;
    std::optional<Failure> failure;
};

// The kind of a file by its first bytes, as the converter will tell it.
FileKind PeekKind(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; O_NOCTTY
    // keeps a terminal from becoming the controlling one.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return FileKind::Text;
    std::uint8_t bytes[kWpPrefixSize];
    ssize_t got = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    // A failed read gives -1 and falls in here with the short files; the cast keeps the comparison
    // signed, without which -1 would become a huge number and pass.
    if (got < static_cast<ssize_t>(sizeof bytes)) return FileKind::Text;
    WpPrefix prefix = WpPrefix::FromBytes(bytes);
    if (!IsWpFile(prefix)) return FileKind::Text;
    return prefix.fileType == kFileTypeDocument ? FileKind::Document : FileKind::Macro;
}

// The absolute path a name stands for, links followed as far as the path exists.
std::string RealPath(const std::string& name) {
    std::string path = FullName(name);
    std::string tail;
    // Cuts names off the end until realpath succeeds, then puts them back. If /data/out is a link
    // to /srv/x and new does not exist, /data/out/new fails, the tail becomes "/new", /data/out
    // resolves and the result is /srv/x/new.
    for (;;) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr) return std::string(resolved) + tail;
        std::size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || path == "/") return FullName(name);
        tail = path.substr(slash) + tail;
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
}

// Compares text, so both paths must be resolved first. The slash added to the folder keeps /a/bc
// from counting as inside /a/b; a folder counts as inside itself.
bool Inside(const std::string& path, const std::string& folder) {
    if (path == folder) return true;
    std::string prefix = folder.back() == '/' ? folder : folder + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

// "DEST" and "DEST/" give the same result, and an empty folder leaves the relative path as it is.
std::string JoinPath(const std::string& folder, const std::string& relative) {
    return folder.empty() || folder.back() == '/' ? folder + relative : folder + "/" + relative;
}

// The real path of an output: its folder's, found once a folder, and its own name; an
// output that is already a link is resolved whole.
std::string RealOutputPath(const std::string& output, std::map<std::string, std::string>& folders) {
    struct stat st;
    // lstat looks at the link itself, where stat would follow it. Without this branch, two output
    // names leading to one file through a link would look like two different files.
    if (::lstat(output.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return RealPath(output);
    const std::string dir = DirectoryPart(output);
    // The cache is keyed by the folder as written, so two spellings of one folder take two entries
    // that hold the same real path.
    auto found = folders.find(dir);
    if (found == folders.end()) found = folders.emplace(dir, RealPath(dir.empty() ? "." : dir)).first;
    return JoinPath(found->second, BaseName(output));
}

// Makes every missing folder of the path's directory part. A folder made or found once
// in the run is not looked at again: thousands of outputs share a few folders.
bool MakeFolders(const std::string& file) {
    static std::mutex mutex;
    static std::set<std::string> ready;
    std::string dir = DirectoryPart(file);
    {
        std::lock_guard lock(mutex);
        if (ready.count(dir) != 0) return true;
    }
    // Stops at each slash and at the end: "out/a" makes "out" at 3 and "out/a" at 5. Starting at 1
    // steps over the leading slash of an absolute path.
    for (std::size_t at = 1; at <= dir.size(); ++at) {
        if (at < dir.size() && dir[at] != '/') continue;
        std::string part = dir.substr(0, at);
        if (part.empty() || part == "/") continue;
        // The lock is not held here, so two workers may make the same folder at once; EEXIST lets
        // the later one go on.
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    // EEXIST also comes back when a plain file has the name, so the whole path is looked at once
    // more before it counts as a folder.
    struct stat st;
    if (!dir.empty() && (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        if (errno == 0) errno = ENOTDIR;
        return false;
    }
    // Entered only after the check above, so a folder that could not be made is tried again for
    // the next output that needs it.
    std::lock_guard lock(mutex);
    ready.insert(dir);
    return true;
}

// True when a is not older than b. Nanoseconds count only when the seconds are equal: 6 s 0 ns
// beats 5 s 900 ns, and equal times give true.
bool NewerOrSame(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec >= b.tv_nsec;
}

// One run of the command. SetUp and PlanAll fill the members; ConvertAll then has workers read
// them without a lock, so settings, table and plans must not change once the jobs start.
class ConvertRun {
public:
    explicit ConvertRun(const ConvertOptions& options) : options_(options) {}

    // Returns the exit status: 2 when the run is refused before converting, 1 when something
    // failed, else 0.
    int Run() {
        if (options_.paths.size() < 2) {
            Complain("convert needs at least one SOURCE and a DEST (see quillkit convert --help)");
            return 2;
        }
        std::vector<std::string> sources(options_.paths.begin(), options_.paths.end() - 1);
        dest_ = options_.paths.back();
        if (!SetUp()) return 2;
        // Comes before the check for "-" among the sources, since standard input is allowed only
        // with this destination.
        if (dest_ == "-") return ToStandardOutput(sources);
        for (const std::string& source : sources)
            if (source == "-") {
                Complain("standard input (-) is converted to standard output only: quillkit convert - -");
                return 2;
            }
        if (!PlanAll(sources)) return 2;
        return ConvertAll();
    }

private:
    bool SetUp() {
        if (!options_.to.empty() && options_.to != "text" && options_.to != "macro" && options_.to != "document") {
            Complain("--to takes text, macro or document");
            return false;
        }
        // An empty --to gives Text here, the form for macros; Takes looks at the option itself to
        // tell the two cases apart.
        form_ = options_.to == "document" ? TargetForm::Document
                : options_.to == "macro"  ? TargetForm::Macro
                                          : TargetForm::Text;
        std::vector<std::string> warnings;
        // A bad setting or name table stops with an exception; Collecting turns it into a failure,
        // so it ends as a message and exit status 2.
        std::optional<Failure> failure = Collecting(
            [&] {
                settings_ = MakeSettings(options_.converter);
                settings_.documentOutput = form_ == TargetForm::Document;
                table_ = LoadNames(settings_);
            },
            warnings);
        if (failure) {
            Complain(failure->Text());
            return false;
        }
        return true;
    }

    // Whether this kind of input is converted by this run (--to restricts it).
    bool Takes(FileKind kind) const {
        if (options_.to.empty()) return true;
        // With text or document the right side is true, so macros are taken; with macro it is
        // false, so texts and documents are taken.
        return (kind == FileKind::Macro) == (form_ != TargetForm::Macro);
    }

    int ToStandardOutput(const std::vector<std::string>& sources) {
        if (sources.size() != 1) {
            Complain("a DEST of - (standard output) takes one SOURCE: a file or - (standard input)");
            return 2;
        }
        const std::string& source = sources.front();
        std::vector<std::string> warnings;
        std::optional<Failure> failure = Collecting(
            [&] {
                std::optional<BinaryFile> file = OpenInput(source);
                if (!file) FatalError("Cannot find or open " + source, errno);
                ClassifiedInput kind = ClassifyInput(*file, source);
                // A macro is refused when its prefix does not fit the loaded table; texts and
                // documents skip this test.
                if (kind.kind == InputKind::Macro &&
                    !TableMatchesMacro(table_.ProductType(), table_.MajorVersion(), table_.MinorVersion(), kind.prefix))
                    FatalError(kTableMismatchMessage);
                SafeOutput output;
                if (!output.Create("/dev/stdout")) FatalError("Unable to create standard output", errno);
                converter::ConvertClassified(*file, kind, source, table_, settings_, output);
                output.Commit();
            },
            warnings);
        // Warnings go to standard error, so they do not mix with the converted bytes on standard
        // output.
        for (const std::string& warning : warnings) std::cerr << warning << "\n";
        if (failure) {
            std::cerr << failure->Text() << "\n";
            return 1;
        }
        return 0;
    }

    // Settles every output name and makes all refusals that stop the run before the first write. A
    // clash between two outputs refuses only the later input; an output that would replace an
    // input stops everything.
    bool PlanAll(const std::vector<std::string>& sources) {
        struct stat destStat;
        if (::stat(dest_.c_str(), &destStat) == 0 && !S_ISDIR(destStat.st_mode)) {
            Complain("DEST " + dest_ + " is not a folder");
            return false;
        }
        std::string realDest = RealPath(dest_);
        for (const std::string& source : sources) {
            struct stat st;
            // With SOURCE /work and DEST /work/out, a second run would find the first run's
            // outputs among its inputs. DEST equal to SOURCE is refused too. A source that is a
            // single file is not tested here.
            if (::stat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && Inside(realDest, RealPath(source))) {
                Complain("DEST " + dest_ + " lies inside SOURCE " + source +
                         ": its outputs would be taken as inputs; nothing was written");
                return false;
            }
        }
        ArchiveOptions archiveOptions;
        archiveOptions.hidden = options_.walk.hidden;
        // Decides which files found are inputs: those with a mirrored text's name, else those with
        // the WordPerfect magic. The name is tested first, so the magic is looked at only when the
        // name does not settle it.
        archive_ = CollectArchive(sources, archiveOptions, [](const ArchiveEntry& entry) {
            std::size_t slash = entry.relative.rfind('/');
            std::string name = slash == std::string::npos ? entry.relative : entry.relative.substr(slash + 1);
            return IsMirroredTextName(name) || HasWordPerfectMagic(entry.path);
        });
        // Files are known by device and inode, so an input reached through a link or a second hard
        // link is still recognised. Inputs that --to passes over are entered too and are protected
        // as well.
        std::set<std::pair<dev_t, ino_t>> inputs;
        std::map<std::string, std::size_t> outputs;
        std::map<std::string, std::string> realFolders;
        for (ArchiveEntry& entry : archive_.entries) {
            Plan plan;
            // Must come before the entry is moved into the plan, which may leave its path empty.
            plan.kind = PeekKind(entry.path);
            plan.entry = std::move(entry);
            struct stat st;
            if (::stat(plan.entry.path.c_str(), &st) == 0) inputs.insert({st.st_dev, st.st_ino});
            if (Takes(plan.kind)) {
                // The form matters for macros only; texts and documents become macros whatever
                // form_ says.
                plan.outputRelative =
                    MirroredName(plan.entry.relative, plan.kind, plan.kind == FileKind::Macro ? form_ : TargetForm::Macro);
                plan.output = JoinPath(dest_, plan.outputRelative);
                // plans_.size() is the index this plan gets at the push_back below. Refused and
                // passed-over plans are pushed too, so the index stays right and the message can
                // name the input that came first.
                auto [at, fresh] = outputs.emplace(RealOutputPath(plan.output, realFolders), plans_.size());
                if (!fresh)
                    plan.refused = Failure{"Output " + plan.output + " is written already from " +
                                           plans_[at->second].entry.path + "; not converted", 0};
            }
            plans_.push_back(std::move(plan));
        }
        // The entries have been moved from and are of no more use; the archive's problems and its
        // passedOver count are still needed by ConvertAll.
        archive_.entries.clear();
        // A second pass, because an output may match an input that comes later in the list.
        // Outputs that do not exist yet cannot replace anything and are skipped.
        for (const Plan& plan : plans_) {
            struct stat st;
            if (plan.output.empty() || ::stat(plan.output.c_str(), &st) != 0) continue;
            if (inputs.count({st.st_dev, st.st_ino}) != 0) {
                Complain("the output " + plan.output + " of " + plan.entry.path +
                         " would replace an input; nothing was written");
                return false;
            }
        }
        return true;
    }

    // Runs on several threads at once, so it reads the members and writes only to its own outcome.
    Outcome ConvertOne(const Plan& plan) {
        Outcome outcome;
        outcome.kind = plan.kind;
        if (plan.refused) {
            outcome.failure = plan.refused;
            return outcome;
        }
        if (plan.output.empty()) {
            outcome.status = Status::PassedOver;
            return outcome;
        }
        // Convert fills the outcome directly rather than returning it, so the kind, prefix and
        // description found before a stop are kept for the manifest.
        outcome.failure = Collecting([&] { Convert(plan, outcome); }, outcome.warnings);
        if (outcome.failure) outcome.status = Status::Failed;
        return outcome;
    }

    void Convert(const Plan& plan, Outcome& outcome) {
        struct stat in, out;
        // An empty output, or one that is not a regular file, does not count as up to date. An
        // equal time does, and if either stat fails the input is converted.
        if (!options_.force && ::stat(plan.entry.path.c_str(), &in) == 0 && ::stat(plan.output.c_str(), &out) == 0 &&
            S_ISREG(out.st_mode) && out.st_size > 0 && NewerOrSame(out.st_mtim, in.st_mtim)) {
            outcome.status = Status::UpToDate;
            return;
        }
        OpenedInput input = OpenClassified(plan.entry.path, table_);
        // The kind found on opening replaces the one peeked at while planning.
        outcome.kind = input.fileKind;
        if (input.fileKind == FileKind::Macro) {
            outcome.prefix = input.kind.prefix;
            outcome.description = DescriptionUtf8(input.description);
        }
        // Folders are made only now, so an input that is up to date or cannot be opened makes
        // none.
        if (!MakeFolders(plan.output)) FatalError("Unable to create " + plan.output, errno);
        SafeOutput output;
        if (!output.CreateExact(plan.output)) FatalError("Unable to create " + plan.output, errno);
        converter::ConvertClassified(input.file, input.kind, plan.entry.path, table_, settings_, output);
        output.Commit();
        // Set after Commit, so a stop in any step above leaves the outcome failed.
        outcome.status = Status::Converted;
    }

    int ConvertAll() {
        // Flushing is put off for the single outputs and done once for all of them by
        // SyncFileSystems below.
        SetDeferredSync(true);
        std::uint64_t totalBytes = 0;
        for (const Plan& plan : plans_) totalBytes += plan.entry.size;
        ProgressLine progress(plans_.size(), totalBytes, !options_.walk.quiet);
        std::map<Status, std::size_t> counts;
        std::size_t warned = 0;
        std::vector<std::string> warningLines, failureLines;
        nlohmann::json records = nlohmann::json::array();
        unsigned jobs = options_.walk.jobs == 0 ? DefaultJobs() : options_.walk.jobs;
        // The first function converts; the second gathers results into counts and lists without a
        // lock, so its calls must not overlap.
        RunBatchedJobs<Outcome>(
            plans_.size(), jobs, [&](std::size_t i) { return ConvertOne(plans_[i]); },
            [&](std::size_t i, Outcome& outcome) {
                const Plan& plan = plans_[i];
                ++counts[outcome.status];
                // Counts files, not warnings: a file with three warnings adds one, and it may be
                // counted as failed or converted as well.
                if (!outcome.warnings.empty()) ++warned;
                for (const std::string& warning : outcome.warnings) warningLines.push_back(plan.entry.path + ": " + warning);
                if (outcome.failure) failureLines.push_back(plan.entry.path + ": " + outcome.failure->Text());
                if (!options_.manifest.empty()) records.push_back(Record(plan, outcome));
                progress.Done(plan.entry.size, plan.entry.path);
            });
        // What the walk could not take in has no plan, so it joins the failures here; its record
        // has just path, status and reason.
        for (const ArchiveProblem& problem : archive_.problems) {
            ++counts[Status::Failed];
            failureLines.push_back(problem.path + ": " + problem.reason);
            if (!options_.manifest.empty())
                records.push_back({{"path", problem.path}, {"status", "failed"}, {"reason", problem.reason}});
        }
        // The progress line is cleared before anything below writes to standard error.
        progress.Erase();
        int status = 0;
        // The output folders, each once, tell SyncFileSystems what to flush; DEST may hold links
        // or mounts that lead to other file systems. With no outputs planned, DEST stands in.
        std::vector<std::string> written;
        for (const Plan& plan : plans_)
            if (!plan.output.empty()) written.push_back(DirectoryPart(plan.output));
        if (written.empty()) written.push_back(dest_);
        std::sort(written.begin(), written.end());
        written.erase(std::unique(written.begin(), written.end()), written.end());
        // A failure here sets the exit status but does not add to the failed count, as it belongs
        // to no single input.
        if (!SyncFileSystems(written)) {
            failureLines.push_back(dest_ + ": the outputs could not be flushed to disk\n" + ReasonLine(errno));
            status = 1;
        }
        if (!options_.manifest.empty() && !WriteManifest(records, counts, warned)) status = 1;
        if (!options_.walk.quiet)
            for (const std::string& line : warningLines) std::cerr << line << "\n";
        std::size_t failed = counts[Status::Failed];
        if (!options_.walk.quiet) {
            std::cerr << counts[Status::Converted] << " converted, " << counts[Status::UpToDate] << " up to date, "
                      << warned << " with warnings, " << failed << " failed";
            std::size_t passed = counts[Status::PassedOver] + archive_.passedOver;
            if (passed > 0) std::cerr << ", " << passed << " passed over";
            std::cerr << "\n";
        }
        // Written even with --quiet, which holds back the warnings and the summary.
        for (const std::string& line : failureLines) std::cerr << line << "\n";
        return failed > 0 ? 1 : status;
    }

    nlohmann::json Record(const Plan& plan, const Outcome& outcome) const {
        nlohmann::json record = {{"path", plan.entry.path},
                                 {"kind", KindName(outcome.kind)},
                                 {"size", plan.entry.size},
                                 {"status", StatusName(outcome.status)}};
        // Null marks an input that was passed over; a refused one still names the output it would
        // have had.
        record["output"] = plan.output.empty() ? nlohmann::json(nullptr) : nlohmann::json(plan.output);
        if (outcome.prefix) {
            record["product"] = outcome.prefix->productType;
            record["version"] = std::to_string(outcome.prefix->majorVersion) + "." +
                                std::to_string(outcome.prefix->minorVersion);
            record["description"] = outcome.description;
        }
        record["warnings"] = outcome.warnings;
        if (outcome.failure) record["reason"] = outcome.failure->Text();
        return record;
    }

    // The counts are not const because operator[] adds a zero for a status that did not occur.
    bool WriteManifest(const nlohmann::json& records, std::map<Status, std::size_t>& counts, std::size_t warned) {
        nlohmann::json manifest = {{"files", records},
                                   {"converted", counts[Status::Converted]},
                                   {"up to date", counts[Status::UpToDate]},
                                   {"with warnings", warned},
                                   {"failed", counts[Status::Failed]},
                                   {"passed over", counts[Status::PassedOver] + archive_.passedOver}};
        // A path may hold bytes that are not valid UTF-8; with replace they become the replacement
        // character, where the default handler would throw.
        std::string text = manifest.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        // Turned off first, because SyncFileSystems has already run and would not cover the
        // manifest.
        SetDeferredSync(false);
        std::vector<std::string> warnings;
        std::optional<Failure> failure = Collecting(
            [&] {
                SafeOutput output;
                if (!output.Create(options_.manifest)) FatalError("Unable to create " + options_.manifest, errno);
                output.Write(text.data(), text.size());
                output.Commit();
            },
            warnings);
        if (failure) Complain(failure->Text());
        return !failure;
    }

    // A reference, so the options must outlive the run; the runner set in AddConvertCommand holds
    // them by shared pointer.
    const ConvertOptions& options_;
    std::string dest_;
    TargetForm form_ = TargetForm::Text;
    converter::Settings settings_;
    KeyNameTable table_;
    Archive archive_;
    std::vector<Plan> plans_;
};

}  // namespace

void AddConvertCommand(CLI::App& app, Runner& runner) {
    // Shared because the parser writes into the options, and the runner reads them, after this
    // function has returned.
    auto options = std::make_shared<ConvertOptions>();
    CLI::App* command = app.add_subcommand("convert", "convert whole trees of macros, texts and documents");
    command->footer(
        "Convert every macro, text and WordPerfect 5 document of the SOURCE files and folders into the folder DEST, "
        "which mirrors their tree: LETTERS/MEMO.WPM becomes DEST/LETTERS/MEMO.WPM.txt, and MEMO.WPM.txt becomes "
        "MEMO.WPM again. 'quillkit convert - -' converts standard input to standard output.");
    // required() asks for one word only; Run checks that there are at least two.
    command->add_option("SOURCE... DEST", options->paths, "the files and folders to convert, then the output folder")
        ->required()
        ->type_name("");
    command->add_option("--to", options->to,
                        "what to write: text or document (from macros), macro (from texts and documents); "
                        "default: text from macros, macros from the rest")
        ->type_name("FORM");
    AddConverterOptions(*command, options->converter, true, false);
    AddWalkOptions(*command, options->walk, "files converted");
    command->add_flag("--force", options->force, "convert even where the output is newer than its input");
    command->add_option("--manifest", options->manifest, "write a JSON record of every input to FILE")
        ->type_name("FILE");
    command->add_flag("-q,--quiet", options->walk.quiet, "no progress line, warnings or summary; failures only");
    // Parsing only stores the run in runner; the conversion starts when runner is called.
    command->callback([options, &runner] { runner = [options] { return ConvertRun(*options).Run(); }; });
}

}  // namespace quillkit_cli

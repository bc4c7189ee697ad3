/*
 * Gives tests scratch directories, whole-file reads and writes, and a way to run a program as a
 * child process. RunProgram points the child's three streams at files in a TempDir and reads the
 * output back once the child has ended. For an unprivileged run it first asks ReachableProgram for
 * a usable path, which probes access in a forked child and, if that fails, copies the program and
 * its neighbouring data files into a staging area that lasts as long as the process. The code here
 * gives up root only in forked children, so the test process keeps its identity.
 */
#include "support/test_files.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace quillkit::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
    // mkdtemp replaces the six X characters in place, so after the call the string itself holds
    // the name of the new directory.
    std::string pattern = (fs::temp_directory_path() / "quillkit-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // Errors go into an error code because cleanup runs in a destructor, where a thrown exception
    // would end the process.
    std::error_code ec;
    // Make everything removable again, whatever a test did to the permissions.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // The iterator enters a directory only when it is advanced past it, so the owner's rights
        // are added here before the walk needs them.
        if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const { WriteFileBytes(*this / name, bytes); }

void TempDir::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    Write(name, std::string(bytes.begin(), bytes.end()));
}

std::string TempDir::Read(const std::string& name) const { return ReadFileBytes(*this / name); }

bool TempDir::Exists(const std::string& name) const {
    // lstat looks at the name itself, so a symbolic link whose target is gone still counts as
    // existing.
    struct stat st;
    return lstat((*this / name).c_str(), &st) == 0;
}

std::vector<std::string> TempDir::List() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// mkdtemp creates the directory with mode 0700, which keeps other users out until this call.
void TempDir::OpenToAll() const { chmod(path_.c_str(), 0777); }

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << bytes;
}

std::string ProgramFile(const std::string& name) { return std::string(QUILLKIT_BIN_DIR) + "/" + name; }

bool RunningAsRoot() { return geteuid() == 0; }

bool DropToUnprivilegedUser() {
    if (geteuid() != 0) return true;
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups. A failure at any step stops the chain and returns false.
    return setgroups(0, nullptr) == 0 && setgid(kUnprivilegedId) == 0 && setuid(kUnprivilegedId) == 0;
}

bool UnprivilegedCanAccess(const std::string& path, int mode) {
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    // The check runs in a child because dropping root cannot be undone. setuid called as root
    // changes the real user id too, and that is the one access() tests. _exit leaves without
    // running the parent's destructors and exit handlers a second time; status 0 means access was
    // granted.
    if (pid == 0) _exit(DropToUnprivilegedUser() && access(path.c_str(), mode) == 0 ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

// Ends the current test as skipped, with the reason in the test's report.
[[noreturn]] void SkipTest(const std::string& reason) {
    // GTEST_SKIP contains a return statement, so the lambda confines it to recording the skip. The
    // exception then leaves all the calling helpers at once, and googletest takes this exception
    // type as a result already reported.
    [&] { GTEST_SKIP() << reason; }();
    throw ::testing::AssertionException(
        ::testing::TestPartResult(::testing::TestPartResult::kSkip, __FILE__, __LINE__, reason.c_str()));
}

bool IsExecutableFile(const fs::path& path) {
    std::error_code ec;
    auto status = fs::status(path, ec);
    // One execute bit of the three is enough. fs::status follows symbolic links, so a link to a
    // program counts as a program.
    return !ec && fs::is_regular_file(status) &&
           (status.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) !=
               fs::perms::none;
}

bool IsConfigFile(const fs::path& path) {
    std::string extension = path.extension().string();
    // Folding to lower case makes ".CFG" match as well as ".cfg".
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".cfg";
}

// Copies of programs for the unprivileged user, made once per test process and removed
// when it ends (only by the process that made them: forked children leave them alone).
class StagingArea {
public:
    ~StagingArea() {
        if (!root_.empty() && getpid() == owner_) {
            std::error_code ec;
            fs::remove_all(root_, ec);
        }
    }

    std::string Stage(const std::string& program) {
        // A program is copied once; later requests for the same path string get the earlier copy.
        // Programs from one directory share a staged directory.
        auto found = copies_.find(program);
        if (found != copies_.end()) return found->second;
        fs::path original(program);
        fs::path directory = StagedDirectory(original.parent_path());
        fs::path copy = directory / original.filename();
        fs::copy_file(original, copy, fs::copy_options::overwrite_existing);
        fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        copies_[program] = copy.string();
        return copy.string();
    }

private:
    void MakeRoot() {
        if (!root_.empty()) return;
        std::error_code ec;
        std::vector<std::string> candidates = {fs::temp_directory_path(ec).string(), "/tmp", "/var/tmp", "/dev/shm"};
        for (const auto& base : candidates) {
            if (base.empty()) continue;
            std::string pattern = base + "/quillkit-programs-XXXXXX";
            if (!mkdtemp(pattern.data())) continue;
            // The mode is widened before the probe, since mkdtemp leaves the directory to its
            // owner alone.
            chmod(pattern.c_str(), 0755);
            // Mode 0755 on the new directory is not enough when a directory above it is closed, so
            // the candidate is tried as the unprivileged user. One that fails is removed and the
            // next base is tried.
            if (UnprivilegedCanAccess(pattern, X_OK)) {
                root_ = pattern;
                owner_ = getpid();
                return;
            }
            fs::remove_all(pattern, ec);
        }
        SkipTest("no directory that user " + std::to_string(kUnprivilegedId) +
                 " can enter could be made for a copy of the program (tried $TMPDIR, /tmp, /var/tmp, /dev/shm)");
    }

    // The copy of a program directory: its data and configuration files, without the
    // other programs.
    fs::path StagedDirectory(const fs::path& original) {
        auto found = directories_.find(original.string());
        if (found != directories_.end()) return found->second;
        MakeRoot();
        // Directories are numbered in the order they are staged, "0", "1" and so on, so equal file
        // names from different program directories cannot collide.
        fs::path staged = fs::path(root_) / std::to_string(directories_.size());
        fs::create_directory(staged);
        fs::permissions(staged, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        for (const auto& entry : fs::directory_iterator(original)) {
            if (!entry.is_regular_file() || IsExecutableFile(entry.path())) continue;
            fs::path target = staged / entry.path().filename();
            if (IsConfigFile(entry.path()))
                WriteFileBytes(target.string(), RewriteConfig(ReadFileBytes(entry.path().string()), staged));
            else
                fs::copy_file(entry.path(), target);
            // Copies are made readable for everyone, because the program reads them as another
            // user than the one that made them.
            chmod(target.c_str(), 0644);
        }
        directories_[original.string()] = staged;
        return staged;
    }

    // A configuration line "/x<absolute file name>" (or "-x") naming an existing file
    // gets the name of a copy of that file; every other line stays as it is.
    std::string RewriteConfig(const std::string& text, const fs::path& staged) {
        std::string result;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // The line end is kept apart from the line and put back afterwards: "\r\n", "\n" or
            // nothing for an unfinished last line. Unchanged lines therefore come out byte for
            // byte.
            start = end == std::string::npos ? text.size() : end + 1;
            std::string ending = end == std::string::npos ? "" : "\n";
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
                ending = "\r" + ending;
            }
            std::size_t p = line.find_first_not_of(" \t");
            std::size_t valueEnd = line.find_last_not_of(" \t");
            // The size test guards the index p + 2. In "/x/data/a.mrs" p is 0 and position 2 holds
            // the slash that starts the absolute name, so the value is "/data/a.mrs"; blanks
            // before the switch and after the name are kept.
            if (p != std::string::npos && line.size() > p + 2 && (line[p] == '/' || line[p] == '-') &&
                line[p + 2] == '/') {
                std::string value = line.substr(p + 2, valueEnd + 1 - (p + 2));
                std::error_code ec;
                if (fs::is_regular_file(value, ec)) {
                    // The running number keeps apart files with the same base name from different
                    // directories, such as "named-0-a.mrs" and "named-1-a.mrs".
                    fs::path copy = staged / ("named-" + std::to_string(named_++) + "-" + fs::path(value).filename().string());
                    fs::copy_file(value, copy);
                    chmod(copy.c_str(), 0644);
                    line = line.substr(0, p + 2) + copy.string() + line.substr(valueEnd + 1);
                }
            }
            result += line + ending;
        }
        return result;
    }

    std::string root_;
    pid_t owner_ = 0;
    int named_ = 0;
    std::map<std::string, std::string> copies_;
    std::map<std::string, fs::path> directories_;
};

}  // namespace

std::string ReachableProgram(const std::string& program) {
    if (!RunningAsRoot() || UnprivilegedCanAccess(program, X_OK)) return program;
    // Being static, the area keeps its copies for every later call and removes them when the
    // process ends.
    static StagingArea area;
    return area.Stage(program);
}

std::string ToolBanner(const std::string& versionLine) {
    return versionLine +
           "\n"
           "         Copyright (C) 2026 The Quillkit Project\n"
           "                          The Quillkit Project\n"
           "                          12 Tilde Row\n"
           "                          Inkwell, IN 46000\n"
           "\n";
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const RunOptions& options) {
    // The path is settled before the fork, so a copy is remembered by the test process and a skip
    // is raised there, not in the child.
    const std::string run = options.unprivileged ? ReachableProgram(program) : program;
    TempDir scratch;
    // Files take any amount of output without a reader, so the child cannot block on a full pipe
    // while the parent waits for it.
    std::string inPath = scratch / "stdin", outPath = scratch / "stdout", errPath = scratch / "stderr";
    WriteFileBytes(inPath, options.input);

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The streams are opened while the child still has the parent's rights: the scratch
        // directory is closed to the unprivileged user, but descriptors already open stay usable
        // after the drop.
        int in = open(inPath.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Failures before the program starts show up as exit statuses: 126 for the working
        // directory, 125 for giving up root and 127 for execv.
        if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(126);
        for (const auto& [key, value] : options.env) setenv(key.c_str(), value.c_str(), 1);
        if (options.unprivileged && !DropToUnprivilegedUser()) _exit(125);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(run.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(run.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ProgramResult result;
    // A program killed by signal 9 is reported as 128 + 9 = 137, as a shell does.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFileBytes(outPath);
    result.err = ReadFileBytes(errPath);
    return result;
}

}  // namespace quillkit::testing

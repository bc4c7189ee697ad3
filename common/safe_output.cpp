#include "common/safe_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>
#include <optional>

#include "common/dos_names.h"

namespace quillkit {

namespace {

// Follows symbolic links to the path that is finally written (which may not exist yet).
bool FollowLinks(std::string& path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char buffer[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
        if (n <= 0) {
            if (n == 0) errno = ENOENT;
            return false;
        }
        std::string link(buffer, static_cast<std::size_t>(n));
        if (link[0] != '/') link = DirectoryPart(path) + link;
        path = link;
    }
    errno = ELOOP;
    return false;
}

// Temporaries still being written. A run ended by a signal (Ctrl-C, a closed terminal, a
// reader of its standard output that went away) removes them before it ends, so that
// no half-written file is left beside the target.
constexpr int kPendingSlots = 64;   // one for each output being put in place at once
char gPendingPath[kPendingSlots][PATH_MAX];
volatile std::sig_atomic_t gPendingUsed[kPendingSlots];

void RemovePendingAndEnd(int signalNumber) {
    for (int i = 0; i < kPendingSlots; ++i)
        if (gPendingUsed[i]) ::unlink(gPendingPath[i]);
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

// Signals that the program leaves at their default (ending it) get the clean-up first;
// an ignored one (nohup) or one the program handles itself stays as it is.
void WatchEndingSignals() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    for (int signalNumber : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE}) {
        struct sigaction current;
        if (::sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction cleanUp = {};
        cleanUp.sa_handler = RemovePendingAndEnd;
        sigemptyset(&cleanUp.sa_mask);
        ::sigaction(signalNumber, &cleanUp, nullptr);
    }
}

// Outputs may be written by several threads at once.
std::mutex gPendingMutex;

int HoldPending(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    std::lock_guard lock(gPendingMutex);
    for (int i = 0; i < kPendingSlots; ++i) {
        if (gPendingUsed[i]) continue;
        std::memcpy(gPendingPath[i], path.c_str(), path.size() + 1);
        gPendingUsed[i] = 1;
        WatchEndingSignals();
        return i;
    }
    return -1;
}

void ReleasePending(int& slot) {
    if (slot >= 0) gPendingUsed[slot] = 0;
    slot = -1;
}

// The descriptor that a name for one of the program's own open files stands for
// (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N).
std::optional<int> DescriptorNamed(const std::string& path) {
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (std::string_view directory : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.compare(0, directory.size(), directory) != 0) continue;
        std::string digits = path.substr(directory.size());
        if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return std::stoi(digits);
    }
    return std::nullopt;
}

bool gUnnamedOutputs = true;

// Whether /proc lists the program's open files, asked once a run.
bool ProcFdAvailable() {
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

void GiveOwner(int fd, const struct stat& original) {
    if (original.st_uid == ::geteuid() && original.st_gid == ::getegid()) return;
    if (::fchown(fd, original.st_uid, original.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), original.st_gid) != 0) {
        // Then it belongs to the user who wrote it.
    }
}

// Gives the unnamed file open on fd the name path, through its link in /proc; false
// (errno set) when that fails, EEXIST when the name is taken.
bool LinkUnnamed(int fd, const std::string& path) {
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST) return false;
    return false;
}

// ---- Temporaries ----
// Every temporary this writer names beside a target is "." + the target's name + "." +
// the writing process's id + "-" + a counter or six letters and digits, and is locked
// by its writer while it is open. A run killed outright (SIGKILL, a power loss) can
// leave one: a named temporary that was being written, or, in the moment between the
// link and the rename of an unnamed one, a complete copy of the new file beside the
// target it did not yet replace. The next output to that target removes them.

std::string TemporaryStem(const std::string& path) { return DirectoryPart(path) + "." + BaseName(path) + "."; }

// A name beside path that no entry has yet, for the last step before the rename.
std::string FreshName(const std::string& path, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    return TemporaryStem(path) + std::to_string(::getpid()) + "-" + std::to_string(++counter + attempt);
}

// The process id in an entry named as a temporary of the target named base, or 0.
pid_t TemporaryOwner(std::string_view entry, const std::string& base) {
    if (entry.size() <= base.size() + 2 || entry[0] != '.' || entry.compare(1, base.size(), base) != 0 ||
        entry[base.size() + 1] != '.')
        return 0;
    std::string_view rest = entry.substr(base.size() + 2);
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || dash + 1 == rest.size()) return 0;
    pid_t pid = 0;
    for (char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    for (char c : rest.substr(dash + 1))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return 0;
    return pid;
}

// Removes the entry if it is a temporary whose writer is gone: no process of that id
// exists, and no one holds the lock its writer held (a writer in another process
// namespace has an id that means nothing here, but still holds its lock).
void RemoveIfStale(int dirFd, const char* entry, const std::string& base) {
    const pid_t pid = TemporaryOwner(entry, base);
    if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) return;
    const int fd = ::openat(dirFd, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlinkat(dirFd, entry, 0);
    ::close(fd);
}

// The hidden entries of each directory, read once by a run that writes many outputs
// (deferred sync), so that thousands of outputs in one folder do not read it thousands
// of times. A temporary left by a process that ends later in the run is left for the
// next run.
std::vector<std::string> HiddenEntriesOnce(const std::string& dir, const std::string& base) {
    static std::mutex mutex;
    static std::map<std::string, std::vector<std::string>> hidden;
    std::lock_guard lock(mutex);
    auto found = hidden.find(dir);
    if (found == hidden.end()) {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(dir.empty() ? "." : dir.c_str())) {
            while (dirent* e = ::readdir(d))
                if (e->d_name[0] == '.') names.emplace_back(e->d_name);
            ::closedir(d);
        }
        found = hidden.emplace(dir, std::move(names)).first;
    }
    std::vector<std::string> mine;
    for (const std::string& name : found->second)
        if (TemporaryOwner(name, base) > 0) mine.push_back(name);
    return mine;
}

// Removes the temporaries beside path whose writer is gone.
void RemoveStaleTemporaries(const std::string& path) {
    const std::string dir = DirectoryPart(path);
    const std::string base = BaseName(path);
    if (DeferredSync()) {
        const std::vector<std::string> candidates = HiddenEntriesOnce(dir, base);
        if (candidates.empty()) return;
        const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) return;
        for (const std::string& name : candidates) RemoveIfStale(dirFd, name.c_str(), base);
        ::close(dirFd);
        return;
    }
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) RemoveIfStale(::dirfd(d), e->d_name, base);
    ::closedir(d);
}

mode_t NewFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

void SetUnnamedOutputs(bool allowed) { gUnnamedOutputs = allowed; }

SafeOutput::~SafeOutput() { Discard(); }

bool SafeOutput::Create(const std::string& name) { return CreateAt(name, true); }

bool SafeOutput::CreateExact(const std::string& name) { return CreateAt(name, false); }

bool SafeOutput::CreateAt(const std::string& name, bool lookUp) {
    Discard();
    // A refusal leaves its reason in errno, for the tools that report it.
    if (name.empty()) {
        errno = ENOENT;
        return false;
    }
    std::string path = lookUp ? ResolveName(name) : name;
    // Such a name is written through the descriptor itself, at its offset and with its
    // flags: "/o/dev/stdout >> log" appends to the log, and the output of a redirected
    // group of commands stays in order, where replacing the file would lose the rest.
    if (auto descriptor = DescriptorNamed(path)) {
        file_ = BinaryFile(::fcntl(*descriptor, F_DUPFD_CLOEXEC, 0));
        direct_ = file_.IsOpen();
        target_ = path;
        return direct_;
    }
    // A terminal or a pipe named through a link (/dev/stdout is /proc/self/fd/1, whose
    // link text "pipe:[...]" names no file) is written directly.
    struct stat st;
    bool found = ::stat(path.c_str(), &st) == 0;
    if (found && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        file_ = BinaryFile(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
        direct_ = file_.IsOpen();
        target_ = path;
        return direct_;
    }
    const std::string named = path;
    if (!FollowLinks(path)) return false;
    target_ = path;

    // A name that was no link is the file just looked at.
    if (path != named) found = ::stat(path.c_str(), &st) == 0;
    mode_t mode = 0;
    bool replacing = false;
    if (found) {
        // A terminal, a pipe or a device was taken above, before the links were followed.
        if (!S_ISREG(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        if (::access(path.c_str(), W_OK) != 0) return false;
        // Root may write it, but the user marked it read-only.
        if (MarkedReadOnly(st.st_mode)) {
            errno = EACCES;
            return false;
        }
        mode = st.st_mode & 07777;
        replacing = true;
    } else {
        mode = NewFileMode();
    }

    RemoveStaleTemporaries(path);
    std::string dir = DirectoryPart(path);
    int fd = -1;
#if defined(O_TMPFILE)
    // An unnamed file in the target's directory: it gets a name only when it is whole,
    // so a run that ends without a chance to clean up (SIGKILL, a power loss) leaves
    // nothing behind. A file system that cannot make one gets a named temporary.
    // The file is named later through /proc, so without /proc it gets a name now.
    if (gUnnamedOutputs && ProcFdAvailable()) {
        fd = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return false;
    }
#endif
    std::string temporary;
    if (fd < 0) {
        std::string buffer = TemporaryStem(path) + std::to_string(::getpid()) + "-XXXXXX";
        fd = ::mkostemp(buffer.data(), O_CLOEXEC);
        if (fd < 0) return false;
        temporary = buffer;
    }
    // Held while the temporary is written: the lock tells a later run that it is no
    // leftover (see RemoveStaleTemporaries).
    ::flock(fd, LOCK_EX | LOCK_NB);
    // The new file keeps the owner and group of the one it replaces, as far as the user
    // may give them: a macro in a directory shared by a group stays the group's.
    if (replacing) GiveOwner(fd, st);
    ::fchmod(fd, mode);
    file_ = BinaryFile(fd);
    replacing_ = replacing;
    temporary_ = temporary;
    if (!temporary_.empty()) pendingSlot_ = HoldPending(temporary_);
    direct_ = false;
    return true;
}

void SafeOutput::KeepAttributesOf(const struct stat& original) {
    if (!file_.IsOpen() || direct_) return;
    GiveOwner(file_.Descriptor(), original);
    ::fchmod(file_.Descriptor(), original.st_mode & 07777);
}

bool SafeOutput::SharesStandardOutput() const {
    struct stat mine, out;
    if (!file_.IsOpen() || !direct_ || ::fstat(file_.Descriptor(), &mine) != 0 || ::fstat(1, &out) != 0)
        return false;
    return mine.st_dev == out.st_dev && mine.st_ino == out.st_ino;
}

void SafeOutput::Write(const void* data, std::size_t count) { file_.Write(data, count); }

void SafeOutput::Commit() {
    if (!file_.IsOpen()) return;
    if (direct_) {
        file_.Close();
        return;
    }
    PutInPlace(true);
}

bool SafeOutput::CommitWithoutReplacing() {
    if (!file_.IsOpen()) return false;
    if (direct_) {
        file_.Close();
        return true;
    }
    return PutInPlace(false);
}

bool SafeOutput::PutInPlace(bool replace) {
    // The data reaches the disk before the file takes the target's place, so that after
    // a crash the target is either the earlier file or the whole new one. fsync, not
    // fdatasync: the file is new, so both wait for the same journal commit, and fsync
    // also takes the mode and owner it was given along. The directory is not flushed: a
    // power cut may lose the new name, and the earlier file is then still there.
    if (!DeferredSync() && ::fsync(file_.Descriptor()) != 0) RuntimeErrorFromErrno();
    if (temporary_.empty()) {
        // The unnamed file: linked under the target's name when nothing may be
        // replaced, else under a fresh name that is then renamed over the target.
        // A target that does not exist yet takes the name at once, so no other name
        // is ever seen, even for an instant.
        // A target that was there when the output was made is replaced at once (the
        // link under its name would only fail).
        if (replace && !replacing_ && LinkUnnamed(file_.Descriptor(), target_)) {
            file_.Close();
            return true;
        }
        if (!replace) {
            if (!LinkUnnamed(file_.Descriptor(), target_)) {
                if (errno == EEXIST) return false;
                RuntimeErrorFromErrno();
            }
            file_.Close();
            return true;
        }
        for (unsigned attempt = 0;; ++attempt) {
            std::string name = FreshName(target_, attempt);
            if (name.size() >= PATH_MAX) RuntimeError(ENAMETOOLONG);
            // Held before it exists, so that a signal between the link and the rename
            // finds the name to remove.
            pendingSlot_ = HoldPending(name);
            if (LinkUnnamed(file_.Descriptor(), name)) {
                temporary_ = name;
                break;
            }
            ReleasePending(pendingSlot_);
            if (errno != EEXIST || attempt > 100) RuntimeErrorFromErrno();
        }
    }
    file_.Close();
    if (replace) {
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) RuntimeErrorFromErrno();
    } else if (!RenameWithoutReplacing(temporary_, target_)) {
        if (errno == EEXIST) return false;
        RuntimeErrorFromErrno();
    }
    temporary_.clear();
    ReleasePending(pendingSlot_);
    return true;
}

void SafeOutput::Discard() {
    file_ = BinaryFile();
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    ReleasePending(pendingSlot_);
}

}  // namespace quillkit

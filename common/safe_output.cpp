#include "common/safe_output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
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
constexpr int kPendingSlots = 8;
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

int HoldPending(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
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

mode_t NewFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

SafeOutput::~SafeOutput() { Discard(); }

bool SafeOutput::Create(const std::string& name) {
    Discard();
    // A refusal leaves its reason in errno, for the tools that report it.
    if (name.empty()) {
        errno = ENOENT;
        return false;
    }
    std::string path = ResolveName(name);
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
    struct stat target;
    if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
        file_ = BinaryFile(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
        direct_ = file_.IsOpen();
        target_ = path;
        return direct_;
    }
    if (!FollowLinks(path)) return false;
    target_ = path;

    struct stat st;
    mode_t mode = NewFileMode();
    bool replacing = false;
    if (::stat(path.c_str(), &st) == 0) {
        // A terminal, a pipe or a device was taken above, before the links were followed.
        if (!S_ISREG(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        if (::access(path.c_str(), W_OK) != 0) return false;
        mode = st.st_mode & 07777;
        replacing = true;
    }

    std::string dir = DirectoryPart(path);
    std::string pattern = dir + "." + BaseName(path) + ".XXXXXX";
    std::string buffer = pattern;
    int fd = ::mkstemp(buffer.data());
    if (fd < 0) return false;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // The new file keeps the owner and group of the one it replaces, as far as the user
    // may give them: a macro in a directory shared by a group stays the group's.
    if (replacing && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
        if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
            // Then it belongs to the user who wrote it.
        }
    }
    ::fchmod(fd, mode);
    file_ = BinaryFile(fd);
    temporary_ = buffer;
    pendingSlot_ = HoldPending(temporary_);
    direct_ = false;
    return true;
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
    file_.Close();
    if (direct_) return;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) RuntimeErrorFromErrno();
    temporary_.clear();
    ReleasePending(pendingSlot_);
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

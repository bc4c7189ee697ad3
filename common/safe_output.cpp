#include "common/safe_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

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
        if (n <= 0) return false;
        std::string link(buffer, static_cast<std::size_t>(n));
        if (link[0] != '/') link = DirectoryPart(path) + link;
        path = link;
    }
    return false;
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
    if (name.empty()) return false;
    std::string path = ResolveName(name);
    // A terminal or a pipe named through a link (/dev/stdout is /proc/self/fd/1, whose
    // link text "pipe:[...]" names no file) is written directly.
    struct stat target;
    if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        direct_ = fd_ >= 0;
        target_ = path;
        return direct_;
    }
    if (!FollowLinks(path)) return false;
    target_ = path;

    struct stat st;
    mode_t mode = NewFileMode();
    if (::stat(path.c_str(), &st) == 0) {
        // A terminal, a pipe or a device was taken above, before the links were followed.
        if (!S_ISREG(st.st_mode)) return false;
        if (::access(path.c_str(), W_OK) != 0) return false;
        mode = st.st_mode & 07777;
    }

    std::string dir = DirectoryPart(path);
    std::string pattern = dir + "." + BaseName(path) + ".XXXXXX";
    std::string buffer = pattern;
    int fd = ::mkstemp(buffer.data());
    if (fd < 0) return false;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fchmod(fd, mode);
    fd_ = fd;
    temporary_ = buffer;
    direct_ = false;
    return true;
}

void SafeOutput::Write(const void* data, std::size_t count) {
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd_, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            RuntimeErrorFromErrno();
        }
        done += static_cast<std::size_t>(n);
    }
}

void SafeOutput::Commit() {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) RuntimeErrorFromErrno();
    if (direct_) return;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) RuntimeErrorFromErrno();
    temporary_.clear();
}

void SafeOutput::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

}  // namespace quillkit

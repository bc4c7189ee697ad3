#include "common/binary_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <string_view>
#include <thread>

#include "common/dos_names.h"
#include "common/tool_frame.h"

namespace quillkit {

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

BinaryFile::~BinaryFile() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// Reads until count bytes or the end of the file: at the file's position, or at an
// offset (atOffset) without moving it.
std::size_t ReadFully(int fd, void* buffer, std::size_t count, bool atOffset, std::uint64_t offset) {
    auto* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = atOffset ? ::pread(fd, p + done, count - done, static_cast<off_t>(offset + done))
                             : ::read(fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            RuntimeErrorFromErrno();
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace

std::size_t BinaryFile::Read(void* buffer, std::size_t count) { return ReadFully(fd_, buffer, count, false, 0); }

std::size_t BinaryFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
    return ReadFully(fd_, buffer, count, true, offset);
}

void BinaryFile::Write(const void* data, std::size_t count) {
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

void BinaryFile::Seek(std::uint64_t offset) {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) RuntimeErrorFromErrno();
}

std::uint64_t BinaryFile::Position() {
    off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) RuntimeErrorFromErrno();
    return static_cast<std::uint64_t>(at);
}

std::uint64_t BinaryFile::Size() {
    struct stat st;
    if (::fstat(fd_, &st) != 0) RuntimeErrorFromErrno();
    return static_cast<std::uint64_t>(st.st_size);
}

void BinaryFile::Close() {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) RuntimeErrorFromErrno();
}

namespace {

// Keeps an open descriptor only when it is a regular file. A failure leaves in errno
// why: the system's own reason, EISDIR for a directory, and 0 for a FIFO or a device,
// which the system would open but the tools do not read.
std::optional<BinaryFile> KeepRegular(int fd) {
    if (fd < 0) return std::nullopt;
    struct stat st;
    const bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        int reason = !stated ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
        ::close(fd);
        errno = reason;
        return std::nullopt;
    }
    // O_NONBLOCK only kept a FIFO from hanging the open; reads and writes of a regular
    // file ignore it, so it may stay set.
    return BinaryFile(fd);
}

constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK;

std::optional<BinaryFile> OpenRegular(const std::string& name, int flags) {
    flags |= kOpenFlags;
    // A NUL would end the name the system sees, so such a name would open another file.
    if (name.empty() || name.find('\0') != std::string::npos) {
        errno = ENOENT;
        return std::nullopt;
    }
    // The exact name first; only when it does not exist is it looked for without case.
    int fd = ::open(NativeSeparators(name).c_str(), flags);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        const int reason = errno;
        auto path = FindExisting(name);
        if (!path) {
            errno = reason;
            return std::nullopt;
        }
        fd = ::open(path->c_str(), flags);
    }
    return KeepRegular(fd);
}

}  // namespace

std::optional<BinaryFile> OpenForRead(const std::string& name) { return OpenRegular(name, O_RDONLY); }

std::optional<DirectoryFile> OpenDirectory(const std::string& name) {
    std::string path = name.empty() ? std::string(".") : ResolveName(name);
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return DirectoryFile(fd);
}

std::optional<BinaryFile> OpenForReadIn(const DirectoryFile& directory, const std::string& entryName,
                                        bool knownRegular) {
    if (!directory.IsOpen() || entryName.empty()) return std::nullopt;
    int fd = ::openat(directory.Descriptor(), entryName.c_str(), O_RDONLY | kOpenFlags);
    if (knownRegular) return fd < 0 ? std::nullopt : std::optional<BinaryFile>(BinaryFile(fd));
    return KeepRegular(fd);
}

std::optional<BinaryFile> OpenForReadShared(const std::string& name) {
    // Only a lock held by a writer is waited for: a missing or unreadable file does not
    // become readable by waiting.
    auto file = OpenRegular(name, O_RDONLY);
    if (!file) return std::nullopt;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (::flock(file->Descriptor(), LOCK_SH | LOCK_NB) == 0) return file;
        if (errno != EWOULDBLOCK) break;
    }
    int reason = errno;
    file.reset();
    errno = reason;
    return std::nullopt;
}

namespace {

using Clock = std::chrono::steady_clock;

// Takes an exclusive lock on the open file, waiting until the deadline for one held
// by another program. False with errno EWOULDBLOCK when the deadline passed, with the
// system's errno for any other failure.
bool LockExclusive(int fd, Clock::time_point deadline, bool& waited) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK) return false;
        if (Clock::now() >= deadline) {
            errno = EWOULDBLOCK;
            return false;
        }
        waited = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Whether the name still stands for the open file: after a wait the run before may
// have renamed a new file over it, or renamed or removed it.
enum class NameStands { Same, Replaced, Gone };
NameStands NameStandsFor(const std::string& name, int fd) {
    struct stat held, named;
    auto path = FindExisting(name);
    if (!path || ::stat(path->c_str(), &named) != 0) return NameStands::Gone;
    if (::fstat(fd, &held) != 0) return NameStands::Gone;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino ? NameStands::Same : NameStands::Replaced;
}

}  // namespace

bool MarkedReadOnly(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

std::string InUseMessage(const std::string& name) { return name + " is in use by another program"; }

std::optional<BinaryFile> OpenForUpdate(const std::string& name, UpdateRefusal* refusal) {
    UpdateRefusal ignored;
    UpdateRefusal& why = refusal ? *refusal : ignored;
    why = UpdateRefusal::None;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kUpdateLockWaitMilliseconds);
    bool waited = false;
    for (;;) {
        auto file = OpenRegular(name, O_RDWR);
        if (!file) {
            if (waited && errno == ENOENT) why = UpdateRefusal::Vanished;
            return std::nullopt;
        }
        struct stat st;
        if (::fstat(file->Descriptor(), &st) != 0) return std::nullopt;
        // Root may open it for writing, but the user marked it read-only.
        if (MarkedReadOnly(st.st_mode)) {
            errno = EACCES;
            return std::nullopt;
        }
        if (!LockExclusive(file->Descriptor(), deadline, waited)) {
            const int reason = errno;
            if (reason == EWOULDBLOCK) why = UpdateRefusal::InUse;
            file.reset();
            errno = reason;
            return std::nullopt;
        }
        switch (NameStandsFor(name, file->Descriptor())) {
            case NameStands::Same: return file;
            case NameStands::Replaced: continue;   // the file now of that name, locked in turn
            case NameStands::Gone:
                why = UpdateRefusal::Vanished;
                errno = ENOENT;
                return std::nullopt;
        }
    }
}

DirectoryLock::DirectoryLock(const std::string& directory) {
    const std::string path = directory.empty() ? std::string(".") : NativeSeparators(directory);
    directory_ = BinaryFile(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory_.IsOpen()) return;
    bool waited = false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kUpdateLockWaitMilliseconds);
    held_ = LockExclusive(directory_.Descriptor(), deadline, waited);
    timedOut_ = !held_ && errno == EWOULDBLOCK;
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
#if defined(__linux__)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#elif defined(__APPLE__)
    if (::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0) return true;
    if (errno != ENOTSUP) return false;
#endif
    // A file system without an exclusive rename: a hard link fails when the name exists.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    return ::unlink(from.c_str()) == 0;
}

std::optional<std::string> ReadWholeFile(const std::string& name) {
    auto file = OpenForRead(name);
    if (!file) return std::nullopt;
    std::string data;
    char buffer[65536];
    for (;;) {
        std::size_t n = file->Read(buffer, sizeof buffer);
        data.append(buffer, n);
        if (n < sizeof buffer) break;
    }
    return data;
}

LineReader::LineReader(BinaryFile& file, Options options) : file_(file), options_(options) {}

bool LineReader::NextByte(char& c) {
    if (at_ == held_) {
        if (ended_) return false;
        held_ = file_.Read(buffer_, sizeof buffer_);
        at_ = 0;
        if (held_ < sizeof buffer_) ended_ = true;
        if (!started_) {
            started_ = true;
            constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
            if (options_.skipByteOrderMark && std::string_view(buffer_, held_).substr(0, 3) == kByteOrderMark)
                at_ = kByteOrderMark.size();
        }
        if (at_ == held_) return false;
    }
    c = buffer_[at_++];
    if (c == '\x1A') {
        // Nothing after the end-of-text mark is read.
        ended_ = true;
        held_ = at_ = 0;
        return false;
    }
    return true;
}

void LineReader::SkipToLineEnd() {
    for (;;) {
        // The rest of the block up to its first line end or end-of-text mark.
        const char* from = buffer_ + at_;
        std::size_t count = held_ - at_;
        const void* lineEnd = std::memchr(from, '\n', count);
        if (lineEnd) count = static_cast<std::size_t>(static_cast<const char*>(lineEnd) - from);
        const void* textEnd = std::memchr(from, '\x1A', count);
        const char* stop = static_cast<const char*>(textEnd ? textEnd : lineEnd);
        if (stop) {
            at_ = static_cast<std::size_t>(stop - buffer_);
            return;
        }
        at_ = held_;
        if (ended_) return;
        held_ = file_.Read(buffer_, sizeof buffer_);
        at_ = 0;
        if (held_ < sizeof buffer_) ended_ = true;
    }
}

bool LineReader::Next(std::string& line) {
    line.clear();
    bool any = false;
    bool cut = false;
    // A CR just beyond the capacity may still be the CR of a CR LF.
    bool crBeyond = false;
    char c;
    while (NextByte(c)) {
        any = true;
        if (c == '\n') {
            if (!cut && !crBeyond && !line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        if (crBeyond) cut = true;
        crBeyond = false;
        if (line.size() < options_.capacity) line += c;
        else if (c == '\r' && !cut) crBeyond = true;
        else cut = true;
        if (cut) SkipToLineEnd();
    }
    if (!cut && !crBeyond && !line.empty() && line.back() == '\r') line.pop_back();
    return any && (!line.empty() || cut);
}

}  // namespace quillkit

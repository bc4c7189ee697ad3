/*
 * Overwrites a settings record inside a program file by patching a temporary copy and renaming it
 * over the original. CloneSettings drives SettingsCloner in a fixed order: Open copies the file,
 * FindLast searches the original and leaves the match in position_, Write patches the copy there,
 * and Close swaps the copy in. The steps share error_, which keeps the first failure until
 * TakeError clears it. Until the rename the original is only read, so a failed step leaves its
 * contents as they were.
 */
#include "shell/settings_cloner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "common/dos_names.h"
#include "shell/shell_settings.h"

namespace shell {

namespace {

constexpr int kNoBuffer = 8;
constexpr std::size_t kCloneBuffer = 4096;

int LastError() { return errno != 0 ? errno : EIO; }

}  // namespace

std::unique_ptr<SettingsCloner> SettingsCloner::Open(const std::string& name, DateMode dateMode,
                                                     std::size_t bufferSize) {
    // Owned from the start, so that each early return below runs the destructor, which closes the
    // files and unlinks the copy.
    std::unique_ptr<SettingsCloner> cloner(new SettingsCloner);
    try {
        cloner->buffer_.resize(bufferSize);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    cloner->name_ = name;
    cloner->dateMode_ = dateMode;
    cloner->file_ = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (cloner->file_ < 0) return nullptr;
    struct stat st;
    if (fstat(cloner->file_, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    // A program file the user may not write is one the user may not replace either.
    if (access(name.c_str(), W_OK) != 0) return nullptr;
    cloner->size_ = static_cast<std::uint64_t>(st.st_size);
#ifdef __APPLE__
    cloner->times_[0] = st.st_atimespec;
    cloner->times_[1] = st.st_mtimespec;
#else
    cloner->times_[0] = st.st_atim;
    cloner->times_[1] = st.st_mtim;
#endif

    // The copy goes into the program's own directory because rename cannot move a file across file
    // systems.
    std::string directory = quillkit::DirectoryPart(name);
    std::string pattern = directory + "." + quillkit::BaseName(name) + ".clone-XXXXXX";
    cloner->copy_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (cloner->copy_ < 0) return nullptr;
    // mkostemp has put the real name into pattern by now; storing it only here keeps Discard from
    // unlinking a file that was never made.
    cloner->copyName_ = pattern;
    // mkostemp creates the file with mode 0600, which would leave the program without its execute
    // permission.
    if (fchmod(cloner->copy_, st.st_mode & 07777) != 0) return nullptr;
    if (geteuid() == 0 && fchown(cloner->copy_, st.st_uid, st.st_gid) != 0) return nullptr;

    // The copy starts as the program file itself; Write patches it.
    std::uint8_t* block = cloner->buffer_.data();
    for (;;) {
        ssize_t n = read(cloner->file_, block, cloner->buffer_.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return nullptr;
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(cloner->copy_, block + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return nullptr;
            done += w;
        }
    }
    return cloner;
}

SettingsCloner::~SettingsCloner() { Discard(); }

// Resetting each member lets Close and then the destructor call this without closing or unlinking
// twice.
void SettingsCloner::Discard() {
    if (copy_ >= 0) close(copy_);
    copy_ = -1;
    if (!copyName_.empty()) unlink(copyName_.c_str());
    copyName_.clear();
    if (file_ >= 0) close(file_);
    file_ = -1;
}

bool SettingsCloner::FindLast(const std::uint8_t* pattern, std::size_t length, std::uint64_t skip) {
    if (length == 0 || buffer_.size() <= length) {
        if (error_ == 0) error_ = kNoBuffer;
        return false;
    }
    if (skip >= size_) return false;
    std::uint64_t end = size_ - skip;
    for (;;) {
        // With a 10000-byte file, a 4096-byte buffer and a 9-byte pattern the blocks are 5904 to
        // 10000, 1816 to 5912 and 0 to 1824, ends excluded. A match starting at 5903 is cut by the
        // first block but lies whole in the second.
        std::uint64_t start = end > buffer_.size() ? end - buffer_.size() : 0;
        std::size_t count = static_cast<std::size_t>(end - start);
        std::size_t got = 0;
        while (got < count) {
            ssize_t n = pread(file_, buffer_.data() + got, count - got, static_cast<off_t>(start + got));
            if (n < 0 && errno == EINTR) continue;
            // Zero means the file ended before the size taken in Open, which counts as a read
            // error.
            if (n <= 0) {
                Fail(n < 0 ? LastError() : EIO);
                return false;
            }
            got += static_cast<std::size_t>(n);
        }
        auto first = buffer_.begin();
        auto last = first + static_cast<long>(count);
        auto hit = std::find_end(first, last, pattern, pattern + length);
        if (hit != last) {
            position_ = start + static_cast<std::uint64_t>(hit - first);
            return true;
        }
        if (start == 0) return false;
        // The next block ends just short of a whole pattern into this one.
        end = start + length - 1;
    }
}

void SettingsCloner::Write(std::uint64_t position, const void* bytes, std::size_t count) {
    if (copy_ < 0) {
        Fail(EBADF);
        return;
    }
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t done = 0; done < count;) {
        ssize_t n = pwrite(copy_, data + done, count - done, static_cast<off_t>(position + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Fail(n < 0 ? LastError() : ENOSPC);
            return;
        }
        done += static_cast<std::size_t>(n);
    }
    // Reached only when all bytes went out. If the only write failed this stays false, so Close
    // drops the copy even after TakeError has cleared the error.
    written_ = true;
}

int SettingsCloner::TakeError() {
    int error = error_;
    error_ = 0;
    return error;
}

void SettingsCloner::Close() {
    bool replace = written_ && error_ == 0 && copy_ >= 0;
    if (replace) {
        if (dateMode_ == kKeepDate) {
            if (futimens(copy_, times_) != 0) Fail(LastError());
        } else if (dateMode_ == kTodayKeepTime) {
            // A file last modified on 3 March at 14:05:30 and closed on 9 May is stamped 9 May
            // 14:05:30, local time.
            time_t then = times_[1].tv_sec, now = time(nullptr);
            tm timeOfDay{}, today{};
            localtime_r(&then, &timeOfDay);
            localtime_r(&now, &today);
            today.tm_hour = timeOfDay.tm_hour;
            today.tm_min = timeOfDay.tm_min;
            today.tm_sec = timeOfDay.tm_sec;
            // Makes mktime work out daylight saving for the combined time; the flag taken from now
            // may not fit it.
            today.tm_isdst = -1;
            time_t when = mktime(&today);
            timespec stamp[2] = {{when, 0}, {when, 0}};
            if (futimens(copy_, stamp) != 0) Fail(LastError());
        }
        // The data must reach the disk before the rename, or a crash could leave the program's
        // name on an incomplete file.
        if (fsync(copy_) != 0) Fail(LastError());
    }
    if (copy_ >= 0 && close(copy_) != 0) Fail(LastError());
    copy_ = -1;
    if (replace && error_ == 0) {
        // After a rename the temporary name is gone, so clearing it leaves Discard nothing to
        // unlink; after a failure it stays and Discard removes the copy.
        if (rename(copyName_.c_str(), name_.c_str()) != 0) Fail(LastError());
        else copyName_.clear();
    }
    Discard();
    buffer_.clear();
    buffer_.shrink_to_fit();
}

std::string CloneSettings(const std::string& programFile, const std::uint8_t* record, std::size_t recordSize) {
    const std::string kUnable = "Unable to clone";
    struct stat st;
    if (stat(programFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kUnable;
    if (static_cast<std::uint64_t>(st.st_size) < kCloneSizeThreshold) return kUnable + " a compressed Brankoth";

    auto cloner = SettingsCloner::Open(programFile, SettingsCloner::kWriteDate, kCloneBuffer);
    if (!cloner) return kUnable;
    // The record is found by its marker, its first bytes.
    if (recordSize < kCloneMarkerSize || !cloner->FindLast(record, kCloneMarkerSize, 0)) {
        cloner->Close();
        return kUnable;
    }
    // The marker opens the record, so the match position is also where the whole record begins.
    cloner->Write(cloner->Position(), record, recordSize);
    if (cloner->TakeError() != 0) {
        cloner->Close();
        return kUnable;
    }
    cloner->Close();
    // The copy only takes the program file's place when Close succeeds.
    if (cloner->TakeError() != 0) return kUnable;
    return "Program Cloned";
}

}  // namespace shell

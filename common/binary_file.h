// Files as the tools open them: read-only for files a tool only reads, shared-locked
// for name tables, read-write for files rewritten in place. Only regular files open.
// A failed read, write or seek after a successful open is a run-time error.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quillkit {

class BinaryFile {
public:
    BinaryFile() = default;
    explicit BinaryFile(int fd) : fd_(fd) {}
    BinaryFile(BinaryFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    BinaryFile& operator=(BinaryFile&& other) noexcept;
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;
    ~BinaryFile();

    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    // Reads up to count bytes; fewer only at the end of the file.
    std::size_t Read(void* buffer, std::size_t count);
    // Reads at an offset without moving the file's position, so that several threads
    // may read one file at once.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count);
    void Write(const void* data, std::size_t count);
    void Seek(std::uint64_t offset);
    std::uint64_t Position();
    std::uint64_t Size();
    void Close();

private:
    int fd_ = -1;
};

// Opens an existing regular file for reading, found whatever its letter case. After a
// failure errno tells why (0 for a name that is no regular file nor directory).
std::optional<BinaryFile> OpenForRead(const std::string& name);

// A directory held open while the files in it are read one after another, so that each
// is opened by its name alone instead of walking the whole path again.
// The descriptor is owned as a BinaryFile owns its own, but nothing is read from it.
class DirectoryFile {
public:
    DirectoryFile() = default;
    explicit DirectoryFile(int fd) : descriptor_(fd) {}

    bool IsOpen() const { return descriptor_.IsOpen(); }
    int Descriptor() const { return descriptor_.Descriptor(); }

private:
    BinaryFile descriptor_;
};

// Opens a directory, found whatever its letter case ("" is the current directory).
std::optional<DirectoryFile> OpenDirectory(const std::string& name);
// Opens the regular file of exactly that name in the directory for reading, as
// OpenForRead does (a name as a directory listing gives it, so no case lookup).
// knownRegular: the caller has just seen the entry as a regular file (a walk looked at
// it), so it is not asked again; it is still opened without blocking, so an entry
// replaced by a FIFO in between cannot hang the program.
std::optional<BinaryFile> OpenForReadIn(const DirectoryFile& directory, const std::string& entryName,
                                        bool knownRegular = false);
// As OpenForRead, with a shared lock that keeps writers out; a lock held by a writer
// is tried up to 10 times, 20 ms apart.
std::optional<BinaryFile> OpenForReadShared(const std::string& name);
// Opens an existing regular file for reading and writing (files rewritten in place)
// and takes an exclusive lock on it that lasts as long as the file stays open, so that
// two runs that rewrite one file take turns and neither loses the other's change. A
// lock held by another program is waited for up to kUpdateLockWait; when the name
// stands for another file after the wait (the run before renamed its new file over
// it), that file is opened and locked instead. A file whose permission bits give no
// one write permission is refused (EACCES), for root too: it is marked read-only.
// After a failure errno tells why, and refusal (when given) tells a lock that was not
// had in time (InUse, errno EWOULDBLOCK) and a file that another program renamed or
// removed while this one waited for it (Vanished, errno ENOENT).
enum class UpdateRefusal { None, InUse, Vanished };
std::optional<BinaryFile> OpenForUpdate(const std::string& name, UpdateRefusal* refusal = nullptr);
inline constexpr int kUpdateLockWaitMilliseconds = 3000;
// name + " is in use by another program"
std::string InUseMessage(const std::string& name);

// True when the permission bits give no one write permission: the file is marked
// read-only, and no tool rewrites or replaces it, whoever runs it.
bool MarkedReadOnly(mode_t mode);

// An exclusive lock on a directory, for a run that looks for a name in it and then
// takes that name, so that two such runs cannot both find it free. Waited for as
// OpenForUpdate waits; Held() is false when it could not be had (a directory that
// cannot be opened is not locked, and the run goes on as before).
class DirectoryLock {
public:
    explicit DirectoryLock(const std::string& directory);
    bool Held() const { return held_; }
    bool TimedOut() const { return timedOut_; }

private:
    BinaryFile directory_;
    bool held_ = false;
    bool timedOut_ = false;
};

// Renames a file, never replacing an existing one; false when the rename fails, with
// errno telling why.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);

// Reads a whole regular file; nothing when it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::string& name);

// Reads a text file one line at a time in bounded memory, however long its lines: LF
// or CR LF ends a line, a Ctrl-Z ends the text as it does in files written under DOS,
// and a last line without its line end still counts when it holds anything. A line
// keeps its first `capacity` characters; the rest of a longer line is skipped.
class LineReader {
public:
    struct Options {
        std::size_t capacity = 255;
        // A byte-order mark that an editor put in front of the first line is dropped.
        bool skipByteOrderMark = false;
    };
    LineReader(BinaryFile& file, Options options);
    // The next line, without its line end; false at the end of the text.
    bool Next(std::string& line);

private:
    bool NextByte(char& c);
    // Passes over the rest of a line that is too long, up to its line end.
    void SkipToLineEnd();

    BinaryFile& file_;
    Options options_;
    char buffer_[65536];
    std::size_t at_ = 0;
    std::size_t held_ = 0;
    bool ended_ = false;
    bool started_ = false;
};

}  // namespace quillkit

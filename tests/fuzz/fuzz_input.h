// Hands a fuzz input to the converter as the open file it reads, or to a tool that
// opens files by name as a file in a directory of the fuzzing process's own.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/binary_file.h"
#include "common/tool_frame.h"

namespace quillkit::fuzz {

inline BinaryFile FileHolding(const std::uint8_t* data, std::size_t size) {
    BinaryFile file(::memfd_create("fuzz-input", 0));
    file.Write(data, size);
    file.Seek(0);
    return file;
}

// Keeps what a tool writes to standard output (its warnings) for as long as it lives.
class QuietStdOut {
public:
    QuietStdOut() { SetStdOut(&kept_); }
    ~QuietStdOut() { SetStdOut(nullptr); }
    QuietStdOut(const QuietStdOut&) = delete;
    QuietStdOut& operator=(const QuietStdOut&) = delete;

private:
    std::ostringstream kept_;
};

// A directory of its own under the temporary directory, removed at the end of the run.
class FuzzDir {
public:
    FuzzDir() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillkit-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~FuzzDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Writes the bytes as the named file, replacing what was there.
    std::string Write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        std::string path = *this / name;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) std::abort();
        for (std::size_t done = 0; done < size;) {
            ssize_t n = ::write(fd, data + done, size - done);
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        return path;
    }
    // Removes every entry, so that each input starts from an empty directory.
    void Clear() const {
        DIR* dir = ::opendir(path_.c_str());
        if (!dir) std::abort();
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") ::unlink((*this / name).c_str());
        }
        ::closedir(dir);
    }

private:
    std::string path_;
};

}  // namespace quillkit::fuzz

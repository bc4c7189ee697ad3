/*
 * Opens an input by name, taking standard input through a temporary copy that is read from offset
 * 0 like a file. OpenInput sends the names of standard input to SpoolToTemporary and other names
 * to OpenForRead. The copy has no name left in its directory, so it vanishes once its last
 * descriptor is closed.
 */
#include "common/standard_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace quillkit {

namespace {

std::string TemporaryDirectory() {
    const char* dir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

// An unnamed file for reading and writing: O_TMPFILE where the file system has it,
// else a named one removed at once.
int UnnamedTemporary() {
    std::string dir = TemporaryDirectory();
#if defined(O_TMPFILE)
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    std::string name = dir + "/quillkit-input.XXXXXX";
    int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) ::unlink(name.c_str());
    return named;
}

}  // namespace

bool NamesStandardInput(const std::string& name) {
    return name == "-" || name == "/dev/stdin" || name == "/dev/fd/0" || name == "/proc/self/fd/0";
}

std::optional<BinaryFile> SpoolToTemporary(int fd) {
    BinaryFile spool(UnnamedTemporary());
    if (!spool.IsOpen()) return std::nullopt;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        // A write may take fewer bytes than asked, so the rest is offered again until all n are
        // out.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(spool.Descriptor(), buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return std::nullopt;
            }
            done += w;
        }
    }
    // The writes left the offset at the end; without this a reader would find no data.
    if (::lseek(spool.Descriptor(), 0, SEEK_SET) != 0) return std::nullopt;
    return spool;
}

std::optional<BinaryFile> OpenInput(const std::string& name) {
    if (NamesStandardInput(name)) return SpoolToTemporary(STDIN_FILENO);
    return OpenForRead(name);
}

}  // namespace quillkit

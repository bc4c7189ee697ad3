/*
 * One file from MemoryFile can serve several texts in turn, with Rewrite clearing it between them.
 */
#include "quillkit/memory_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "common/standard_input.h"

namespace quillkit_cli {

quillkit::BinaryFile MemoryFile() {
#if defined(__linux__)
    int fd = ::memfd_create("quillkit", MFD_CLOEXEC);
    if (fd >= 0) return quillkit::BinaryFile(fd);
#endif
    // An empty spool of nothing is an unnamed temporary file.
    int none = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    std::optional<quillkit::BinaryFile> file = quillkit::SpoolToTemporary(none);
    if (none >= 0) ::close(none);
    if (!file) quillkit::RuntimeErrorFromErrno();
    return std::move(*file);
}

void Rewrite(quillkit::BinaryFile& file) {
    // Truncating does not move the file's offset; without the seek, the next write would leave a
    // gap of zero bytes before its data.
    if (::ftruncate(file.Descriptor(), 0) != 0) quillkit::RuntimeErrorFromErrno();
    file.Seek(0);
}

}  // namespace quillkit_cli

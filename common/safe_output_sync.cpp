// The deferred flush of many outputs: one syncfs per file system at the end of a run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <set>

#include "common/safe_output.h"

namespace quillkit {

namespace {
std::atomic<bool> gDeferredSync{false};
}

void SetDeferredSync(bool deferred) { gDeferredSync = deferred; }
bool DeferredSync() { return gDeferredSync; }

bool SyncFileSystems(const std::vector<std::string>& directories) {
    std::set<dev_t> done;
    int failure = 0;
    for (const std::string& directory : directories) {
        int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;   // a folder that is gone holds nothing to flush
        struct stat st;
        if (::fstat(fd, &st) == 0 && done.insert(st.st_dev).second) {
#if defined(__linux__)
            if (::syncfs(fd) != 0 && failure == 0) failure = errno;
#else
            ::sync();
#endif
        }
        ::close(fd);
    }
    errno = failure;
    return failure == 0;
}

}  // namespace quillkit

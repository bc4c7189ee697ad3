// Hands a fuzz input to the converter as the open file it reads.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "common/binary_file.h"

namespace quillkit::fuzz {

inline BinaryFile FileHolding(const std::uint8_t* data, std::size_t size) {
    int fd = ::memfd_create("fuzz-input", 0);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::lseek(fd, 0, SEEK_SET);
    return BinaryFile(fd);
}

}  // namespace quillkit::fuzz

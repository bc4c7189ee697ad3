// Hands a fuzz input to the converter as the open file it reads.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

#include "common/binary_file.h"

namespace quillkit::fuzz {

inline BinaryFile FileHolding(const std::uint8_t* data, std::size_t size) {
    BinaryFile file(::memfd_create("fuzz-input", 0));
    file.Write(data, size);
    file.Seek(0);
    return file;
}

}  // namespace quillkit::fuzz

#include "common/big_buffer.h"

#include <new>

namespace quillkit {

namespace {

bool Allocate(std::vector<std::uint8_t>& buffer, std::size_t size) {
    try {
        buffer.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

BufferTaker gTaker = Allocate;

}  // namespace

bool TakeBuffer(std::vector<std::uint8_t>& buffer, std::size_t size) { return gTaker(buffer, size); }

void SetBufferTaker(BufferTaker taker) { gTaker = taker ? taker : Allocate; }

}  // namespace quillkit

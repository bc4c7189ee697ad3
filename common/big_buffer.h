// The large buffers of the tools (a macro read whole, a body buffer) are taken through
// one function, so that a want of memory gives the tool's own message instead of a
// run-time error, and so that tests can stand in for a machine without the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillkit {

// Sizes the buffer; false when the memory cannot be had.
bool TakeBuffer(std::vector<std::uint8_t>& buffer, std::size_t size);

using BufferTaker = bool (*)(std::vector<std::uint8_t>& buffer, std::size_t size);
void SetBufferTaker(BufferTaker taker);   // nullptr restores the ordinary allocation

}  // namespace quillkit

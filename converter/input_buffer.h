// The 10000-byte input buffer through which the converter reads text and documents:
// it is topped up once more than 8000 bytes have been used, so every line of up to 253
// characters (and every fixed-length document code) lies whole in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/binary_file.h"

namespace converter {

inline constexpr std::size_t kInputBufferSize = 10000;
inline constexpr std::size_t kRefillMark = 8000;

class InputBuffer {
public:
    // dropEndMark: a text file's last byte 0x1A (the DOS end-of-file mark) is not read.
    InputBuffer(quillkit::BinaryFile& file, bool dropEndMark);
    InputBuffer(const InputBuffer&) = delete;
    InputBuffer& operator=(const InputBuffer&) = delete;

    // Reads the first block from the file's current position.
    void Fill();
    // Moves the unread bytes to the front and tops the buffer up, once the read
    // position is beyond 8000 and the file holds more.
    void RefillIfUsed();
    // The same without the 8000 mark: for a code that reaches past the buffer.
    void Refill();

    const std::uint8_t* Data() const { return bytes_ + position_; }
    std::size_t Unread() const { return count_ - position_; }
    bool MoreData() const { return more_; }
    // Nothing left in the buffer and nothing more in the file.
    bool AtEnd() const { return position_ >= count_ && !more_; }
    void Advance(std::size_t count);
    // Passes over count bytes, refilling as often as needed; false when the data ends
    // first (everything left has then been passed over).
    bool Skip(std::size_t count);

private:
    void TopUp();

    quillkit::BinaryFile& file_;
    bool dropEndMark_;
    std::uint8_t bytes_[kInputBufferSize];
    std::size_t count_ = 0;
    std::size_t position_ = 0;
    bool more_ = false;
};

}  // namespace converter

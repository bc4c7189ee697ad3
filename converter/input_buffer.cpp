/*
 * Serves a file through a sliding window, where position_ marks the next unread byte and count_
 * the end of the loaded ones. Fill must run before anything is read. A refill moves the unread
 * bytes to the front, so pointers taken earlier from Data() then show other bytes.
 */
#include "converter/input_buffer.h"

#include <cstring>

namespace converter {

InputBuffer::InputBuffer(quillkit::BinaryFile& file, bool dropEndMark) : file_(file), dropEndMark_(dropEndMark) {}

void InputBuffer::Fill() {
    count_ = 0;
    position_ = 0;
    TopUp();
}

void InputBuffer::RefillIfUsed() {
    if (position_ >= kRefillMark && more_) Refill();
}

void InputBuffer::Refill() {
    if (!more_) return;
    std::size_t unread = Unread();
    std::memmove(bytes_, bytes_ + position_, unread);
    count_ = unread;
    position_ = 0;
    TopUp();
}

void InputBuffer::TopUp() {
    std::size_t wanted = kInputBufferSize - count_;
    std::size_t got = wanted == 0 ? 0 : file_.Read(bytes_ + count_, wanted);
    count_ += got;
    more_ = got == wanted && file_.Position() < file_.Size();
    // Testing got first keeps count_ - 1 from wrapping when the file is empty.
    if (!more_ && dropEndMark_ && got > 0 && bytes_[count_ - 1] == 0x1A) --count_;
}

void InputBuffer::Advance(std::size_t count) {
    position_ += count;
    if (position_ > count_) position_ = count_;
}

bool InputBuffer::Skip(std::size_t count) {
    for (;;) {
        std::size_t here = Unread();
        if (count <= here) {
            position_ += count;
            // Landing on the buffer's end: the next byte is still to be read.
            if (Unread() == 0 && more_) Refill();
            return true;
        }
        // With 10000 bytes unread, Skip(12000) uses them up, refills and passes the other 2000 on
        // the next turn.
        count -= here;
        position_ = count_;
        if (!more_) return false;
        Refill();
    }
}

}  // namespace converter

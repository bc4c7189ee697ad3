// Threads that work the slots of a ring ahead of a caller that takes the results in
// order: the caller hands a slot, the next free thread works it, and the caller awaits
// the slot when its turn to go out comes. Each thread makes its own worker first, so
// that state a worker keeps from slot to slot is its own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "common/own_stack_thread.h"

namespace quillkit {

class SlotWorkers {
public:
    using Worker = std::function<void(std::size_t slot)>;
    // makeWorker is called once on each thread, which then works its slots with the
    // worker made. A worker catches what it throws and leaves it in the slot.
    SlotWorkers(unsigned threads, std::size_t slots, const std::function<Worker()>& makeWorker);
    // Stops the threads once each has finished the slot it works.
    ~SlotWorkers();
    SlotWorkers(const SlotWorkers&) = delete;
    SlotWorkers& operator=(const SlotWorkers&) = delete;

    void Hand(std::size_t slot);
    // Returns when the slot handed last has been worked.
    void Await(std::size_t slot);

private:
    void Work(const std::function<Worker()>& makeWorker);

    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable done_;
    std::deque<std::size_t> queue_;
    std::vector<char> worked_;
    bool stop_ = false;
    std::vector<OwnStackThread> threads_;
};

}  // namespace quillkit

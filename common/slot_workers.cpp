/*
 * Threads share one queue under one mutex, and a flag for each slot tells whether its work is
 * done. Hand clears the flag and queues the slot, Work takes it from the front and raises the flag
 * afterwards, and Await sleeps until it is up. The destructor drops what is still queued and joins
 * the threads.
 */
#include "common/slot_workers.h"

namespace quillkit {

SlotWorkers::SlotWorkers(unsigned threads, std::size_t slots, const std::function<Worker()>& makeWorker)
    : worked_(slots, 0) {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this, makeWorker] { Work(makeWorker); });
}

SlotWorkers::~SlotWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    ready_.notify_all();
    for (OwnStackThread& t : threads_) t.join();
}

void SlotWorkers::Hand(std::size_t slot) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared before the slot is queued, so that a reused slot cannot pass Await on the flag
        // of its earlier round.
        worked_[slot] = 0;
        queue_.push_back(slot);
    }
    ready_.notify_one();
}

void SlotWorkers::Await(std::size_t slot) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return worked_[slot] != 0; });
}

void SlotWorkers::Work(const std::function<Worker()>& makeWorker) {
    const Worker work = makeWorker();
    for (;;) {
        std::size_t slot = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            slot = queue_.front();
            queue_.pop_front();
        }
        // Runs without the lock, so that several slots are worked at once.
        work(slot);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            worked_[slot] = 1;
        }
        done_.notify_all();
    }
}

}  // namespace quillkit

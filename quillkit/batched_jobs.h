// Many small jobs (one file each) handed to the job pool in batches, so that the
// threads meet at the pool's lock once a batch instead of once a file; results still
// arrive in the order of the jobs, on the calling thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "quillkit/job_pool.h"

namespace quillkit_cli {

// Runs work(begin, end) for consecutive ranges of the jobs below count, small enough
// that every thread gets several of them, and deliver(begin, result) on the calling
// thread in the order of the ranges.
template <typename Result>
void RunBatches(std::size_t count, unsigned jobs, const std::function<Result(std::size_t, std::size_t)>& work,
                const std::function<void(std::size_t, Result&)>& deliver) {
    const std::size_t batch =
        std::clamp<std::size_t>(count / (std::size_t{std::max(1u, jobs)} * 16), 1, 64);
    const std::size_t batches = (count + batch - 1) / batch;
    RunJobs<Result>(
        batches, jobs, [&](std::size_t b) { return work(b * batch, std::min(count, (b + 1) * batch)); },
        [&](std::size_t b, Result& result) { deliver(b * batch, result); });
}

template <typename Result>
void RunBatchedJobs(std::size_t count, unsigned jobs, const std::function<Result(std::size_t)>& work,
                    const std::function<void(std::size_t, Result&)>& deliver) {
    RunBatches<std::vector<Result>>(
        count, jobs,
        [&](std::size_t begin, std::size_t end) {
            std::vector<Result> results;
            results.reserve(end - begin);
            for (std::size_t i = begin; i < end; ++i) results.push_back(work(i));
            return results;
        },
        [&](std::size_t begin, std::vector<Result>& results) {
            for (std::size_t k = 0; k < results.size(); ++k) deliver(begin + k, results[k]);
        });
}

// A list that one thread fills while others read what it holds so far: an item, once
// added, stays where it is. Readers take no lock: the items stand in blocks that never
// move (block k holds kFirstBlock << k items), and the count of items, with a mark
// once the list is closed, is one atomic word that readers wait on.
template <typename T>
class GrowingList {
public:
    GrowingList() = default;
    GrowingList(const GrowingList&) = delete;
    GrowingList& operator=(const GrowingList&) = delete;
    ~GrowingList() {
        const std::size_t count = state_.load() & kCount;
        for (std::size_t i = 0; i < count; ++i) Slot(i)->~T();
        for (std::size_t k = 0; k < kBlocks; ++k)
            if (T* block = blocks_[k].load()) std::allocator<T>().deallocate(block, kFirstBlock << k);
    }
    // Only one thread adds.
    void Add(std::vector<T>& items) {
        if (items.empty()) return;
        std::size_t count = state_.load(std::memory_order_relaxed) & kCount;
        for (T& item : items) {
            const auto [k, offset] = Place(count);
            T* block = blocks_[k].load(std::memory_order_relaxed);
            if (!block) {
                block = std::allocator<T>().allocate(kFirstBlock << k);
                blocks_[k].store(block, std::memory_order_relaxed);
            }
            new (block + offset) T(std::move(item));
            ++count;
        }
        items.clear();
        state_.store(count | (state_.load(std::memory_order_relaxed) & kClosed), std::memory_order_release);
        state_.notify_all();
    }
    void Close() {
        state_.fetch_or(kClosed, std::memory_order_release);
        state_.notify_all();
    }
    // Waits until item i is there (true) or the list is closed without it (false).
    bool Has(std::size_t i) const {
        for (;;) {
            const std::uint64_t state = state_.load(std::memory_order_acquire);
            if (i < (state & kCount)) return true;
            if (state & kClosed) return false;
            state_.wait(state, std::memory_order_acquire);
        }
    }
    // How many items are there now.
    std::size_t Known() const { return state_.load(std::memory_order_acquire) & kCount; }
    // Item i, once Has(i) has said it is there.
    const T& At(std::size_t i) const { return *Slot(i); }

private:
    static constexpr std::size_t kFirstBlock = 1024;
    static constexpr std::size_t kBlocks = 40;
    static constexpr std::uint64_t kClosed = std::uint64_t{1} << 63;
    static constexpr std::uint64_t kCount = kClosed - 1;

    // The block of item i and its place there: block k begins at item kFirstBlock * (2^k - 1).
    static std::pair<std::size_t, std::size_t> Place(std::size_t i) {
        const std::size_t k = static_cast<std::size_t>(std::bit_width(i / kFirstBlock + 1)) - 1;
        return {k, i - kFirstBlock * ((std::size_t{1} << k) - 1)};
    }
    T* Slot(std::size_t i) const {
        const auto [k, offset] = Place(i);
        return blocks_[k].load(std::memory_order_relaxed) + offset;
    }

    std::atomic<T*> blocks_[kBlocks] = {};
    std::atomic<std::uint64_t> state_{0};
};

// A list whose items are all there from the start, for RunListedBatches.
template <typename T>
class FixedList {
public:
    explicit FixedList(const std::vector<T>& items) : items_(items) {}
    bool Has(std::size_t i) const { return i < items_.size(); }
    std::size_t Known() const { return items_.size(); }
    const T& At(std::size_t i) const { return items_[i]; }

private:
    const std::vector<T>& items_;
};

// The items of a list that RunListedBatches hands to the calling thread at once.
inline constexpr std::size_t kListedBatch = 32;

// RunBatchedJobs over the items of a list (a GrowingList or a FixedList) while it may
// still be filled: the first items are worked on while the rest are found, each given
// with its number in the list. deliver gets the results of the items from `first` on,
// kListedBatch of them but at the list's end. `window` is RunJobsWhile's, in batches.
template <typename Item, typename Result, typename List>
void RunListedBatches(const List& list, unsigned jobs, const std::function<Result(const Item&, std::size_t)>& work,
                      const std::function<void(std::size_t first, std::vector<Result>&)>& deliver,
                      std::size_t window = 0) {
    RunJobsWhile<std::vector<Result>>(
        [&](std::size_t b) { return list.Has(b * kListedBatch); }, jobs,
        [&](std::size_t b) {
            std::vector<Result> results;
            for (std::size_t i = b * kListedBatch; i < (b + 1) * kListedBatch && list.Has(i); ++i)
                results.push_back(work(list.At(i), i));
            return results;
        },
        [&](std::size_t b, std::vector<Result>& results) { deliver(b * kListedBatch, results); }, window);
}

// The same, each result delivered with its item.
template <typename Item, typename Result, typename List>
void RunListedJobs(const List& list, unsigned jobs, const std::function<Result(const Item&)>& work,
                   const std::function<void(const Item&, Result&)>& deliver) {
    RunListedBatches<Item, Result>(
        list, jobs, [&](const Item& item, std::size_t) { return work(item); },
        [&](std::size_t first, std::vector<Result>& results) {
            for (std::size_t k = 0; k < results.size(); ++k) deliver(list.At(first + k), results[k]);
        });
}

}  // namespace quillkit_cli

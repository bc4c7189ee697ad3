// Many small jobs (one file each) handed to the job pool in batches, so that the
// threads meet at the pool's lock once a batch instead of once a file; results still
// arrive in the order of the jobs, on the calling thread.
#pragma once

#include <algorithm>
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
// added, stays where it is.
template <typename T>
class GrowingList {
public:
    void Add(std::vector<T>& items) {
        std::lock_guard lock(mutex_);
        for (T& item : items) items_.push_back(std::move(item));
        items.clear();
        added_.notify_all();
    }
    void Close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        added_.notify_all();
    }
    // Waits until item i is there (true) or the list is closed without it (false).
    bool Has(std::size_t i) {
        std::unique_lock lock(mutex_);
        added_.wait(lock, [&] { return closed_ || i < items_.size(); });
        return i < items_.size();
    }
    // Item i, once Has(i) has said it is there.
    const T& At(std::size_t i) {
        std::lock_guard lock(mutex_);
        return items_[i];
    }

private:
    std::mutex mutex_;
    std::condition_variable added_;
    std::deque<T> items_;
    bool closed_ = false;
};

// RunBatchedJobs over the items of a list while it is still being filled: the first
// items are worked on while the rest are found.
template <typename Item, typename Result>
void RunListedJobs(GrowingList<Item>& list, unsigned jobs, const std::function<Result(const Item&)>& work,
                   const std::function<void(const Item&, Result&)>& deliver) {
    constexpr std::size_t batch = 32;
    RunJobsWhile<std::vector<Result>>(
        [&](std::size_t b) { return list.Has(b * batch); }, jobs,
        [&](std::size_t b) {
            std::vector<Result> results;
            for (std::size_t i = b * batch; i < (b + 1) * batch && list.Has(i); ++i) results.push_back(work(list.At(i)));
            return results;
        },
        [&](std::size_t b, std::vector<Result>& results) {
            for (std::size_t k = 0; k < results.size(); ++k) deliver(list.At(b * batch + k), results[k]);
        });
}

}  // namespace quillkit_cli

// Work over many files on every core: jobs are taken in order by a fixed set of
// threads, and their results handed back on the calling thread in the order of the
// jobs, so output stays the same whatever the number of threads.
#pragma once

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "common/own_stack_thread.h"

namespace quillkit_cli {

// The number of threads a run uses when the user names none: one per core.
inline unsigned DefaultJobs() {
    unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

// Gives the calling thread a file table of its own, so that its opening and closing of
// files does not wait on the other threads'. For a thread whose jobs open, read and
// close their files themselves: a file it opens afterwards is not seen by the others.
// False where the system cannot (the thread then shares the table as before).
inline bool UseOwnFileTable() {
#if defined(__linux__)
    return unshare(CLONE_FILES) == 0;
#else
    return false;
#endif
}

// Runs work(i) for i = 0, 1, 2, ... as long as exists(i) says that job i is there, on
// up to jobs threads, and deliver(i, result) on the calling thread for i = 0, 1, 2, ...
// as each result and those before it are ready. exists may wait until it knows (the
// jobs of a list still being made); once it says no for some i it must say no for every
// later one. At most a bounded window of results waits to be delivered, so memory stays
// small when one job is slow: `window` of them, or by default eight a thread. (A caller
// that keeps every result anyway may give a wide one, so that the other threads go on
// while one is held up.) An exception in work is handed to deliver's caller: it is
// thrown from RunJobs once the threads have stopped.
template <typename Result>
void RunJobsWhile(const std::function<bool(std::size_t)>& exists, unsigned jobs,
                  const std::function<Result(std::size_t)>& work,
                  const std::function<void(std::size_t, Result&)>& deliver, std::size_t window = 0) {
    jobs = std::max(1u, std::min(jobs, 1024u));
    if (window == 0) window = std::max<std::size_t>(64, std::size_t{jobs} * 8);
    std::vector<std::optional<Result>> slots(window);
    std::mutex mutex;
    std::condition_variable ready, room;
    std::size_t next = 0;        // the next job to take
    std::size_t delivered = 0;   // jobs below this have been delivered
    bool stopping = false;
    std::exception_ptr failure;

    // The threads start one another: each, once it has a job, starts the next two of a
    // tree, so that a run of few jobs starts few threads, the calling thread starts only
    // the first, and the others start several at once. Each joins the two it started.
    std::function<void(unsigned)> worker;
    auto start = [&](unsigned k) {
        std::optional<quillkit::OwnStackThread> thread;
        if (k < jobs) thread.emplace([&worker, k] { worker(k); });
        return thread;
    };
    worker = [&](unsigned k) {
        struct Started {
            std::optional<quillkit::OwnStackThread> left, right;
            ~Started() {
                if (left) left->join();
                if (right) right->join();
            }
        } started;
        bool starting = true;
        for (;;) {
            std::size_t index;
            {
                std::unique_lock lock(mutex);
                room.wait(lock, [&] { return stopping || next < delivered + window; });
                if (stopping) return;
                index = next++;
            }
            std::optional<Result> result;
            try {
                if (!exists(index)) return;
                if (starting) {
                    starting = false;
                    try {
                        started.left = start(2 * k + 1);
                        started.right = start(2 * k + 2);
                    } catch (const std::system_error&) {
                        // Fewer threads then: the work is done all the same.
                    }
                }
                result.emplace(work(index));
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!failure) failure = std::current_exception();
                stopping = true;
                ready.notify_all();
                room.notify_all();
                return;
            }
            std::lock_guard lock(mutex);
            slots[index % window] = std::move(result);
            ready.notify_all();
        }
    };
    std::optional<quillkit::OwnStackThread> first = start(0);
    try {
        while (exists(delivered)) {
            std::optional<Result> result;
            {
                std::unique_lock lock(mutex);
                ready.wait(lock, [&] { return stopping || slots[delivered % window].has_value(); });
                if (stopping) break;
                result = std::move(slots[delivered % window]);
                slots[delivered % window].reset();
            }
            deliver(delivered, *result);
            std::lock_guard lock(mutex);
            ++delivered;
            room.notify_all();
        }
    } catch (...) {
        std::lock_guard lock(mutex);
        if (!failure) failure = std::current_exception();
        stopping = true;
        room.notify_all();
    }
    {
        std::lock_guard lock(mutex);
        stopping = true;
        room.notify_all();
    }
    first->join();
    if (failure) std::rethrow_exception(failure);
}

// RunJobsWhile over the jobs below count.
template <typename Result>
void RunJobs(std::size_t count, unsigned jobs, const std::function<Result(std::size_t)>& work,
             const std::function<void(std::size_t, Result&)>& deliver) {
    if (count == 0) return;
    jobs = static_cast<unsigned>(std::min<std::size_t>({jobs, count, 1024}));
    RunJobsWhile<Result>([count](std::size_t i) { return i < count; }, jobs, work, deliver);
}

}  // namespace quillkit_cli

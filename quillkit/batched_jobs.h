// Many small jobs (one file each) handed to the job pool in batches, so that the
// threads meet at the pool's lock once a batch instead of once a file; results still
// arrive in the order of the jobs, on the calling thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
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

}  // namespace quillkit_cli

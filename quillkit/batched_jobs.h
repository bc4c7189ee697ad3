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

template <typename Result>
void RunBatchedJobs(std::size_t count, unsigned jobs, const std::function<Result(std::size_t)>& work,
                    const std::function<void(std::size_t, Result&)>& deliver) {
    // Batches small enough that every thread gets several of them.
    const std::size_t batch =
        std::clamp<std::size_t>(count / (std::size_t{std::max(1u, jobs)} * 16), 1, 64);
    const std::size_t batches = (count + batch - 1) / batch;
    RunJobs<std::vector<Result>>(
        batches, jobs,
        [&](std::size_t b) {
            std::vector<Result> results;
            const std::size_t end = std::min(count, (b + 1) * batch);
            results.reserve(end - b * batch);
            for (std::size_t i = b * batch; i < end; ++i) results.push_back(work(i));
            return results;
        },
        [&](std::size_t b, std::vector<Result>& results) {
            for (std::size_t k = 0; k < results.size(); ++k) deliver(b * batch + k, results[k]);
        });
}

}  // namespace quillkit_cli

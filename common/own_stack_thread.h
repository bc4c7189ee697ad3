// A thread like std::thread, but on a stack of the suite's own. The system drops the
// pages of a thread's stack when the thread ends, and that stops every other thread of
// the process while each processor forgets the old mappings; on a machine of many
// processors (a virtual one above all) a run of many short threads pays for it many
// times. These stacks are kept for the next thread instead, and given back only when
// the process ends.
#pragma once

#include <pthread.h>

#include <functional>
#include <type_traits>
#include <utility>

namespace quillkit {

class OwnStackThread {
public:
    OwnStackThread() = default;
    // Starts work at once; like std::thread, an exception that escapes it ends the process.
    explicit OwnStackThread(std::function<void()> work);
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, OwnStackThread> &&
                                                      !std::is_same_v<std::decay_t<F>, std::function<void()>>>>
    explicit OwnStackThread(F&& work) : OwnStackThread(std::function<void()>(std::forward<F>(work))) {}
    OwnStackThread(OwnStackThread&& other) noexcept { *this = std::move(other); }
    OwnStackThread& operator=(OwnStackThread&& other) noexcept;
    OwnStackThread(const OwnStackThread&) = delete;
    OwnStackThread& operator=(const OwnStackThread&) = delete;
    // A thread still running when it goes ends the process, as with std::thread.
    ~OwnStackThread();

    bool joinable() const { return started_; }
    void join();

private:
    pthread_t thread_{};
    void* stack_ = nullptr;
    bool started_ = false;
};

}  // namespace quillkit

// Runs work on a thread whose stack is far too small for code that recursed once per
// level of a deep structure (a chain of thousands of tree nodes or of macros).
#pragma once

#include <pthread.h>

#include <functional>

#include <gtest/gtest.h>

namespace quillkit::testing {

inline void OnSmallStack(const std::function<void()>& work) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    auto call = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, call, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

}  // namespace quillkit::testing

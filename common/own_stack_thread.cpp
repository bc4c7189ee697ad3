/*
 * Runs a function on a pthread whose stack comes from a process-wide store of mapped stacks. The
 * constructor takes a stack from the store, or maps one when the store is empty, and passes the
 * function on the heap to Run, which destroys it on the new thread. join() waits for the thread to
 * end and only then puts the stack back, so no running thread's stack can be handed out again.
 */
#include "common/own_stack_thread.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace quillkit {

namespace {

// Each stack as large as a thread's by default, with one page below it that may not be
// touched, so that a stack that overflows faults as it would on the system's own.
constexpr std::size_t kStackBytes = 8 << 20;

std::size_t GuardBytes() {
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

// The stacks of ended threads, kept for the next ones. Never destroyed: a thread may
// still end while the process is ending.
struct StackStore {
    std::mutex mutex;
    std::vector<void*> free;
};
StackStore& Store() {
    static StackStore* store = new StackStore;
    return *store;
}

void* TakeStack() {
    {
        StackStore& store = Store();
        std::lock_guard lock(store.mutex);
        if (!store.free.empty()) {
            // The stack returned last goes out first, still holding whatever its earlier thread
            // left there.
            void* stack = store.free.back();
            store.free.pop_back();
            return stack;
        }
    }
    const std::size_t guard = GuardBytes();
    // Mapped without access first, then opened above the guard: with 4096-byte pages, 8392704
    // bytes are mapped and the stack starts at area + 4096.
    void* area = mmap(nullptr, kStackBytes + guard, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "mmap");
    void* stack = static_cast<char*>(area) + guard;
    if (mprotect(stack, kStackBytes, PROT_READ | PROT_WRITE) != 0) {
        // Saved because munmap may change errno.
        const int error = errno;
        munmap(area, kStackBytes + guard);
        throw std::system_error(error, std::generic_category(), "mprotect");
    }
    return stack;
}

void GiveBackStack(void* stack) {
    StackStore& store = Store();
    std::lock_guard lock(store.mutex);
    store.free.push_back(stack);
}

void* Run(void* argument) {
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(argument));
    try {
        (*work)();
    } catch (...) {
        std::terminate();
    }
    return nullptr;
}

}  // namespace

OwnStackThread::OwnStackThread(std::function<void()> work) {
    void* stack = TakeStack();
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Takes the lowest address of the stack, not its top. The system adds no guard to a stack
    // supplied by the caller, so the page kept by TakeStack is the only one.
    pthread_attr_setstack(&attributes, stack, kStackBytes);
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    const int error = pthread_create(&thread_, &attributes, Run, owned.get());
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        GiveBackStack(stack);
        throw std::system_error(error, std::generic_category(), "pthread_create");
    }
    // Run owns the function now and may already have deleted it, so the pointer is only dropped
    // here. Had pthread_create failed, owned would have freed it.
    owned.release();
    stack_ = stack;
    started_ = true;
}

OwnStackThread& OwnStackThread::operator=(OwnStackThread&& other) noexcept {
    if (this != &other) {
        // The move constructor also comes through here, with started_ still false from its
        // initializer.
        if (started_) std::terminate();
        thread_ = other.thread_;
        stack_ = other.stack_;
        started_ = other.started_;
        other.started_ = false;
        other.stack_ = nullptr;
    }
    return *this;
}

OwnStackThread::~OwnStackThread() {
    if (started_) std::terminate();
}

void OwnStackThread::join() {
    // Also reached by a second join and by an object that was moved from.
    if (!started_) throw std::system_error(std::make_error_code(std::errc::invalid_argument), "join");
    pthread_join(thread_, nullptr);
    started_ = false;
    GiveBackStack(stack_);
    stack_ = nullptr;
}

}  // namespace quillkit

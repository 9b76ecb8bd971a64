// Watching the C heap of a test program: malloc, posix_memalign and free are
// interposed, so every block the library obtains or releases is recorded in
// order while the watch is running; a chosen request can be made to fail, or
// to raise a signal while it is inside the allocator.
//
// Every file of the program may include this for the interface; exactly one
// defines KIT_ALLOC_WATCH_HOOKS before including it, which defines the hooks.
// A sanitizer brings its own allocator, which must not be replaced: there the
// hooks are left out and `available` is false.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace kit::alloc_watch {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool available = false;
#else
inline constexpr bool available = true;
#endif

enum Op : int { op_malloc, op_posix_memalign, op_free, op_count };

struct Event {
    Op op;
    void *block;          // handed out (null when the request failed) or freed
    size_t size;
    size_t alignment;     // posix_memalign only
};

inline constexpr size_t capacity = 4096;

struct State {
    volatile bool recording;
    size_t count;                 // events recorded (later ones beyond capacity are dropped)
    long requests[op_count];      // requests seen per operation since start()
    long fail_at;                 // the request (of fail_op, counted from 0) that fails; -1 none
    Op fail_op;
    long raise_at;                // the request during which raise_signal is raised; -1 none
    Op raise_op;
    int raise_signal;
    void (*after_raise)();        // called when raise() returned (the signal was not acted on)
    Event events[capacity];
};
inline State state{};

// Clears the log and starts recording; no failure or signal is armed.
inline void start() {
    state.recording = false;
    state.count = 0;
    for (long &r : state.requests) r = 0;
    state.fail_at = -1;
    state.raise_at = -1;
    state.recording = true;
}
inline void stop() { state.recording = false; }
// The nth request of op after start() fails (null, or ENOMEM).
inline void fail(Op op, long nth = 0) {
    state.fail_op = op;
    state.fail_at = nth;
}
// The nth request of op after start() raises sig before it is served;
// after_raise, when given, runs if raise() returns.
inline void raise_in(Op op, int sig, long nth = 0, void (*after_raise)() = nullptr) {
    state.raise_op = op;
    state.raise_signal = sig;
    state.after_raise = after_raise;
    state.raise_at = nth;
}

inline size_t count() { return state.count < capacity ? state.count : capacity; }
inline const Event &event(size_t i) { return state.events[i]; }
// The index of the first event of op on block, or -1.
inline long find(Op op, const void *block) {
    for (size_t i = 0; i < count(); ++i)
        if (state.events[i].op == op && state.events[i].block == block) return static_cast<long>(i);
    return -1;
}
inline long count_of(Op op) {
    long n = 0;
    for (size_t i = 0; i < count(); ++i) n += state.events[i].op == op;
    return n;
}

namespace detail {
// Counts the request; true when it is to fail.  Raises the armed signal.
inline bool intercept(Op op) {
    if (!state.recording) return false;
    const long n = state.requests[op]++;
    if (state.raise_at == n && state.raise_op == op) {
        raise(state.raise_signal);
        if (state.after_raise != nullptr) state.after_raise();
    }
    return state.fail_at == n && state.fail_op == op;
}
inline void record(Op op, void *block, size_t size, size_t alignment) {
    if (!state.recording) return;
    if (state.count < capacity) state.events[state.count] = Event{op, block, size, alignment};
    ++state.count;
}
}  // namespace detail

}  // namespace kit::alloc_watch

#if defined(KIT_ALLOC_WATCH_HOOKS) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_memalign(size_t, size_t);
extern "C" void __libc_free(void *);

extern "C" void *malloc(size_t n) noexcept {
    namespace w = kit::alloc_watch;
    void *p = w::detail::intercept(w::op_malloc) ? nullptr : __libc_malloc(n);
    w::detail::record(w::op_malloc, p, n, 0);
    return p;
}

extern "C" int posix_memalign(void **out, size_t alignment, size_t n) noexcept {
    namespace w = kit::alloc_watch;
    const bool failing = w::detail::intercept(w::op_posix_memalign);
    if (alignment == 0 || alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void *p = failing ? nullptr : __libc_memalign(alignment, n);
    w::detail::record(w::op_posix_memalign, p, n, alignment);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}

extern "C" void free(void *p) noexcept {
    namespace w = kit::alloc_watch;
    w::detail::record(w::op_free, p, 0, 0);
    __libc_free(p);
}
#endif

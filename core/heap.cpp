// The run-time's heap wrappers.  Around every C heap call the calling thread
// is marked as inside the allocator, so that the signal handler defers an
// asynchronous signal instead of running the exit path on a heap that may be
// half updated; the first thread to leave a heap call re-sends it.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "kestle/core.h"
#include "kestle/types/messages.h"

int64_t for__dont_free = 0;
int32_t for__signal_ops_is_on = 0;
int32_t for__signal_num = 0;

namespace {

pthread_key_t MAC_key;
pthread_once_t MAC_once = PTHREAD_ONCE_INIT;
volatile sig_atomic_t key_ready = 0;   // MAC_key exists; read by the signal handler

// The cell stays owned by MAC_key; each thread also keeps its address in a
// static-TLS word, so that the heap calls of ALLOCATE and the run time skip
// the once control and the key look-up, and the signal handler reads it
// without any call (initial-exec TLS is never allocated lazily).
thread_local int32_t *cached_cell __attribute__((tls_model("initial-exec"))) = nullptr;

// The thread's in-allocator cell, created on first need.  A thread whose cell
// cannot be had runs without deferral: its heap calls are then not marked.
int32_t *allocator_cell() {
    if (cached_cell != nullptr) return cached_cell;
    pthread_once(&MAC_once, MAC_create_key);
    if (!key_ready) return nullptr;
    auto *cell = static_cast<int32_t *>(pthread_getspecific(MAC_key));
    if (cell == nullptr) {
        cell = static_cast<int32_t *>(malloc(sizeof(int32_t)));
        if (cell == nullptr) return nullptr;
        *cell = 0;
        pthread_setspecific(MAC_key, cell);
    }
    cached_cell = cell;
    return cell;
}

// Entering marks the thread; leaving unmarks it and re-sends a signal that
// was deferred meanwhile (by this thread or any other).
int32_t *enter() {
    int32_t *cell = allocator_cell();
    if (cell != nullptr) *cell = 1;
    return cell;
}

void leave(int32_t *cell) {
    if (cell != nullptr) *cell = 0;
    const int32_t signo = for__signal_num;
    if (signo == 0) return;
    for__signal_num = 0;
    for__signal_ops_is_on = 0;
    kill(getpid(), signo);
}

}  // namespace

namespace {

// A thread that ends gives its cell back; its cached address goes with it,
// so a heap call made later in the thread's exit makes a fresh cell.
void free_cell(void *cell) {
    cached_cell = nullptr;
    free(cell);
}

}  // namespace

void MAC_create_key(void) {
    if (pthread_key_create(&MAC_key, free_cell) == 0) key_ready = 1;
}

void for__enter_allocator(void) { enter(); }
void for__leave_allocator(void) { leave(allocator_cell()); }
int for__in_allocator(void) {
    // Called from the signal handler: never create the key or the cell here.
    const int32_t *cell = cached_cell;
    if (cell == nullptr && key_ready) cell = static_cast<const int32_t *>(pthread_getspecific(MAC_key));
    return cell != nullptr && *cell != 0;
}

int for__set_signal_ops_during_vm(int signo) {
    if (!for__in_allocator()) return 1;
    for__signal_ops_is_on = 1;
    for__signal_num = signo;
    return 0;
}

int for__clear_signal_ops_during_vm(void) {
    if (for__in_allocator()) {
        for__signal_ops_is_on = 0;
        for__signal_num = 0;
    }
    return 0;
}

int for__get_vm(int64_t size, int32_t /*flags: ignored*/, void **out) {
    if (size == 0) { *out = nullptr; return 0; }
    if (size < 0) { *out = nullptr; return kestle::msg::insufficient_vm; }
    int32_t *cell = enter();
    *out = malloc(static_cast<size_t>(size));
    leave(cell);
    return *out != nullptr ? 0 : kestle::msg::insufficient_vm;
}

int for__realloc_vm(uint64_t size, void **block, int64_t old_size) {
    // realloc(p, 0) frees p and may return null: treat size 0 as a free that
    // leaves a null pointer, never as a failure followed by a second free.
    if (size == 0) {
        for__free_vm(*block);
        *block = nullptr;
        return 0;
    }
    int32_t *cell = enter();
    void *fresh = realloc(*block, size);
    if (fresh == nullptr) {
        fresh = malloc(size);
        if (fresh != nullptr && *block != nullptr) {
            const uint64_t keep = old_size < 0 ? 0
                                  : (static_cast<uint64_t>(old_size) < size ? static_cast<uint64_t>(old_size) : size);
            memcpy(fresh, *block, keep);
            free(*block);
        }
    }
    leave(cell);
    if (fresh == nullptr) return kestle::msg::insufficient_vm;
    *block = fresh;
    return 0;
}

int for__free_vm(void *block) {
    if (block == nullptr || for__dont_free != 0) return 0;
    int32_t *cell = enter();
    free(block);
    leave(cell);
    return 0;
}

void for__disable_vm(void) { for__dont_free = 1; }

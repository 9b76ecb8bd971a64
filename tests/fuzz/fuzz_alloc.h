// The largest single allocation the library makes while a target watches,
// through the sanitizer's allocation hooks: a file's bytes must never make
// it allocate much more than the file holds.
#pragma once

#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline bool watching = false;
inline size_t largest = 0;

inline void on_malloc(const volatile void *, size_t size) {
    if (watching && size > largest) largest = size;
}
inline void on_free(const volatile void *) {}

inline void install_alloc_watch() { __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free); }

// Watches the allocations of a scope and aborts (a finding) when one was
// larger than the limit.
class AllocWatch {
public:
    explicit AllocWatch(size_t limit) : limit_(limit) {
        largest = 0;
        watching = true;
    }
    ~AllocWatch() {
        watching = false;
        if (largest > limit_) {
            fprintf(stderr, "fuzz: an allocation of %zu bytes for a file of less than %zu\n", largest, limit_);
            abort();
        }
    }
    AllocWatch(const AllocWatch &) = delete;
    AllocWatch &operator=(const AllocWatch &) = delete;

private:
    size_t limit_;
};

}  // namespace fuzz

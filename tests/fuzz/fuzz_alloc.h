// A watch on the library's allocations through the sanitizer's hooks: while
// a target watches, one allocation larger than the limit (a file's bytes
// must never make the library allocate much more than the file holds) is a
// finding, reported with the stack that made it.
#pragma once

#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline size_t alloc_limit = 0;   // 0: not watching

inline void on_malloc(const volatile void *, size_t size) {
    if (alloc_limit != 0 && size > alloc_limit) {
        fprintf(stderr, "fuzz: an allocation of %zu bytes, above the limit of %zu\n", size, alloc_limit);
        __sanitizer_print_stack_trace();
        abort();
    }
}
inline void on_free(const volatile void *) {}

inline void install_alloc_watch() { __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free); }

class AllocWatch {
public:
    explicit AllocWatch(size_t limit) { alloc_limit = limit; }
    ~AllocWatch() { alloc_limit = 0; }
    AllocWatch(const AllocWatch &) = delete;
    AllocWatch &operator=(const AllocWatch &) = delete;
};

}  // namespace fuzz

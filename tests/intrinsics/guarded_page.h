// A readable page between two unmapped ones: an operand placed against
// either edge faults on the first byte read outside it.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

namespace fixture {

class GuardedPage {
public:
    GuardedPage() {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void *m = mmap(nullptr, 3 * page_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = m == MAP_FAILED ? nullptr : static_cast<char *>(m);
        if (base_ != nullptr) mprotect(base_ + page_, page_, PROT_READ | PROT_WRITE);
    }
    ~GuardedPage() {
        if (base_ != nullptr) munmap(base_, 3 * page_);
    }
    GuardedPage(const GuardedPage &) = delete;
    GuardedPage &operator=(const GuardedPage &) = delete;

    bool ok() const { return base_ != nullptr; }
    // The bytes placed so that the last one is the last of the page.
    char *at_end(std::string_view s) {
        char *p = base_ + 2 * page_ - s.size();
        if (!s.empty()) memcpy(p, s.data(), s.size());
        return p;
    }
    // The bytes placed from the first byte of the page on.
    char *at_start(std::string_view s) {
        char *p = base_ + page_;
        if (!s.empty()) memcpy(p, s.data(), s.size());
        return p;
    }

private:
    size_t page_ = 0;
    char *base_ = nullptr;
};

}  // namespace fixture

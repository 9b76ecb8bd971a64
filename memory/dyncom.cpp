// Dynamic COMMON: blocks whose storage is obtained when a procedure that
// uses them first runs.  A process-wide registry of 128 chains maps block
// names to their storage; a new name gets storage from the installed
// allocation routine, else the program's own _FTN_ALLOC, else the heap.
// Blocks live until the process ends.
//
// Lookups take no lock: nodes are linked only once complete.  A miss takes
// the registry lock, searches again and links, so that two threads meeting a
// new block at once share one block.

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kestle/core.h"
#include "kestle/memory.h"
#include "kestle/support.h"
#include "kestle/types/messages.h"

// The program's allocation routine, when some image defines one.
extern "C" void _FTN_ALLOC(void **address, int64_t *size, const char *name) __attribute__((weak, visibility("default")));

namespace {

namespace msg = kestle::msg;

struct dyncom_node {
    std::atomic<dyncom_node *> next;
    const char *name;   // the declaring entry's text, not copied
    int64_t size;       // what the allocation routine provided
    void *address;
};
static_assert(sizeof(dyncom_node) == 32);

constexpr int chain_count = 128;
constexpr size_t name_room = 256;
constexpr uint64_t fill_flag = 0x1;
constexpr int fill_byte = 0x81;

std::atomic<dyncom_node *> HashTable[chain_count];
std::atomic<for_ftn_alloc_fn> the_ftn_alloc_routine{nullptr};
pthread_mutex_t registry_lock = PTHREAD_MUTEX_INITIALIZER;

// Length plus first and last byte as signed 8-bit values, in two's
// complement, so that a negative sum lands in 0 to 127 as well.
int chain_of(const char *name, size_t len) {
    const int64_t first = static_cast<signed char>(name[0]);
    const int64_t last = len == 0 ? first : static_cast<signed char>(name[len - 1]);
    return static_cast<int>(static_cast<uint64_t>(static_cast<int64_t>(len) + first + last) & (chain_count - 1));
}

dyncom_node *find(int chain, const char *name) {
    for (dyncom_node *n = HashTable[chain].load(std::memory_order_acquire); n != nullptr;
         n = n->next.load(std::memory_order_acquire))
        if (strcmp(n->name, name) == 0) return n;
    return nullptr;
}

// Chains list their names in the order first seen.
void link(int chain, dyncom_node *node) {
    std::atomic<dyncom_node *> *at = &HashTable[chain];
    for (dyncom_node *n = at->load(std::memory_order_relaxed); n != nullptr; n = at->load(std::memory_order_relaxed))
        at = &n->next;
    at->store(node, std::memory_order_release);
}

void text_of(int32_t number, char *buffer, size_t room) { for__strlcpy(buffer, for__get_msg(number, 0), room); }

// The first two lines of a report: an empty line, then the kind of error
// after the prefix.  for__get_msg has one buffer, so each text is copied
// out before the next is asked for.
void report_header(int32_t kind) {
    char prefix[32], kind_text[128];
    text_of(msg::header_plain, prefix, sizeof prefix);
    text_of(kind, kind_text, sizeof kind_text);
    fputc('\n', stderr);
    fputs(for__get_msg(msg::dyncom_error, 2, prefix, kind_text), stderr);
    fputc('\n', stderr);
}

struct SizeText {
    char text[128];
    explicit SizeText(int64_t v) { snprintf(text, sizeof text, "%lld", static_cast<long long>(v)); }
};

void report_inconsistent(const dyncom_block *b, const dyncom_entry &e, int64_t current) {
    report_header(msg::dyncom_inconsistent);
    fputs(for__get_msg(msg::dyncom_current_size, 2, e.name, SizeText(current).text), stderr);
    fputc('\n', stderr);
    fputs(for__get_msg(msg::dyncom_declared_size, 2, b->procedure, SizeText(e.size).text), stderr);
    fputc('\n', stderr);
    for__issue_diagnostic(msg::array_not_allocated, 0);
}

void report_allocation_failure(const dyncom_block *b, const dyncom_entry &e) {
    report_header(msg::dyncom_allocation_failure);
    fputs(for__get_msg(msg::dyncom_allocation_failed, 3, e.name, SizeText(e.size).text, b->procedure), stderr);
    fputc('\n', stderr);
    for__issue_diagnostic(msg::array_not_allocated, 0);
}

// The routine sees a copy of the name, whole: in the local buffer when it
// fits, else on the heap (or, when the heap has no room, the entry's own
// text, which lives as long as the process).
class NameCopy {
public:
    NameCopy(const char *name, size_t len) {
        if (len < name_room) {
            memcpy(local_, name, len + 1);
            text_ = local_;
            return;
        }
        heap_ = static_cast<char *>(malloc(len + 1));
        if (heap_ != nullptr) memcpy(heap_, name, len + 1);
        text_ = heap_ != nullptr ? heap_ : name;
    }
    NameCopy(const NameCopy &) = delete;
    NameCopy &operator=(const NameCopy &) = delete;
    ~NameCopy() {
        if (heap_ != nullptr) free(heap_);
    }
    const char *get() const { return text_; }

private:
    char local_[name_room];
    char *heap_ = nullptr;
    const char *text_;
};

// A new block, under the registry lock; null when the storage or the node
// could not be had (nothing is linked then).  The caller reports.
dyncom_node *create(int chain, const dyncom_block *b, const dyncom_entry &e, size_t len) {
    // The declared size rounded up to 8, wrapping rather than trapping on a
    // size no routine can meet.
    int64_t size = static_cast<int64_t>((static_cast<uint64_t>(e.size) + 7) & ~uint64_t{7});
    void *storage = nullptr;
    {
        const NameCopy copy(e.name, len);
        do_ftn_alloc(&storage, &size, copy.get());
    }
    if (storage == nullptr || size < e.size) return nullptr;
    void *raw = nullptr;
    if (for__get_vm(sizeof(dyncom_node), 0, &raw) != 0 || raw == nullptr) return nullptr;
    auto *node = static_cast<dyncom_node *>(raw);
    node->next.store(nullptr, std::memory_order_relaxed);
    node->name = e.name;
    node->size = size;
    node->address = storage;
    if (b->flags & fill_flag) kestle_fast_memset(storage, fill_byte, static_cast<size_t>(size));
    link(chain, node);
    return node;
}

// One entry: false when it failed (reported; later entries are not taken).
bool declare(const dyncom_block *b, const dyncom_entry &e) {
    const size_t len = strlen(e.name);
    const int chain = chain_of(e.name, len);
    dyncom_node *node = find(chain, e.name);
    if (node == nullptr) {
        pthread_mutex_lock(&registry_lock);
        node = find(chain, e.name);   // another thread may have linked it meanwhile
        const bool fresh = node == nullptr;
        if (fresh) node = create(chain, b, e, len);
        pthread_mutex_unlock(&registry_lock);
        if (node == nullptr) {
            report_allocation_failure(b, e);
            return false;
        }
        if (fresh) {
            *e.pointer = node->address;
            return true;
        }
    }
    if (node->size < e.size) {
        report_inconsistent(b, e, node->size);
        return false;
    }
    *e.pointer = node->address;
    return true;
}

}  // namespace

void f90_dyncom(const dyncom_block *block) {
    for (int64_t i = 0; i < block->count; ++i)
        if (!declare(block, block->entry[i])) return;
}

for_ftn_alloc_fn for__set_ftn_alloc(for_ftn_alloc_fn routine) {
    return the_ftn_alloc_routine.exchange(routine, std::memory_order_acq_rel);
}

void default_FTN_ALLOC(void **address, int64_t *size) {
    if (for__get_vm(*size, 0, address) != 0) *size = 0;
}

void do_ftn_alloc(void **address, int64_t *size, const char *name) {
    if (const for_ftn_alloc_fn installed = the_ftn_alloc_routine.load(std::memory_order_acquire)) {
        installed(address, size, name);
        return;
    }
    if (_FTN_ALLOC != nullptr) {
        _FTN_ALLOC(address, size, name);
        return;
    }
    default_FTN_ALLOC(address, size);
}

// The launch of an asynchronous data-transfer statement: the request slot
// (its index is the ID= value), the hand-over of the unit to a worker
// thread, and the synchronous run when no thread is to be had.

#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "kestle/core.h"
#include "kestle/types/messages.h"
#include "kestle/types/stmt_kind.h"
#include "units/unit_lock.h"

namespace {

using namespace kestle::aio;
namespace msg = kestle::msg;

constexpr int64_t slot_step = 4;
constexpr size_t env_value_limit = 260;
constexpr size_t iomsg_name_limit = 310;
constexpr unsigned close_held_pause = 1, close_queued_pause = 5;

const wait_obj wait_template = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, wake_waiting};

pthread_mutex_t thread_count_mutex = PTHREAD_MUTEX_INITIALIZER;
int64_t thread_count = 0;
// FOR_FORCE_THREAD_CREATE_FAIL_OVER_NUM: -1 not read yet, -2 absent or invalid.
int64_t env_var_value = -1;

struct launch {
    for_aio_statement routine;
    int32_t unit;
    void *id;
    void *iostat;
    int32_t flags;
    char *iomsg;
    int64_t iomsg_len;
};

bool has(int32_t flags, int32_t bit) { return (flags & bit) != 0; }

void store_iostat(const launch &l, int64_t value) {
    if (has(l.flags, stmt_iostat)) store_sized(l.iostat, value, l.flags >> stmt_iostat_size_shift);
}

// The value a "%d" conversion reads from the start of the text (blanks
// skipped, a sign allowed), when it is 0 or more; else -2.  A value past
// the 32-bit range counts as the largest.
int64_t parse_thread_limit(const char *v) {
    if (v == nullptr || strnlen(v, env_value_limit + 1) > env_value_limit) return -2;
    char *end = nullptr;
    const long long n = strtoll(v, &end, 10);
    if (end == v || n < 0) return -2;
    return n > INT32_MAX ? INT32_MAX : n;
}

// This statement's turn counted: true when it is to run in the calling thread.
bool over_thread_limit() {
    lock(thread_count_mutex);
    const int64_t k = ++thread_count;
    if (env_var_value == -1) env_var_value = parse_thread_limit(getenv("FOR_FORCE_THREAD_CREATE_FAIL_OVER_NUM"));
    const int64_t n = env_var_value;
    unlock(thread_count_mutex);
    return n >= 0 && n <= k;
}

// A CLOSE of the unit in progress or waiting its turn: the launch waits
// for it (the unit may then be gone).  0 when none, else the pause.
unsigned close_in_the_way(const aio_ctl &c) {
    if ((c.flags & held) != 0 && c.holder_kind == sk_close) return close_held_pause;
    for (const aio_waiter *w = c.waiters; w != nullptr; w = w->next)
        if (w->kind == sk_close) return close_queued_pause;
    return 0;
}

// A free request slot, busy and zeroed, the array grown by 4 when every slot
// is busy: its index, or -1 when the array cannot grow.  Under the unit lock.
int64_t reserve_slot(aio_ctl &c) {
    for (int64_t i = 0; i < c.request_count; ++i) {
        if ((c.requests[i].flags & request_busy) != 0) continue;
        c.requests[i] = aio_request{};
        c.requests[i].flags = request_busy;
        return i;
    }
    const int64_t old = c.request_count, grown = old + slot_step;
    void *mem = c.requests;
    const auto bytes = static_cast<int64_t>(sizeof(aio_request)) * grown;
    const int r = mem == nullptr ? for__get_vm(bytes, 0, &mem)
                                 : for__realloc_vm(static_cast<uint64_t>(bytes), &mem,
                                                   static_cast<int64_t>(sizeof(aio_request)) * old);
    if (r != 0) return -1;
    c.requests = static_cast<aio_request *>(mem);
    for (int64_t i = old; i < grown; ++i) c.requests[i] = aio_request{};
    c.request_count = grown;
    c.requests[old].flags = request_busy;
    return old;
}

// IOMSG= of the launch: the result's text with the unit and its file name.
void fill_launch_iomsg(const launch &l, int32_t result, const char *name) {
    if (!has(l.flags, stmt_iomsg)) return;
    fill_iomsg(l.iomsg, l.iomsg_len, result, l.unit, name != nullptr && name[0] != '\0' ? name : "Unknown");
}

// The statement's result handed back: IOSTAT=, IOMSG=, and 1 for ERR=.
int32_t launch_result(const launch &l, int32_t result, const char *name) {
    store_iostat(l, result);
    fill_launch_iomsg(l, result, name);
    return result != 0 && has(l.flags, stmt_err) ? 1 : 0;
}

// An error found at launch.  u, when given, holds its unit lock taken here
// (the table lock is given up already); the disposition gives it back.
int32_t launch_error(const launch &l, LUB *u, int32_t error) {
    if (!has(l.flags, stmt_err) && !has(l.flags, stmt_iostat) && u == nullptr) {
        for__issue_diagnostic(error, 2, l.unit, "unknown");
        return 0;
    }
    char name[iomsg_name_limit + 1];
    copy_name(u, name, iomsg_name_limit);
    int32_t result = error;
    if (u != nullptr) {
        const uint32_t handled = static_cast<uint32_t>(l.flags & (stmt_err | stmt_end | stmt_eor | stmt_iostat));
        result = dispose(u, -2, holds::unit_lock, handled, error, error, nullptr, 0);
    }
    return launch_result(l, result, name);
}

// The request of a statement that ran in the calling thread: freed when it
// had no ID= and succeeded, else kept done with its result.  The file name
// is copied for IOMSG=.
void complete_synchronous(const launch &l, const aio_ctl *ctl, int64_t slot, int32_t result,
                          char (&name)[iomsg_name_limit + 1]) {
    name[0] = '\0';
    lock_table();
    LUB *u = find(l.unit);
    // The statement may have closed the unit: a request of a lock block
    // that is gone is gone with it.
    if (u == nullptr || u->lub_a_aio_ctl != ctl) {
        unlock_table();
        return;
    }
    aio_ctl &c = *u->lub_a_aio_ctl;
    lock_unit(c);
    unlock_table();
    copy_name(u, name, iomsg_name_limit);
    if (slot >= c.request_count) {
        unlock_unit(c);
        return;
    }
    aio_request &q = c.requests[slot];
    if (!has(l.flags, stmt_id) && result == 0) {
        q.flags = 0;
    } else {
        q.result1 = q.result2 = result;
        q.flags = static_cast<uint8_t>(q.flags | request_done);
    }
    unlock_unit(c);
}

// The statement runs in the calling thread, after every worker has ended;
// entered holding the table lock and the unit lock, which go first.
int32_t run_synchronously(const launch &l, aio_ctl &c, int64_t slot) {
    unlock_table();
    unlock_unit(c);
    wait_for_no_workers();
    aio_worker_record rec{nullptr, l.routine, l.iostat, slot, l.unit, l.flags};
    const int32_t result = l.routine(&rec.unit);
    char name[iomsg_name_limit + 1];
    complete_synchronous(l, &c, slot, result, name);
    return launch_result(l, result, name);
}

void *worker_body(void *record) {
    aio__routine(static_cast<aio_worker_record *>(record));
    return nullptr;
}

// Starts the worker and waits until it has taken the unit over; entered
// holding the table lock and the unit lock.  False when no thread could be
// created (both locks still held).
bool start_worker(const launch &l, LUB *u, aio_ctl &c, int64_t slot) {
    aio_worker_record rec{u, l.routine, l.iostat, slot, l.unit, l.flags};
    wait_obj w = wait_template;
    // Published before the thread exists: with the single-threaded
    // replacements the worker runs inside its creation.
    c.launcher = &w;
    lock(aio_lub_mutex);
    aio_lub = u;
    if (pthread_create_ptr(&c.worker, nullptr, worker_body, &rec) != 0) {
        aio_lub = nullptr;
        unlock(aio_lub_mutex);
        c.launcher = nullptr;
        return false;
    }
    pthread_detach_ptr(c.worker);
    lock(w.mutex);
    unlock(aio_lub_mutex);
    while (w.state == wake_waiting)
        if (cond_wait_ptr(&w.cond, &w.mutex) != 0) break;
    unlock(w.mutex);
    c.launcher = nullptr;
    unlock_table();
    return true;
}

int32_t run(const launch &l) {
    store_iostat(l, 0);
    LUB *u = nullptr;
    for (;;) {
        lock_table();
        u = find(l.unit);
        if (u == nullptr || u->lub_a_aio_ctl == nullptr) {
            unlock_table();
            return launch_error(l, nullptr, msg::async_not_allowed);
        }
        aio_ctl &c = *u->lub_a_aio_ctl;
        lock_unit(c);
        if ((c.flags & held) != 0 && pthread_equal_ptr(c.owner, pthread_self_ptr())) {
            unlock_table();
            return launch_error(l, u, msg::recursive_io);
        }
        const unsigned pause = close_in_the_way(c);
        if (pause == 0) break;
        unlock_unit(c);
        unlock_table();
        sleep(pause);
    }
    aio_ctl &c = *u->lub_a_aio_ctl;
    const int64_t slot = reserve_slot(c);
    if (slot < 0) {
        unlock_table();
        return launch_error(l, u, msg::insufficient_vm);
    }
    if (has(l.flags, stmt_id)) store_sized(l.id, slot, l.flags >> stmt_id_size_shift);
    if (over_thread_limit() || !start_worker(l, u, c, slot)) return run_synchronously(l, c, slot);
    return 0;
}

}  // namespace

namespace kestle::aio {

void store_sized(void *var, int64_t value, int size_code) {
    if (var == nullptr) return;
    switch (size_code & 3) {
    case 0: { const auto v = static_cast<int8_t>(value); memcpy(var, &v, 1); break; }
    case 1: { const auto v = static_cast<int16_t>(value); memcpy(var, &v, 2); break; }
    case 2: { const auto v = static_cast<int32_t>(value); memcpy(var, &v, 4); break; }
    default: memcpy(var, &value, 8); break;
    }
}

}  // namespace kestle::aio

int32_t for_asynchronous(for_aio_statement routine, int32_t unit, void *id, void *iostat, int32_t flags, ...) {
    ensure_init();
    launch l{routine, unit, id, iostat, flags, nullptr, 0};
    if (has(flags, stmt_iomsg)) {
        va_list ap;
        va_start(ap, flags);
        l.iomsg = va_arg(ap, char *);
        l.iomsg_len = va_arg(ap, int64_t);
        va_end(ap);
    }
    return run(l);
}

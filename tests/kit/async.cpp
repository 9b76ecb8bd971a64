#include "tests/kit/async.h"

#include <deque>
#include <mutex>

#include "kestle/units.h"

namespace kit {

namespace {

std::mutex launch_mutex;
std::deque<AsyncStatement> handed;   // under statements_mutex
std::mutex statements_mutex;

}  // namespace

extern "C" int32_t kit_async_routine(int32_t *unit_and_flags) {
    AsyncStatement st;
    {
        std::lock_guard<std::mutex> lk(statements_mutex);
        if (handed.empty()) return 0;
        st = std::move(handed.front());
        handed.pop_front();
    }
    // The routine takes its statement before the statement takes the unit,
    // and the launch returns only once the unit is taken.
    return st(unit_and_flags[0], async_statement_flags(unit_and_flags[1]));
}

int32_t async_launch(int32_t unit, AsyncStatement statement, void *id, void *iostat, int32_t flags, char *iomsg,
                     int64_t iomsg_len) {
    std::lock_guard<std::mutex> one_at_a_time(launch_mutex);
    size_t before = 0;
    {
        std::lock_guard<std::mutex> lk(statements_mutex);
        before = handed.size();
        handed.push_back(std::move(statement));
    }
    const int32_t r = (flags & kestle::aio::stmt_iomsg) != 0
                          ? for_asynchronous(kit_async_routine, unit, id, iostat, flags, iomsg, iomsg_len)
                          : for_asynchronous(kit_async_routine, unit, id, iostat, flags);
    // A launch that failed never ran the routine.
    std::lock_guard<std::mutex> lk(statements_mutex);
    if (handed.size() > before) handed.pop_back();
    return r;
}

}  // namespace kit

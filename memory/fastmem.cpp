// The FASTMEM policy of ALLOCATE and the high-bandwidth-memory availability
// code.  Start-up sets the policy from the environment.

#include "kestle/memory.h"

namespace {

constexpr int32_t policy_no_retry = 1;
constexpr int32_t policy_retry = 3;
// This target has no high-bandwidth memory: the code that says so.
constexpr int32_t hbw_not_available = 3;

int32_t fastmem_policy = policy_no_retry;
int32_t hbw_availability = 0;   // 0 until the first query fixes it

}  // namespace

int32_t for_set_fastmem_policy(int32_t policy) {
    const int32_t previous = fastmem_policy;
    if (policy >= policy_no_retry && policy <= policy_retry) fastmem_policy = policy;
    return previous;
}

int32_t for_get_hbw_availability(void) {
    if (hbw_availability == 0) hbw_availability = hbw_not_available;
    return hbw_availability;
}

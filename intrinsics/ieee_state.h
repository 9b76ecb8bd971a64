// The IEEE floating-point state services shared by the default-kind
// routines and the module procedures of the other LOGICAL kinds.
#pragma once

#include <cstdint>
#include <cstring>

namespace kestle::ieee {

bool flag_signaling(int32_t flag);
void set_flag(int32_t flag, bool signaling);
bool halting(int32_t flag);
void set_halting(int32_t flag, bool halting);
bool underflow_gradual();
void set_underflow_gradual(bool gradual);

// A logical argument is true when the low bit of its first byte is set.
template <class L>
bool logical(const L *value) {
    unsigned char first;
    memcpy(&first, value, 1);
    return (first & 1u) != 0;
}

template <class L>
void store_logical(L *result, bool v) {
    *result = v ? static_cast<L>(-1) : static_cast<L>(0);
}

}  // namespace kestle::ieee

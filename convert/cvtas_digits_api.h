// The digit engine's members as the library's own layouts call them: the
// answer by value instead of through the exported entries' pointers.
#pragma once

#include <cstdint>

namespace kestle::cvtas_detail {

// One conversion: the characters in buf from `start`, `count` of them up to
// the NUL; the class is left unset (`classified` false) when no digit is
// asked for.  Twelve bytes: returned in two registers.
struct Answer {
    int32_t count;
    int32_t exponent;
    int8_t start;
    int8_t status;
    int8_t class_code;
    bool classified;
};
static_assert(sizeof(Answer) == 12);

// The value's bits as two words (the low one alone below 128 bits), so that
// one function type serves every format.
using digits_fn = Answer (*)(uint64_t low, uint64_t high, int32_t ndigits, int32_t frac, uint32_t flags, char *buf);

Answer digits_s(uint64_t low, uint64_t high, int32_t ndigits, int32_t frac, uint32_t flags, char *buf);
Answer digits_t(uint64_t low, uint64_t high, int32_t ndigits, int32_t frac, uint32_t flags, char *buf);
Answer digits_x(uint64_t low, uint64_t high, int32_t ndigits, int32_t frac, uint32_t flags, char *buf);

}  // namespace kestle::cvtas_detail

// The digit engine's members as the library's own layouts call them: the
// answer by value instead of through the exported entries' pointers.
#pragma once

#include <cstdint>

namespace kestle::cvtas_detail {

// One conversion: the characters in buf from `start`, `count` of them up to
// the NUL; the class is left unset (`classified` false) when no digit is
// asked for.
struct Answer {
    int32_t start;
    int32_t count;
    int32_t exponent;
    int32_t status;
    int32_t class_code;
    bool classified;
};

Answer digits_s(uint32_t bits, int32_t ndigits, int32_t frac, uint32_t flags, char *buf);
Answer digits_t(uint64_t bits, int32_t ndigits, int32_t frac, uint32_t flags, char *buf);
Answer digits_x(unsigned __int128 bits, int32_t ndigits, int32_t frac, uint32_t flags, char *buf);

}  // namespace kestle::cvtas_detail

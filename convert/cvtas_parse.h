// The three members of the decimal-to-binary engine as the library's own
// code calls them: the decimal character given outright instead of through
// the variadic argument.  Each returns the bits of its value.
#pragma once

#include <cstdint>

#include "convert/cvtas_pow10.h"

namespace kestle::cvtas_in {

uint32_t parse_s(const char *text, int32_t length, uint32_t options, int32_t d, int32_t k, unsigned char decimal,
                 char **end, int32_t *status);
uint64_t parse_t(const char *text, int32_t length, uint32_t options, int32_t d, int32_t k, unsigned char decimal,
                 char **end, int32_t *status);
cvtas_u128 parse_x(const char *text, int32_t length, uint32_t options, int32_t d, int32_t k, unsigned char decimal,
                   char **end, int32_t *status);

}  // namespace kestle::cvtas_in

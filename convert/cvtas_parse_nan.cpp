// The NaN tag scanners: the characters of "(tag)" after the word NAN, and
// the default NaN of each format (sign bit set, only the top fraction bit).

#include <bit>

#include "convert/cvtas_parse_scan.h"
#include "kestle/cvtas_parse.h"

extern "C" KESTLE_EXPORT cvtas_nan_s_result cvtas__nan_s(const char *text, int32_t length) {
    return {kestle::cvtas_in::nan_tag_length(text, length), std::bit_cast<float>(cvtas_globals_s.quiet_nan[1])};
}

extern "C" KESTLE_EXPORT cvtas_nan_t_result cvtas__nan_t(const char *text, int32_t length) {
    return {kestle::cvtas_in::nan_tag_length(text, length), std::bit_cast<double>(cvtas_globals_t.quiet_nan[1])};
}

extern "C" KESTLE_EXPORT cvtas_nan_x_result cvtas__nan_x(const char *text, int32_t length) {
    return {kestle::cvtas_in::nan_tag_length(text, length), cvtas_globals_x.quiet_nan[1]};
}

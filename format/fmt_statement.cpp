// The beginning every formatted statement shares: the formatted ISB and the
// format.

#include "format/fmt_statement.h"

#include <emmintrin.h>

#include "kestle/format.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/isb.h"

namespace kestle::fmt_stmt {

// Prepares the formatted ISB for a new statement. The input and output variants wipe it through
// clear_isb and then add modes read from the unit, so SIGN, BLANK and ROUND must already be set
// there. take_format has to come after the clear, which would otherwise erase the format pointer
// and the ownership flag.
void clear_isb(LUB &u) {
    ISB &b = *u.lub_a_fmt_isb;
    // In 16-byte stores: a string store costs more than the whole clear.
    static_assert(sizeof(ISB) % 16 == 0);
    char *const p = reinterpret_cast<char *>(&b);
    const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 16
    for (size_t i = 0; i < sizeof b; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i *>(p + i), zero);
    b.isb_a_lub = &u;
    b.isb_round = u.lub_round;
}

void clear_output_isb(LUB &u, uint64_t flags) {
    constexpr uint8_t sign_s = 1, sign_plus = 2, sign_suppress = 3;
    clear_isb(u);
    ISB &b = *u.lub_a_fmt_isb;
    switch (u.lub_sign) {
    case sign_s: b.isb_modes = isb::mode_s; break;
    case sign_plus: b.isb_modes = isb::mode_sp; break;
    case sign_suppress: b.isb_modes = isb::mode_ss; break;
    // Other sign values keep the zero isb_modes left by the clear.
    default: break;
    }
    if (cf::has(flags, cf::converter_option_40)) b.isb_edit_flags |= isb::edit_cf40;
}

void clear_input_isb(LUB &u) {
    clear_isb(u);
    u.lub_a_fmt_isb->isb_modes = u.lub_blank_null ? isb::mode_bn : isb::mode_bz;
}

int32_t take_format(LUB &u, uint64_t flags, const void *format) {
    ISB &b = *u.lub_a_fmt_isb;
    if (!cf::has(flags, cf::char_format)) {
        b.isb_a_cur_item = static_cast<const char *>(format);
        return 0;
    }
    // Diagnosed only when the statement handles no condition itself.
    const bool diagnose = !u.lub_err_handled && !u.lub_end_handled && !u.lub_eor_handled;
    char *compiled = nullptr;
    // A failed compile returns before the ISB is touched, so no owned format is recorded.
    if (const int32_t r = for__format_compiler(static_cast<const char_format *>(format), &compiled, diagnose))
        return r;
    b.isb_a_cur_item = compiled;
    // Marks the format for freeing at the statement's end; one that arrives already compiled does
    // not get the flag.
    b.isb_item_flags |= isb::item_owned_format;
    return 0;
}

}  // namespace kestle::fmt_stmt

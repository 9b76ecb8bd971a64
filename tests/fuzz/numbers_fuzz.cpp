// The number texts: the decimal-to-binary engines and their field
// front-ends, and the integer, unsigned, raw-data and logical readers, with
// option words, d, k, radix and sizes from the input.
//
// Input: the routine byte, four option bytes, d, k and radix bytes, then
// the text.

#include <cstddef>
#include <cstdint>

#include "kestle/cvt_int.h"
#include "kestle/cvtas_parse.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t routine = in.byte();
    uint32_t options = 0;
    for (int i = 0; i < 4; ++i) options = options << 8 | in.byte();
    const int32_t d = static_cast<int8_t>(in.byte());
    const int32_t k = static_cast<int8_t>(in.byte());
    const uint8_t extra = in.byte();
    fuzz::Block text(in.rest());
    const char *t = text.data();
    const auto len = static_cast<int32_t>(text.size());
    char *end = nullptr;
    int32_t status = 0;
    const int decimal = extra & 1 ? ',' : '.';
    const extended_options ext{4, static_cast<uint32_t>(extra)};
    // Sized to the kind the reader stores, so that a wider store is seen.
    fuzz::Block result(16);
    switch (routine % 13) {
    case 0: cvtas_a_to_s(t, len, options, d, k, &end, &status, decimal); break;
    case 1: cvtas_a_to_t(t, len, options, d, k, &end, &status, decimal); break;
    case 2: cvtas_a_to_x(t, len, options, d, k, &end, &status, decimal); break;
    case 3: cvt_text_to_ieee_s_ex(t, len, k, d, options, reinterpret_cast<float *>(result.data()), ext); break;
    case 4: cvt_text_to_ieee_t_ex(t, len, k, d, options, reinterpret_cast<double *>(result.data()), ext); break;
    case 5:
        cvt_text_to_ieee_x_ex(t, len, k, d, options, reinterpret_cast<cvtas_quad_bits *>(result.data()), ext);
        break;
    case 6: cvt_text_to_integer(t, len, options, reinterpret_cast<int32_t *>(result.data())); break;
    case 7: cvt_text_to_integer64(t, len, options, reinterpret_cast<int64_t *>(result.data())); break;
    case 8: cvt_text_to_unsigned(t, len, extra % 18, options, reinterpret_cast<uint32_t *>(result.data())); break;
    case 9:
        cvt_text_to_unsigned64(t, len, extra % 18, options, reinterpret_cast<uint64_t *>(result.data()));
        break;
    case 10: {
        // B, O, Z input of 1 to 16 bytes into a block of exactly that size.
        const int32_t nbytes = 1 + (extra >> 4);
        fuzz::Block raw(static_cast<size_t>(nbytes));
        const int32_t radix = (extra & 3) == 0 ? 2 : (extra & 3) == 1 ? 8 : 16;
        if (d & 1) cvt_text_to_data64(t, len, nbytes, radix, options, raw.data());
        else cvt_text_to_data(t, len, nbytes, radix, options, raw.data());
        break;
    }
    case 11: cvt_text_to_boolean(t, len, static_cast<int32_t>(options), reinterpret_cast<int32_t *>(result.data())); break;
    default:
        cvt_text_to_boolean64(t, len, static_cast<int32_t>(options), reinterpret_cast<int64_t *>(result.data()));
        break;
    }
    // The NaN tag scanners the engines call, on their own.
    if (len > 0 && (routine & 0x80) != 0) {
        cvtas__nan_s(t, len);
        cvtas__nan_x(t, len);
    }
    return 0;
}

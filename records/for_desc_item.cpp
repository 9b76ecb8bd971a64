// The item decoders: dsc_itm and key_desc items turned into the decoded
// item and the dimension record, the look-ahead for an item that holds data,
// and the skip over arrays without elements.
//
// Decoding is one table look-up and one switch on the passing class; the
// argument words are read in place (a class 1 value is handed out as the
// address of its own argument word) and nothing is allocated.

#include <cstring>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/messages.h"

// By type code: {element size, inline argument words}.  X: no I/O meaning.
#define X {dsc_size_invalid, 0}
#define M {dsc_size_marker, 0}
#define L {dsc_size_given, 0}
const dsc_itm_entry for__dsc_itm_table[dsc_itm_table_size] = {
    X,       M,      M,       X,       X,       {1, 1},  {1, 1},  {2, 1},  {2, 1},  {4, 1},   //  0 -  9
    {4, 1},  {8, 1}, {8, 1},  {4, 1},  {1, 1},  {2, 1},  {4, 1},  {8, 1},  X,       X,        // 10 - 19
    X,       X,      X,       X,       X,       {4, 1},  {4, 1},  X,       {8, 1},  {8, 1},   // 20 - 29
    X,       {8, 1}, X,       X,       X,       X,       X,       X,       X,       X,        // 30 - 39
    {16, 2}, X,      {16, 2}, {16, 2}, {16, 2}, {8, 1},  {8, 1},  X,       {8, 1},  X,        // 40 - 49
    {16, 2}, X,      {32, 4}, X,       X,       X,       L,       X,       X,       X,        // 50 - 59
    {dsc_size_dt_list, 1}, {dsc_size_dt_list, 0}, L, L, L, L, L, {dsc_size_given2, 0}, M, X,   // 60 - 69
    X,       X,      X,       X,       X,       X,       X,       X,       X,       X,        // 70 - 79
};
#undef X
#undef M
#undef L

namespace {

namespace msg = kestle::msg;

// Message 8 names this module; the line tells a bad type code from a bad
// passing class.
constexpr int line_bad_type = 714, line_bad_class = 876;

int32_t internal_check(int line) {
    for__issue_diagnostic(msg::internal_check, 2, "for_desc_item", line);
    return msg::invalid_argument;   // not reached: message 8 ends the program
}

template <class T>
T *address(uint64_t word) {
    return reinterpret_cast<T *>(static_cast<uintptr_t>(word));
}

// Classes 7 and 8: {rank, base, [element length,] {lower, upper, stride}...}.
// An extent below 0 counts as 0, so an item with an empty dimension is empty.
int32_t decode_bounds(const uint64_t *&a, bool elem_len_given, int64_t table_size, dsc_itm_info &info,
                      dsc_dims &dims) {
    const auto rank = static_cast<int32_t>(static_cast<uint32_t>(a[0]));
    if (rank < 0 || rank > dsc_max_rank) return msg::invalid_argument;
    const uint64_t *d = a + (elem_len_given ? 3 : 2);
    int64_t count = 1;
    for (int32_t k = 0; k < rank; ++k) {
        const auto lower = static_cast<int64_t>(d[3 * k]), upper = static_cast<int64_t>(d[3 * k + 1]);
        const __int128 extent = static_cast<__int128>(upper) - lower + 1;
        if (extent > INT64_MAX) return msg::invalid_argument;
        if (__builtin_mul_overflow(count, extent > 0 ? static_cast<int64_t>(extent) : 0, &count))
            return msg::invalid_argument;
    }
    const int64_t elem = elem_len_given ? static_cast<int64_t>(a[2]) : table_size;
    const int32_t whole = static_cast<int32_t>(elem) < 1 ? 1 : static_cast<int32_t>(elem);
    int64_t bytes = 0;
    if (__builtin_mul_overflow(count, int64_t{whole}, &bytes)) return msg::invalid_argument;

    info.addr = address<void>(a[1]);
    info.byte_len = bytes;
    if (elem_len_given) info.elem_size = elem;
    dims.rank = rank;
    dims.base = info.addr;
    for (int32_t k = 0; k < rank; ++k)
        dims.dim[k] = {static_cast<int64_t>(d[3 * k + 1]), static_cast<int64_t>(d[3 * k]),
                       static_cast<int64_t>(d[3 * k + 2])};
    a = d + 3 * rank;
    return 0;
}

enum class decoded { marker, item };

// Decodes the item at p.  A marker (type codes 1, 2, 68) moves nothing; any
// other item that decodes moves p by `width` and a past its words.  Inlined
// into each decoder, so that the cursors live in registers.
template <int width>
[[gnu::always_inline]] inline int32_t decode(const int8_t *&p, const uint64_t *&a, dsc_itm_info &info, dsc_dims &dims, decoded &what) {
    const int tc = p[0];
    if (tc < 0 || tc > tc_max) return msg::invalid_argument;
    const int pc = p[1];
    info.type = tc;
    dims.pass_class = pc;
    info.addr = nullptr;
    info.byte_len = 0;
    const dsc_itm_entry e = for__dsc_itm_table[tc];
    what = decoded::marker;
    if (e.size == dsc_size_marker) {
        info.elem_size = 0;
        return 0;
    }
    if (e.size == dsc_size_invalid) return internal_check(line_bad_type);
    what = decoded::item;
    if (e.size == dsc_size_dt_list) {
        // The component-list markers carry their words whatever the class says.
        info.elem_size = 0;
        if (tc == tc_dt_open) {
            info.byte_len = static_cast<int64_t>(a[0]);
            info.elem_size = static_cast<int64_t>(a[1]);
            a += 2;
        }
        p += width;
        return 0;
    }
    const int64_t size = e.size;
    info.elem_size = tc_is_complex(tc) ? size / 2 : size;
    info.descriptor = nullptr;
    switch (pc) {
    case pc_value:
        info.addr = const_cast<uint64_t *>(a);
        info.byte_len = size;
        a += e.inline_words;
        break;
    case 2:
    case 9:
        return internal_check(line_bad_class);
    case pc_ref:
    case pc_ref_10:
        info.addr = address<void>(a[0]);
        info.byte_len = size;
        a += 1;
        break;
    case pc_len_ref:
        info.addr = address<void>(a[1]);
        info.byte_len = info.elem_size = static_cast<int64_t>(a[0]);
        a += 2;
        break;
    case pc_run:
        info.addr = address<void>(a[1]);
        info.byte_len = static_cast<int64_t>(a[0]);
        a += 2;
        break;
    case pc_run_elem_len:
        info.addr = address<void>(a[1]);
        info.byte_len = static_cast<int64_t>(a[0]);
        info.elem_size = static_cast<int64_t>(a[2]);
        a += 3;
        break;
    case pc_bounds:
    case pc_bounds_elem_len:
        if (const int32_t r = decode_bounds(a, pc == pc_bounds_elem_len, size, info, dims)) return r;
        break;
    case pc_udio_ref:
    case pc_udio_dope:
        // The element word is the child procedure's address.
        info.elem_size = static_cast<int64_t>(a[0]);
        info.addr = address<void>(a[1]);
        if (pc == pc_udio_dope) {
            info.descriptor = info.addr;
            if (auto *dope = address<uint64_t>(a[1])) dope[dope_word_flags] &= ~dope_flag_io_pending;
        }
        a += 2;
        break;
    default:
        return msg::invalid_argument;
    }
    p += width;
    return 0;
}

// An item the look-ahead and the skip pass over: an array without elements.
bool empty_array(const dsc_itm_info &info, const dsc_dims &dims) {
    return dims.pass_class >= pc_run && dims.pass_class <= 9 && info.byte_len == 0;
}

}  // namespace

int32_t for__desc_ret_item(const int8_t **item, const uint64_t **args, dsc_itm_info *info, dsc_dims *dims) {
    const int8_t *p = *item;
    const uint64_t *a = *args;
    decoded what;
    const int32_t r = decode<2>(p, a, *info, *dims, what);
    *item = p;
    *args = a;
    return r;
}

int32_t for__key_desc_ret_item(const uint8_t **item, const uint64_t **args, dsc_itm_info *info, dsc_dims *dims,
                               int32_t *keyword) {
    const auto *p = reinterpret_cast<const int8_t *>(*item);
    const uint64_t *a = *args;
    // The end item is 2 bytes long: its keyword byte is never read.
    const uint8_t code = (*item)[0] == tc_end_stmt || (*item)[0] == tc_end_call || (*item)[0] == tc_no_data
                             ? (*item)[0]
                             : (*item)[2];
    decoded what;
    const int32_t r = decode<4>(p, a, *info, *dims, what);
    if (r != 0) return r;
    if (what == decoded::marker) p += 2;
    *item = reinterpret_cast<const uint8_t *>(p);
    *args = a;
    *keyword = code;
    return 0;
}

int32_t for__desc_test_item(const int8_t **item, const uint64_t **args, int64_t remaining) {
    const int8_t *p = *item;
    const uint64_t *a = *args;
    dsc_itm_info info;
    dsc_dims dims;
    for (;;) {
        switch (p[0]) {
        case tc_end_stmt: return remaining >= 2 ? 0 : 1;
        case tc_end_call: return 2;
        // No data and no length: it would be met again and again.
        case tc_no_data: return 1;
        default: break;
        }
        decoded what;
        if (decode<2>(p, a, info, dims, what) != 0) return 1;
        if (!empty_array(info, dims)) return 0;
    }
}

int32_t for__desc_zero_length_item(const int8_t **item, const uint64_t **args, dsc_itm_info *info, dsc_dims *dims,
                                   int64_t remaining) {
    const int8_t *p = *item;
    const uint64_t *a = *args;
    int32_t answer = 0;
    for (;;) {
        decoded what;
        if (decode<2>(p, a, *info, *dims, what) != 0) {
            answer = 1;
            break;
        }
        if (what == decoded::marker) {
            answer = info->type == tc_end_stmt && remaining >= 2 ? 0 : 1;
            break;
        }
        if (!empty_array(*info, *dims)) break;
    }
    *item = p;
    *args = a;
    return answer;
}

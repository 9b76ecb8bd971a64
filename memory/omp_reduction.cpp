// Array reductions of OpenMP: the identity of each operator stored into a
// private copy, and the combining of a private copy into the outer array,
// outer = outer op private, element by element.  One template over the
// element type and the operator gives every combining routine, a table
// indexed by the type and operator codes picks it.

#include <quadmath.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "kestle/memory.h"
#include "kestle/support.h"
#include "memory/omp_walk.h"

namespace {

using kestle::omp::Outer;

template <class T>
struct Cx {
    T re, im;
};

static_assert(sizeof(Cx<float>) == 8 && sizeof(Cx<double>) == 16 && sizeof(Cx<__float128>) == 32);

// The operator codes compiled code passes.
namespace op {
inline constexpr int32_t add = 1, mul = 2, sub = 3, max = 4, min = 5, land = 6, lor = 7, iand = 8, ior = 9,
                         ieor = 10, ixor = 11, eqv = 12, neqv = 13;
inline constexpr int32_t codes = 14;   // 0 .. 13
}  // namespace op

enum class Family : uint8_t { none, integer, real, complex };

template <class E>
constexpr Family family_of() {
    if constexpr (std::is_integral_v<E>) return Family::integer;
    else if constexpr (std::is_same_v<E, float> || std::is_same_v<E, double> || std::is_same_v<E, __float128>)
        return Family::real;
    else return Family::complex;
}

// The operators a family combines; the integers' operator 0 only has an
// identity (for type code 1).
constexpr bool combines(Family f, int32_t code) {
    switch (f) {
    case Family::integer: return code >= op::add && code <= op::neqv;
    case Family::real: return code >= op::add && code <= op::min;
    case Family::complex: return code >= op::add && code <= op::sub;
    default: return false;
    }
}

template <class E>
E load(const char *p) {
    E v;
    memcpy(&v, p, sizeof v);
    return v;
}
template <class E>
void store(char *p, const E &v) {
    memcpy(p, &v, sizeof v);
}

// Integers wrap: the arithmetic is done unsigned, at least as wide as an
// unsigned int so that no narrow operand is promoted to a signed one.
// Comparisons take the signedness of the element type.
template <class T, int32_t Op>
T combine_integer(T o, T p) {
    using U = std::make_unsigned_t<T>;
    using W = std::conditional_t<(sizeof(U) < sizeof(unsigned)), unsigned, U>;
    const W a = static_cast<U>(o), b = static_cast<U>(p);
    if constexpr (Op == op::add || Op == op::sub) return static_cast<T>(static_cast<U>(a + b));
    else if constexpr (Op == op::mul) return static_cast<T>(static_cast<U>(a * b));
    else if constexpr (Op == op::max) return o > p ? o : p;
    else if constexpr (Op == op::min) return o < p ? o : p;
    else if constexpr (Op == op::land || Op == op::iand) return static_cast<T>(static_cast<U>(a & b));
    else if constexpr (Op == op::lor || Op == op::ior) return static_cast<T>(static_cast<U>(a | b));
    else if constexpr (Op == op::ieor || Op == op::ixor) return static_cast<T>(static_cast<U>(a ^ b));
    // A logical is its low bit: .TRUE. held as -1 and as 1 are equivalent.
    else if constexpr (Op == op::eqv) return static_cast<T>(((a ^ b) & 1) == 0 ? 1 : 0);
    else return static_cast<T>((a ^ b) & 1);
}

// MAX and MIN take the outer value only when the relation holds, so a NaN
// on either side gives the private value; REAL(16) asks the reverse
// relation and so keeps the outer value.
template <class T, int32_t Op>
T combine_real(T o, T p) {
    if constexpr (std::is_same_v<T, __float128>) {
        T r;
        if constexpr (Op == op::add || Op == op::sub) a_addq(&r, &o, &p);
        else if constexpr (Op == op::mul) a_mulq(&r, &o, &p);
        else if constexpr (Op == op::max) r = a_leq(&o, &p) ? p : o;
        else r = a_geq(&o, &p) ? p : o;
        return r;
    } else {
        if constexpr (Op == op::add || Op == op::sub) return o + p;
        else if constexpr (Op == op::mul) return o * p;
        else if constexpr (Op == op::max) return o > p ? o : p;
        else return o < p ? o : p;
    }
}

// The product is the textbook one in the element's own precision, as
// compiled code multiplies: no recovery of infinities from NaN parts.
template <class T, int32_t Op>
Cx<T> combine_complex(Cx<T> o, Cx<T> p) {
    if constexpr (std::is_same_v<T, __float128>) {
        Cx<T> r;
        if constexpr (Op == op::mul) a_cmulq(&r.re, &o.re, &o.im, &p.re, &p.im);
        else a_caddq(&r.re, &o.re, &o.im, &p.re, &p.im);
        return r;
    } else {
        if constexpr (Op == op::mul) return {o.re * p.re - o.im * p.im, o.re * p.im + o.im * p.re};
        else return {o.re + p.re, o.im + p.im};
    }
}

template <class E, int32_t Op>
E combine(E o, E p) {
    if constexpr (family_of<E>() == Family::integer) return combine_integer<E, Op>(o, p);
    else if constexpr (family_of<E>() == Family::real) return combine_real<E, Op>(o, p);
    else return combine_complex<decltype(E::re), Op>(o, p);
}

// Element by element, each outer element read and written before the next
// is read: the rule whatever the steps and however the ranges overlap.
template <class E, int32_t Op>
void combine_run(char *o, int64_t o_step, const char *p, int64_t p_step, int64_t n) {
#pragma GCC unroll 4
    for (int64_t i = 0; i < n; ++i) {
        store(o, combine<E, Op>(load<E>(o), load<E>(p)));
        o += o_step;
        p += p_step;
    }
}

// Two adjacent ranges that do not overlap, in blocks of eight elements whose
// loads all come before their stores, which the compiler turns into vector
// operations.
template <class E, int32_t Op>
void combine_dense(char *o, const char *p, int64_t n) {
    constexpr int64_t block = 8;
    constexpr auto size = static_cast<int64_t>(sizeof(E));
    int64_t i = 0;
    for (; i + block <= n; i += block) {
        E a[block], b[block];
#pragma GCC unroll 8
        for (int64_t j = 0; j < block; ++j) {
            a[j] = load<E>(o + (i + j) * size);
            b[j] = load<E>(p + (i + j) * size);
        }
#pragma GCC unroll 8
        for (int64_t j = 0; j < block; ++j) a[j] = combine<E, Op>(a[j], b[j]);
#pragma GCC unroll 8
        for (int64_t j = 0; j < block; ++j) store(o + (i + j) * size, a[j]);
    }
    combine_run<E, Op>(o + i * size, size, p + i * size, size, n - i);
}

bool overlapping(const char *a, const char *b, int64_t bytes) {
    const auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    const auto n = static_cast<uintptr_t>(bytes);
    return x != y && x < y + n && y < x + n;
}

// Private element i is element i * k of the private storage.  The outer
// array steps by its own byte strides (its element length when it is
// contiguous).
template <class E, int32_t Op>
void combine_array(const Outer &o, const char *p, int64_t k) {
    constexpr auto size = static_cast<int64_t>(sizeof(E));
    const int64_t p_step = k * size;
    if (o.contiguous) {
        if (k == 1 && o.elem_len == size && !overlapping(o.base, p, o.count * size))
            combine_dense<E, Op>(o.base, p, o.count);
        else
            combine_run<E, Op>(o.base, o.elem_len, p, p_step, o.count);
        return;
    }
    kestle::omp::for_each_row(o, [&](char *row, int64_t stride, int64_t n, int64_t first) {
        combine_run<E, Op>(row, stride, p + first * p_step, p_step, n);
    });
}

// The identity each operator starts a private copy with.  The reals' MAX
// and MIN start from the largest finite values, not from infinities.
template <class E>
E identity(int32_t code) {
    if constexpr (family_of<E>() == Family::integer) {
        using L = std::numeric_limits<E>;
        switch (code) {
        case op::mul: case op::land: case op::eqv: return 1;
        case op::max: return L::min();
        case op::min: return L::max();
        case op::iand: return static_cast<E>(~std::make_unsigned_t<E>{0});
        default: return 0;
        }
    } else if constexpr (family_of<E>() == Family::real) {
        E huge;
        if constexpr (std::is_same_v<E, __float128>) huge = FLT128_MAX;
        else huge = std::numeric_limits<E>::max();
        switch (code) {
        case op::mul: return 1;
        case op::max: return -huge;
        case op::min: return huge;
        default: return 0;
        }
    } else {
        using T = decltype(E::re);
        return E{static_cast<T>(code == op::mul ? 1 : 0), static_cast<T>(0)};
    }
}

// The identity repeated into a 16-byte unit (an element of 16 or 32 bytes
// is its own unit) stored unit by unit, the elements that do not fill a unit
// one by one; a 1-byte identity is one memset.
template <class E>
void fill_identity(char *base, int64_t count, int32_t code) {
    const E v = identity<E>(code);
    constexpr auto size = static_cast<int64_t>(sizeof(E));
    if constexpr (size == 1) {
        kestle_fast_memset(base, static_cast<unsigned char>(v), static_cast<size_t>(count));
    } else {
        constexpr int64_t per_unit = size < 16 ? 16 / size : 1;
        unsigned char unit[per_unit * size];
        for (int64_t j = 0; j < per_unit; ++j) memcpy(unit + j * size, &v, sizeof v);
        int64_t i = 0;
        for (; i + per_unit <= count; i += per_unit) memcpy(base + i * size, unit, sizeof unit);
        for (; i < count; ++i) memcpy(base + i * size, &v, sizeof v);
    }
}

using CombineFn = void (*)(const Outer &, const char *, int64_t);
using FillFn = void (*)(char *, int64_t, int32_t);

struct TypeRow {
    Family family;
    int32_t elem_len;
    FillFn fill;
    std::array<CombineFn, op::codes> combine;   // null where the family does not combine
};

template <class E, int32_t Op>
constexpr CombineFn combiner() {
    if constexpr (combines(family_of<E>(), Op)) return &combine_array<E, Op>;
    else return nullptr;
}

template <class E, int32_t... Op>
constexpr TypeRow row_of(std::integer_sequence<int32_t, Op...>) {
    return {family_of<E>(), static_cast<int32_t>(sizeof(E)), &fill_identity<E>, {combiner<E, Op>()...}};
}

template <class E>
constexpr TypeRow row_of() {
    return row_of<E>(std::make_integer_sequence<int32_t, op::codes>{});
}

constexpr TypeRow refused{Family::none, 0, nullptr, {}};

// Indexed by the reduction type code; the odd integer codes are unsigned.
constexpr TypeRow type_rows[] = {
    refused,                     // 0
    row_of<uint8_t>(),           // 1
    row_of<int8_t>(),            // 2 INTEGER(1)
    row_of<uint16_t>(),          // 3
    row_of<int16_t>(),           // 4 INTEGER(2)
    row_of<uint32_t>(),          // 5
    row_of<int32_t>(),           // 6 INTEGER(4)
    row_of<uint64_t>(),          // 7
    row_of<int64_t>(),           // 8 INTEGER(8)
    row_of<float>(),             // 9 REAL(4)
    row_of<double>(),            // 10 REAL(8)
    refused,                     // 11
    refused,                     // 12
    row_of<__float128>(),        // 13 REAL(16)
    refused, refused, refused, refused, refused, refused,   // 14 .. 19
    row_of<Cx<float>>(),         // 20 COMPLEX(4)
    row_of<Cx<double>>(),        // 21 COMPLEX(8)
    refused,                     // 22
    row_of<Cx<__float128>>(),    // 23 COMPLEX(16)
};

constexpr int32_t type_codes = static_cast<int32_t>(std::size(type_rows));

const TypeRow &type_row(int32_t type) {
    if (type < 0 || type >= type_codes || type_rows[type].family == Family::none) kestle::omp::refuse();
    return type_rows[type];
}

// The validated row of an initialisation: integers take operators 1 to 13,
// type code 1 also 0; reals 1 to 5; complex 1 to 3.
const TypeRow &init_row(int32_t code, int32_t type) {
    const TypeRow &r = type_row(type);
    if (!combines(r.family, code) && !(type == 1 && code == 0)) kestle::omp::refuse();
    return r;
}

// A zeroed descriptor of n triples in the caller's frame.
template <int64_t n>
struct Desc {
    alignas(dope_vector) unsigned char words[kestle::dope_header_bytes + n * sizeof(dope_dim)] = {};
    dope_vector *dv() { return reinterpret_cast<dope_vector *>(words); }
};

}  // namespace

namespace kestle {

void _f90_reduction_final_strided(const dope_vector *outer, const dope_vector *priv, int32_t code, int32_t type,
                                  int32_t k) {
    const TypeRow &r = type_row(type);
    if (!combines(r.family, code)) {
        // Operators outside the table are ignored for integers only.
        if (r.family == Family::integer) return;
        omp::refuse();
    }
    const Outer o = omp::outer_of(outer);
    if (o.count <= 0) return;
    r.combine[static_cast<size_t>(code)](o, static_cast<const char *>(priv->base), k);
}

}  // namespace kestle

void _f90_reduction_init_array(void *base, int64_t count, int32_t code, int32_t type) {
    const TypeRow &r = init_row(code, type);
    if (count <= 0) return;
    r.fill(static_cast<char *>(base), count, code);
}

void _f90_reduction_init(dope_vector *priv, int32_t code, int32_t type) {
    const TypeRow &r = init_row(code, type);
    const Outer shape = kestle::omp::outer_of(priv);
    if (shape.count <= 0) return;
    r.fill(shape.base, shape.count, code);
}

void _f90_reduction_final(dope_vector *outer, const dope_vector *priv, int32_t code, int32_t type) {
    kestle::_f90_reduction_final_strided(outer, priv, code, type, 1);
}

void _f90_simd_reduction_final(dope_vector *outer, const dope_vector *priv, int32_t code, int32_t type,
                               int32_t lanes, int32_t simd) {
    kestle::_f90_reduction_final_strided(outer, priv, code, type, simd != 0 ? lanes : 1);
}

void _f90_simd_reduction_final_array(void *outer_base, const void *priv_base, int64_t n, int32_t lanes,
                                     int32_t simd, int32_t code, int32_t type) {
    const int64_t len = type_row(type).elem_len;
    Desc<1> outer;
    outer.dv()->base = outer_base;
    outer.dv()->elem_len = len;
    outer.dv()->rank = 1;
    outer.dv()->dim[0] = {n, len, 1};
    // Lanes interleaved element by element, or one block of n per lane: lane
    // 0's elements are the ones combined either way.
    Desc<2> priv;
    priv.dv()->base = const_cast<void *>(priv_base);
    priv.dv()->elem_len = len;
    priv.dv()->rank = 2;
    const auto wide = [](int64_t a, int64_t b) {
        return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
    };
    if (simd != 0) {
        priv.dv()->dim[0] = {lanes, len, 1};
        priv.dv()->dim[1] = {n, wide(len, lanes), 1};
    } else {
        priv.dv()->dim[0] = {n, len, 1};
        priv.dv()->dim[1] = {lanes, wide(len, n), 1};
    }
    kestle::_f90_reduction_final_strided(outer.dv(), priv.dv(), code, type, simd != 0 ? lanes : 1);
}

// Item conversion as the formatted item loops call it, against the C library
// doing the same work and against the converter called directly (the
// difference is the cost of choosing the converter): I12 and F20.10 output,
// I12 and F20.0 input.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "kestle/cvt_int.h"
#include "kestle/fmt_val.h"
#include "kestle/types/edit_opcode.h"

namespace {

// Times one conversion per iteration over a fixed table of 4096 values. Tables are filled once
// from a constant seed and cached in a function-local static, one per generator type, so the timed
// functions working on the same kind of value see identical data on every run. Output cases
// convert the numbers directly; input cases first render them as fixed-width text, outside the
// timed loop. Descriptors are also built before the loop, which leaves only the conversion and a
// little indexing inside it.
template <class T, class Make>
const std::vector<T> &inputs(Make make) {
    static const std::vector<T> v = [&] {
        std::mt19937_64 rng(21);
        std::vector<T> out(4096);
        for (T &x : out) x = make(rng);
        return out;
    }();
    return v;
}

const std::vector<int32_t> &ints() {
    // The random shift varies the digit count: a shift of 0 keeps the full 32-bit range, while 31
    // leaves only 0 or -1.
    return inputs<int32_t>([](std::mt19937_64 &r) { return static_cast<int32_t>(r()) >> (r() % 32); });
}

const std::vector<double> &reals() {
    return inputs<double>([](std::mt19937_64 &r) {
        // Inside these bounds a value printed with ten decimals needs at most 20 characters: sign,
        // 8 digits, point and 10 decimals.
        return std::uniform_real_distribution<double>(-1e8, 1e8)(r);
    });
}

// The same values as fields of w characters.
template <class T>
std::vector<std::string> as_fields(const std::vector<T> &values, const char *format, int w) {
    std::vector<std::string> out;
    char buf[64];
    for (T x : values) {
        snprintf(buf, sizeof buf, format, x);
        // Copies exactly w characters without looking for the terminator, so the format must pad
        // its text to at least w.
        out.emplace_back(buf, static_cast<size_t>(w));
    }
    return out;
}

// One call per iteration over the inputs in turn.
template <class T, class F>
void over(benchmark::State &state, const std::vector<T> &values, F &&call) {
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index from 4095 back to 0, so the table must hold at least 4096
        // elements.
        benchmark::DoNotOptimize(call(values[i++ & 4095]));
        // Makes the compiler assume memory is read here, so stores into a caller's field buffer
        // cannot be dropped.
        benchmark::ClobberMemory();
    }
}

ISB descriptor(int8_t opcode, int64_t w, uint16_t d) {
    ISB isb{};
    isb.isb_opcode = opcode;
    isb.isb_w = w;
    isb.isb_d = d;
    return isb;
}

template <class T>
dsc_itm_info item(int8_t tc, T *p) {
    // Keeps the address, not the value, so the variable must outlive the item.
    return dsc_itm_info{p, sizeof(T), tc, sizeof(T), nullptr};
}

void BM_format_value_I12(benchmark::State &state) {
    const ISB isb = descriptor(op_iw, 12, 1);
    int32_t v;
    const dsc_itm_info it = item(tc_int4, &v);
    char field[12];
    over(state, ints(), [&](int32_t x) {
        // The item already points at v, so storing here feeds each new value to the call without
        // rebuilding the item.
        v = x;
        return for__format_value(&it, &isb, field);
    });
}

void BM_cvt_integer_to_text_I12(benchmark::State &state) {
    char field[12];
    over(state, ints(), [&](int32_t x) { return cvt_integer_to_text(x, 12, 1, 0, field); });
}

void BM_snprintf_12d(benchmark::State &state) {
    // One byte more than the field, because snprintf also writes a terminator; with 12 it would
    // cut the last digit.
    char field[13];
    over(state, ints(), [&](int32_t x) { return snprintf(field, sizeof field, "%12d", x); });
}

void BM_format_value_F20_10(benchmark::State &state) {
    const ISB isb = descriptor(op_fwd, 20, 10);
    double v;
    const dsc_itm_info it = item(tc_real8, &v);
    char field[20];
    over(state, reals(), [&](double x) {
        v = x;
        return for__format_value(&it, &isb, field);
    });
}

void BM_snprintf_20_10f(benchmark::State &state) {
    char field[21];
    over(state, reals(), [&](double x) { return snprintf(field, sizeof field, "%20.10f", x); });
}

void BM_cvt_value_I12(benchmark::State &state) {
    // Static because the library may call this function several times while choosing an iteration
    // count.
    static const auto fields = as_fields(ints(), "%12d", 12);
    const ISB isb = descriptor(op_iw, 12, 1);
    int32_t v;
    const dsc_itm_info it = item(tc_int4, &v);
    over(state, fields, [&](const std::string &f) { return for__cvt_value(&isb, f.data(), &it) + v; });
}

void BM_cvt_text_to_integer_I12(benchmark::State &state) {
    static const auto fields = as_fields(ints(), "%12d", 12);
    int32_t v;
    over(state, fields, [&](const std::string &f) { return cvt_text_to_integer(f.data(), 12, 2, &v) + v; });
}

void BM_strtol_12(benchmark::State &state) {
    static const auto fields = as_fields(ints(), "%12d", 12);
    // No width is passed: parsing stops at the terminator that std::string keeps after the 12
    // characters.
    over(state, fields, [](const std::string &f) { return strtol(f.c_str(), nullptr, 10); });
}

void BM_cvt_value_F20(benchmark::State &state) {
    static const auto fields = as_fields(reals(), "%20.10f", 20);
    // The text carries its own decimal point, which in Fortran input overrides d, so 0 does not
    // rescale the values.
    const ISB isb = descriptor(op_fwd, 20, 0);
    double v;
    const dsc_itm_info it = item(tc_real8, &v);
    over(state, fields, [&](const std::string &f) { return for__cvt_value(&isb, f.data(), &it) + v; });
}

void BM_strtod_20(benchmark::State &state) {
    static const auto fields = as_fields(reals(), "%20.10f", 20);
    over(state, fields, [](const std::string &f) { return strtod(f.c_str(), nullptr); });
}

BENCHMARK(BM_format_value_I12);
BENCHMARK(BM_cvt_integer_to_text_I12);
BENCHMARK(BM_snprintf_12d);
BENCHMARK(BM_format_value_F20_10);
BENCHMARK(BM_snprintf_20_10f);
BENCHMARK(BM_cvt_value_I12);
BENCHMARK(BM_cvt_text_to_integer_I12);
BENCHMARK(BM_strtol_12);
BENCHMARK(BM_cvt_value_F20);
BENCHMARK(BM_strtod_20);

}  // namespace

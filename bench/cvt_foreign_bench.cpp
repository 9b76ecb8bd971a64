// Foreign floating conversion of an array, one element per call as
// unformatted transfer makes them, against the per-element work of a
// big-endian unit (a byte reversal) and against the C conversion of the same
// doubles to float.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "kestle/cvt_foreign.h"

namespace {

// Times a whole-array pass per benchmark iteration and reports throughput per element. The foreign
// conversions go through run or a loop of the same shape, each element costing one call, while the
// two baselines do their work inline over the same input. That input is built once and shared, and
// output buffers are allocated before timing starts, so the loops measure conversion and memory
// traffic alone.
constexpr size_t count = 4096;

const std::vector<double> &doubles() {
    // Built on the first call and kept, so the repeated runs the library makes to settle its
    // iteration count don't regenerate it. The fixed seed gives each benchmark identical values.
    static const std::vector<double> v = [] {
        std::vector<double> d(count);
        std::mt19937_64 rng(1);
        // The bound keeps each value inside binary32 range (about 3.4e38), so the float baseline
        // never overflows.
        std::uniform_real_distribution<double> u(-1e30, 1e30);
        for (double &x : d) x = u(rng);
        return d;
    }();
    return v;
}

// out_size is the bytes fn writes per element and also the stride: 16 for H, 8 for the others. Too
// small a value would let the last element run past the buffer.
void run(benchmark::State &state, cvt_routine fn, size_t out_size) {
    const std::vector<double> &in = doubles();
    std::vector<uint8_t> out(count * out_size);
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) fn(&in[i], 0, &out[i * out_size]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * count));
}

void BM_ieee_double_to_vax_g(benchmark::State &s) { run(s, cvt_ieee_double_to_vax_g, 8); }
void BM_ieee_double_to_ibm_long(benchmark::State &s) { run(s, cvt_ieee_double_to_ibm_long, 8); }
void BM_ieee_double_to_cray(benchmark::State &s) { run(s, cvt_ieee_double_to_cray, 8); }
void BM_ieee_double_to_vax_h(benchmark::State &s) { run(s, cvt_ieee_double_to_vax_h, 16); }

void BM_vax_g_to_ieee_double(benchmark::State &state) {
    const std::vector<double> &in = doubles();
    std::vector<uint8_t> vax(count * 8);
    // Prepares the VAX input outside the timed loop, so only the decoding direction is measured.
    for (size_t i = 0; i < count; ++i) cvt_ieee_double_to_vax_g(&in[i], 0, &vax[i * 8]);
    std::vector<double> out(count);
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) cvt_vax_g_to_ieee_double(&vax[i * 8], 0, &out[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * count));
}

// Baselines.
void BM_byte_reverse(benchmark::State &state) {
    const std::vector<double> &in = doubles();
    std::vector<uint64_t> out(count);
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) {
            uint64_t v;
            // Copying the bytes reads the bit pattern without breaking the aliasing rules.
            std::memcpy(&v, &in[i], 8);
            out[i] = __builtin_bswap64(v);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * count));
}

void BM_double_to_float(benchmark::State &state) {
    const std::vector<double> &in = doubles();
    std::vector<float> out(count);
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) out[i] = float(in[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * count));
}

BENCHMARK(BM_ieee_double_to_vax_g);
BENCHMARK(BM_ieee_double_to_ibm_long);
BENCHMARK(BM_ieee_double_to_cray);
BENCHMARK(BM_ieee_double_to_vax_h);
BENCHMARK(BM_vax_g_to_ieee_double);
BENCHMARK(BM_byte_reverse);
BENCHMARK(BM_double_to_float);

}  // namespace

// The mathematical specifics against the function each calls, on random
// arguments, so that the cost of the entry itself is read as a ratio from
// one run; the REAL(8) sine in degrees against the C library's sine of the
// angle converted to radians.

#include <benchmark/benchmark.h>
#include <quadmath.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/bench_common.h"
#include "kestle/math.h"

// Times each library entry and the plain function on one shared vector of arguments, so a pair
// differs only in the call. The vectors are filled during static initialisation, before a
// benchmark runs, from fixed seeds that repeat the same arguments in every run. The entries take
// their arguments by address, so their lambdas bind references, while the baselines take values.
extern "C" double _Complex cexp(double _Complex);

namespace {

// The shift keeps the top 53 bits of a draw, which a double holds exactly, and 2^-53 scales them
// into [0, 1). With low -10 and high 10, a shifted draw of 2^52 gives 0.5 and so 0.
std::vector<double> uniform(uint64_t seed, double low, double high) {
    std::mt19937_64 rng(seed);
    std::vector<double> v(bench::value_count);
    for (double &x : v) x = low + static_cast<double>(rng() >> 11) * 0x1p-53 * (high - low);
    return v;
}

template <class T>
std::vector<T> as(const std::vector<double> &v) {
    return std::vector<T>(v.begin(), v.end());
}

const std::vector<double> radians = uniform(1, -10, 10);
// The bounds keep expf finite and normal: e^80 is about 5.5e34 and e^-80 about 1.8e-35, both
// inside the float range.
const std::vector<float> exponents = as<float>(uniform(2, -80, 80));
const std::vector<__float128> positives = as<__float128>(uniform(3, 0.001, 1e6));
const std::vector<double> degrees = uniform(4, -360, 360);
// 1e6 degrees is about 2777 turns, so reducing the angle weighs more here than within one turn.
const std::vector<double> wide_degrees = uniform(5, -1e6, 1e6);

std::vector<double _Complex> complexes() {
    // Separate seeds keep the two parts from being equal draws.
    const std::vector<double> re = uniform(6, -20, 20), im = uniform(7, -20, 20);
    std::vector<double _Complex> v(bench::value_count);
    for (size_t i = 0; i < v.size(); ++i) {
        __real__ v[i] = re[i];
        __imag__ v[i] = im[i];
    }
    return v;
}
const std::vector<double _Complex> zs = complexes();

void BM_for_d_sin_a(benchmark::State &s) { bench::measure(s, radians, [](const double &x) { return for_d_sin_a(&x); }); }
void BM_sin(benchmark::State &s) { bench::measure(s, radians, [](double x) { return sin(x); }); }

void BM_for_r_exp_a(benchmark::State &s) { bench::measure(s, exponents, [](const float &x) { return for_r_exp_a(&x); }); }
void BM_expf(benchmark::State &s) { bench::measure(s, exponents, [](float x) { return expf(x); }); }

void BM_for_q_log_a(benchmark::State &s) {
    bench::measure(s, positives, [](const __float128 &x) {
        // The result comes back through the first argument; returning it gives measure a value, as
        // logq does.
        __float128 r;
        for_q_log_a(&r, &x);
        return r;
    });
}
void BM_logq(benchmark::State &s) { bench::measure(s, positives, [](__float128 x) { return logq(x); }); }

void BM_for_cd_exp_a(benchmark::State &s) {
    bench::measure(s, zs, [](const double _Complex &z) {
        double _Complex r;
        for_cd_exp_a(&r, &z);
        return r;
    });
}
void BM_cexp(benchmark::State &s) { bench::measure(s, zs, [](double _Complex z) { return cexp(z); }); }

void BM_for_d_sind_a(benchmark::State &s) { bench::measure(s, degrees, [](const double &x) { return for_d_sind_a(&x); }); }
void BM_sin_of_radians(benchmark::State &s) { bench::measure(s, degrees, [](double x) { return sin(x * (M_PI / 180)); }); }
void BM_for_d_sind_a_wide(benchmark::State &s) {
    bench::measure(s, wide_degrees, [](const double &x) { return for_d_sind_a(&x); });
}
void BM_sin_of_radians_wide(benchmark::State &s) {
    bench::measure(s, wide_degrees, [](double x) { return sin(x * (M_PI / 180)); });
}

BENCHMARK(BM_for_d_sin_a);
BENCHMARK(BM_sin);
BENCHMARK(BM_for_r_exp_a);
BENCHMARK(BM_expf);
BENCHMARK(BM_for_q_log_a);
BENCHMARK(BM_logq);
BENCHMARK(BM_for_cd_exp_a);
BENCHMARK(BM_cexp);
BENCHMARK(BM_for_d_sind_a);
BENCHMARK(BM_sin_of_radians);
BENCHMARK(BM_for_d_sind_a_wide);
BENCHMARK(BM_sin_of_radians_wide);

}  // namespace

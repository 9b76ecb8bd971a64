// OpenMP reductions and private copies against the loops a programmer would
// write, built with the same flags.  Ratios to read:
//   BM_reduction_final_add / BM_loop_add (at most 1.1)
//   BM_reduction_final_add_every_second / BM_loop_add_every_second (at most 1.3)
//   BM_reduction_init_max / BM_loop_store (at most 1.1)
//   BM_reduction_init_byte / BM_memset (one memset)
//   BM_firstprivate_contiguous / BM_memcpy (at most 1.1)

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kestle/memory.h"

namespace {

// Both sides of every ratio work on this many elements. The double arrays hold 800000 bytes, or
// 1600000 where only every second element is used.
constexpr int64_t n = 100000;

// The count as compiled code has it: known only at run time.
int64_t runtime_count() {
    // A noinline function can still be specialised for a constant argument. Passing count through
    // DoNotOptimize makes the compiler assume it may have changed, so the baselines cannot be
    // built for exactly 100000 elements.
    int64_t count = n;
    benchmark::DoNotOptimize(count);
    return count;
}

// A hand-built array descriptor over storage it does not own, so the vector behind base must
// outlive it and must not reallocate. The 72 bytes are a 48-byte header and one 24-byte dimension
// entry, enough for rank 1 only. Fields the constructor leaves unset stay zero.
struct Desc {
    alignas(8) unsigned char words[48 + 24] = {};
    dope_vector *dv() { return reinterpret_cast<dope_vector *>(words); }
    // Rank 1: n elements of len bytes, stride bytes apart.
    Desc(void *base, int64_t len, int64_t stride) {
        dv()->base = base;
        dv()->elem_len = len;
        dv()->flags = kestle::dv::defined;
        dv()->rank = 1;
        dv()->dim[0] = {n, stride, 1};
    }
};

// Kept out of line so that the loop sees only bare pointers and a count, and nothing of the
// vectors its caller built.
__attribute__((noinline)) void loop_add(double *o, const double *p, int64_t count) {
    for (int64_t i = 0; i < count; ++i) o[i] += p[i];
}
__attribute__((noinline)) void loop_add_every_second(double *o, const double *p, int64_t count) {
    // The highest index written is 2 * 99999 = 199998, so o needs 2 * n elements while p needs n.
    for (int64_t i = 0; i < count; ++i) o[2 * i] += p[i];
}
__attribute__((noinline)) void loop_store(double *p, double v, int64_t count) {
    for (int64_t i = 0; i < count; ++i) p[i] = v;
}

void BM_reduction_final_add(benchmark::State &state) {
    std::vector<double> o(n, 0.0), p(n, 1.0);
    Desc od(o.data(), 8, 8), pd(p.data(), 8, 8);
    for (auto _ : state) {
        _f90_reduction_final(od.dv(), pd.dv(), 1, 10);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(o.data());
}

void BM_loop_add(benchmark::State &state) {
    // o is not reset between iterations. Each pass adds 1.0, which a double holds exactly up to
    // 2^53, so later passes do the same work as the first.
    std::vector<double> o(n, 0.0), p(n, 1.0);
    double *op = o.data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(op);
        loop_add(op, p.data(), runtime_count());
        benchmark::ClobberMemory();
    }
}

void BM_reduction_final_add_every_second(benchmark::State &state) {
    std::vector<double> o(2 * n, 0.0), p(n, 1.0);
    // With a stride of 16 and a length of 8, the last element starts at byte 99999 * 16 = 1599984
    // and ends 8 bytes before the end of o.
    Desc od(o.data(), 8, 16), pd(p.data(), 8, 8);
    for (auto _ : state) {
        _f90_reduction_final(od.dv(), pd.dv(), 1, 10);
        benchmark::ClobberMemory();
    }
}

void BM_loop_add_every_second(benchmark::State &state) {
    std::vector<double> o(2 * n, 0.0), p(n, 1.0);
    double *op = o.data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(op);
        loop_add_every_second(op, p.data(), runtime_count());
        benchmark::ClobberMemory();
    }
}

void BM_reduction_init_max(benchmark::State &state) {
    std::vector<double> p(n);
    for (auto _ : state) {
        _f90_reduction_init_array(p.data(), n, 4, 10);
        benchmark::ClobberMemory();
    }
}

void BM_loop_store(benchmark::State &state) {
    std::vector<double> p(n);
    // The starting value of a maximum over finite doubles: any of them is at least -DBL_MAX.
    double v = -DBL_MAX;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        loop_store(p.data(), v, runtime_count());
        benchmark::ClobberMemory();
    }
}

void BM_reduction_init_byte(benchmark::State &state) {
    std::vector<unsigned char> p(n);
    for (auto _ : state) {
        _f90_reduction_init_array(p.data(), n, 5, 1);
        benchmark::ClobberMemory();
    }
}

void BM_memset(benchmark::State &state) {
    std::vector<unsigned char> p(n);
    int v = 0xFF;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        memset(p.data(), v, static_cast<size_t>(runtime_count()));
        benchmark::ClobberMemory();
    }
}

void BM_firstprivate_contiguous(benchmark::State &state) {
    std::vector<double> o(n, 2.0), p(n);
    // Stride equals element length on both sides, so each array is one unbroken run of 800000
    // bytes, which a single memcpy can match.
    Desc od(o.data(), 8, 8), pd(p.data(), 8, 8);
    for (auto _ : state) {
        _f90_firstprivate_copy(pd.dv(), od.dv());
        benchmark::ClobberMemory();
    }
}

void BM_memcpy(benchmark::State &state) {
    std::vector<double> o(n, 2.0), p(n);
    for (auto _ : state) {
        void *to = p.data();
        benchmark::DoNotOptimize(to);
        memcpy(to, o.data(), static_cast<size_t>(runtime_count()) * sizeof(double));
        benchmark::ClobberMemory();
    }
}

// Benchmarks run in the order they are registered, so each entry's time is printed next to that of
// its baseline.
BENCHMARK(BM_reduction_final_add);
BENCHMARK(BM_loop_add);
BENCHMARK(BM_reduction_final_add_every_second);
BENCHMARK(BM_loop_add_every_second);
BENCHMARK(BM_reduction_init_max);
BENCHMARK(BM_loop_store);
BENCHMARK(BM_reduction_init_byte);
BENCHMARK(BM_memset);
BENCHMARK(BM_firstprivate_contiguous);
BENCHMARK(BM_memcpy);

}  // namespace

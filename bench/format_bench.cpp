// The format interpreter and the run-time format compiler against the C
// library's own format handling: one descriptor handed out against one
// snprintf of "%5d" (which walks its format and converts), and compiling a
// character format at statement start against one snprintf of the same
// fields.  Handing out descriptors must cost no allocation.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/bench_common.h"
#include "kestle/core.h"
#include "kestle/format.h"
#include "kestle/types/lub.h"

namespace {

const char format_text[] = "(I5,2X,F8.3,1X,A4,T40,3(BN,I3))";
constexpr double sample = 3.14159;

void BM_interp_fmt_descriptor(benchmark::State &state) {
    static char record[256];
    static LUB lub{};
    static ISB isb{};
    char_format text{sizeof format_text - 1, format_text};
    char *format = nullptr;
    for__format_compiler(&text, &format, 0);
    lub.lub_a_fmt_isb = &isb;
    lub.lub_a_buf = lub.lub_a_line_start = lub.lub_a_cur = record;
    lub.lub_a_buf_limit = record + sizeof record;
    isb.isb_a_lub = &lub;
    isb.isb_a_cur_item = format;
    bench::heap_calls = 0;
    bench::counting = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(for__interp_fmt(&lub));
        if (isb.isb_opcode == op_format_end) lub.lub_a_cur = record;   // the loop's next record
        else lub.lub_a_cur += isb.isb_w;
    }
    bench::counting = false;
    state.counters["heap"] = static_cast<double>(bench::heap_calls) / static_cast<double>(state.iterations());
    for__free_vm(format);
}

void BM_snprintf_one_field(benchmark::State &state) {
    char buf[32];
    int v = 12345;
    for (auto _ : state) {
        benchmark::DoNotOptimize(snprintf(buf, sizeof buf, "%5d", v));
        benchmark::ClobberMemory();
    }
}

void BM_format_compiler(benchmark::State &state) {
    char_format text{sizeof format_text - 1, format_text};
    for (auto _ : state) {
        char *format = nullptr;
        benchmark::DoNotOptimize(for__format_compiler(&text, &format, 0));
        for__free_vm(format);
    }
}

void BM_snprintf_same_fields(benchmark::State &state) {
    char buf[80];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            snprintf(buf, sizeof buf, "%5d  %8.3f %4s%*s%3d%3d%3d", 12345, sample, "abcd", 14, "", 1, 2, 3));
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_interp_fmt_descriptor);
BENCHMARK(BM_snprintf_one_field);
BENCHMARK(BM_format_compiler);
BENCHMARK(BM_snprintf_same_fields);

}  // namespace

// Namelist WRITE of a group holding one REAL(8) array of 10,000 values,
// against list-directed WRITE of the same array, per value; and the same
// group when all values are equal (one r* value), against the group of
// distinct values.
//
// The unit is connected by hand the way OPEN connects a formatted
// sequential unit without RECL= (stream LF records, LIST carriage control,
// RECL 134, line width 80, a buffer of 8192), buffered as FORT_BUFFERED=yes
// makes it, on /dev/null.  The counter "heap" is the heap calls per
// statement: they do not grow with the values.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "bench/bench_common.h"
#include "bench/null_unit.h"
#include "kestle/core.h"
#include "kestle/listnml.h"
#include "kestle/records.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/io_block.h"
#include "kestle/types/items.h"
#include "kestle/types/lub.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace {

constexpr uint64_t flags = kestle::cf::standard_semantics;
constexpr int64_t count = 10000;
constexpr int32_t unit = 10;

LUB *null_unit() {
    static LUB *u = bench::connect_list_unit(unit, true, flags);
    return u;
}

std::vector<double> distinct_values() {
    std::vector<double> v(count);
    for (int64_t i = 0; i < count; ++i) v[i] = 1.0 / static_cast<double>(i + 3);
    return v;
}

const char group_name[] = "G", object_name[] = "A";

// &G A = ... / with A(1:10000) as compiled code passes it.
void write_group(benchmark::State &state, const std::vector<double> &values) {
    null_unit();
    const int8_t group[] = {tc_char, pc_len_ref, tc_char, pc_len_ref, tc_real8, pc_bounds, tc_end_stmt, 0};
    const uint64_t args[] = {1, reinterpret_cast<uintptr_t>(group_name), 1, reinterpret_cast<uintptr_t>(object_name),
                             1, reinterpret_cast<uintptr_t>(values.data()), 1, count, 8};
    io_block blk{};
    bench::heap_calls = 0;
    bench::counting = true;
    for (auto _ : state) benchmark::DoNotOptimize(for_write_seq_nml(&blk, unit, flags, group, args));
    bench::counting = false;
    state.counters["heap"] = static_cast<double>(bench::heap_calls) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * count);
    for__write_output(null_unit(), nullptr, 0);
}

// WRITE (10,*) A.
void write_list(benchmark::State &state, const std::vector<double> &values) {
    null_unit();
    const int8_t items[] = {tc_real8, pc_bounds, tc_end_stmt, 0};
    const uint64_t args[] = {1, reinterpret_cast<uintptr_t>(values.data()), 1, count, 8};
    io_block blk{};
    for (auto _ : state) benchmark::DoNotOptimize(for_write_seq_lis(&blk, unit, flags, items, args));
    state.SetItemsProcessed(state.iterations() * count);
    for__write_output(null_unit(), nullptr, 0);
}

const std::vector<double> distinct = distinct_values();
const std::vector<double> equal(count, 1.0 / 3.0);

void BM_write_seq_nml_real8_distinct(benchmark::State &s) { write_group(s, distinct); }
void BM_write_seq_lis_real8_distinct(benchmark::State &s) { write_list(s, distinct); }
void BM_write_seq_nml_real8_equal(benchmark::State &s) { write_group(s, equal); }

}  // namespace

BENCHMARK(BM_write_seq_nml_real8_distinct);
BENCHMARK(BM_write_seq_lis_real8_distinct);
BENCHMARK(BM_write_seq_nml_real8_equal);

// Namelist READ of a group holding one REAL(8) array of 10,000 values,
// written one per line, against list-directed READ of the same lines into
// the same array, per value; and the C library's fgets + strtod of the
// lines as the baseline of both.  Each iteration reads the whole file from
// its start (the rewind is outside the timing); items are values.
//
// The unit is connected by hand the way the default OPEN connects a
// formatted sequential unit to an existing file (bench/read_lines.h).  The
// counter "heap" is the heap calls per statement: they do not grow with
// the values.

#include "bench/bench_common.h"
#include "bench/read_lines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kestle/listnml.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/io_block.h"
#include "kestle/types/items.h"

namespace {

using namespace bench::read_lines;

constexpr int64_t values = 10000;
constexpr uint64_t flags = kestle::cf::standard_semantics | kestle::cf::end_handled;

// The values one per line, between "&G A =" and "/" for the group.
std::string make_values_file(bool group) {
    char name[] = "/tmp/kestle-nml-read-bench-XXXXXX";
    const int fd = mkstemp(name);
    FILE *f = fdopen(fd, "w");
    const auto v = bench::whole_range_doubles();
    if (group) fputs(" &G A =\n", f);
    for (int64_t k = 0; k < values; ++k) fprintf(f, "%24.15E\n", v[static_cast<size_t>(k) % v.size()]);
    if (group) fputs(" /\n", f);
    fclose(f);
    static std::vector<std::string> made;
    if (made.empty()) std::atexit([] { for (const std::string &p : made) unlink(p.c_str()); });
    made.emplace_back(name);
    return name;
}

std::vector<double> a(values);

template <class Read>
void whole_file(benchmark::State &state, int32_t unit, bool group, Read read) {
    static const std::string nml_path = make_values_file(true), list_path = make_values_file(false);
    LUB *const u = connect_input_unit(unit, group ? nml_path : list_path);
    bench::heap_calls = 0;
    bench::counting = true;
    for (auto _ : state) {
        state.PauseTiming();
        bench::counting = false;
        rewind_unit(u);
        bench::counting = true;
        state.ResumeTiming();
        io_block blk{};
        if (read(&blk) != 0) state.SkipWithError("the READ failed");
        benchmark::DoNotOptimize(a.data());
    }
    bench::counting = false;
    state.SetItemsProcessed(state.iterations() * values);
    state.counters["heap"] =
        benchmark::Counter(static_cast<double>(bench::heap_calls) / static_cast<double>(state.iterations()));
}

void BM_read_namelist(benchmark::State &state) {
    // The group descriptor: the group name, the name and the array, the end.
    static const char group_name[] = "G", object_name[] = "A";
    const int8_t items[8] = {tc_char, pc_len_ref, tc_char, pc_len_ref, tc_real8, pc_bounds, tc_end_stmt, 0};
    const uint64_t args[9] = {1, reinterpret_cast<uintptr_t>(group_name), 1, reinterpret_cast<uintptr_t>(object_name),
                              1, reinterpret_cast<uintptr_t>(a.data()), 1, static_cast<uint64_t>(values), 8};
    whole_file(state, 11, true, [&](io_block *blk) { return for_read_seq_nml(blk, 11, flags, items, args); });
}

void BM_read_list_array(benchmark::State &state) {
    const int8_t items[4] = {tc_real8, pc_bounds, tc_end_stmt, 0};
    const uint64_t args[5] = {1, reinterpret_cast<uintptr_t>(a.data()), 1, static_cast<uint64_t>(values), 8};
    whole_file(state, 12, false, [&](io_block *blk) { return for_read_seq_lis(blk, 12, flags, items, args); });
}

void BM_fgets_strtod_values(benchmark::State &state) {
    static const std::string path = make_values_file(false);
    FILE *f = fopen(path.c_str(), "r");
    char line[160];
    for (auto _ : state) {
        state.PauseTiming();
        rewind(f);
        state.ResumeTiming();
        for (int64_t k = 0; k < values && fgets(line, sizeof line, f) != nullptr; ++k) a[k] = strtod(line, nullptr);
        benchmark::DoNotOptimize(a.data());
    }
    fclose(f);
    state.SetItemsProcessed(state.iterations() * values);
}

BENCHMARK(BM_read_namelist);
BENCHMARK(BM_read_list_array);
BENCHMARK(BM_fgets_strtod_values);

}  // namespace

// Namelist READ of a group holding one REAL(8) array of 10,000 values,
// written one per line, against list-directed READ of the same lines into
// the same array, per value; and the C library's fgets + strtod of the
// lines as the baseline of both.  Namelist READ of a derived-type array
// TA(2500) of four REAL(8) components, as TA = <the same 10,000 values>,
// compares per value with the intrinsic array.  Each iteration reads the
// whole file from its start (the rewind is outside the timing); items are
// values.  A last case reads one value through a path of 120 levels, a
// thousand times in one group.
//
// The unit is connected by hand the way the default OPEN connects a
// formatted sequential unit to an existing file (bench/read_lines.h).  The
// counter "heap" is the heap calls per statement: they do not grow with
// the values, nor with the paths once the context stack has grown.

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

std::string temp_file(const std::string &text) {
    char name[] = "/tmp/kestle-nml-read-bench-XXXXXX";
    const int fd = mkstemp(name);
    FILE *f = fdopen(fd, "w");
    fputs(text.c_str(), f);
    fclose(f);
    static std::vector<std::string> made;
    if (made.empty()) std::atexit([] { for (const std::string &p : made) unlink(p.c_str()); });
    made.emplace_back(name);
    return name;
}

// The values one per line, between "&G <object> =" and "/" when an object is named.
std::string make_values_file(const char *object) {
    std::string text;
    if (object != nullptr) text = std::string(" &G ") + object + " =\n";
    const auto v = bench::whole_range_doubles();
    char line[64];
    for (int64_t k = 0; k < values; ++k) {
        snprintf(line, sizeof line, "%24.15E\n", v[static_cast<size_t>(k) % v.size()]);
        text += line;
    }
    if (object != nullptr) text += " /\n";
    return temp_file(text);
}

std::vector<double> a(values);

struct T {
    double w, x, y, z;
};
constexpr int64_t elements = values / 4;
std::vector<T> ta(elements);

template <class Read>
void whole_file(benchmark::State &state, int32_t unit, const std::string &path, int64_t items, Read read) {
    LUB *const u = connect_input_unit(unit, path);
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
        benchmark::DoNotOptimize(ta.data());
    }
    bench::counting = false;
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["heap"] =
        benchmark::Counter(static_cast<double>(bench::heap_calls) / static_cast<double>(state.iterations()));
}

void BM_read_namelist(benchmark::State &state) {
    // The group descriptor: the group name, the name and the array, the end.
    static const char group_name[] = "G", object_name[] = "A";
    const int8_t items[8] = {tc_char, pc_len_ref, tc_char, pc_len_ref, tc_real8, pc_bounds, tc_end_stmt, 0};
    const uint64_t args[9] = {1, reinterpret_cast<uintptr_t>(group_name), 1, reinterpret_cast<uintptr_t>(object_name),
                              1, reinterpret_cast<uintptr_t>(a.data()), 1, static_cast<uint64_t>(values), 8};
    static const std::string path = make_values_file("A");
    whole_file(state, 11, path, values, [&](io_block *blk) { return for_read_seq_nml(blk, 11, flags, items, args); });
}

void BM_read_list_array(benchmark::State &state) {
    const int8_t items[4] = {tc_real8, pc_bounds, tc_end_stmt, 0};
    const uint64_t args[5] = {1, reinterpret_cast<uintptr_t>(a.data()), 1, static_cast<uint64_t>(values), 8};
    static const std::string path = make_values_file(nullptr);
    whole_file(state, 12, path, values, [&](io_block *blk) { return for_read_seq_lis(blk, 12, flags, items, args); });
}

void BM_fgets_strtod_values(benchmark::State &state) {
    static const std::string path = make_values_file(nullptr);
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

// The descriptor words of a name item.
void name_item(std::vector<int8_t> &items, std::vector<uint64_t> &args, const char *name) {
    items.insert(items.end(), {tc_char, pc_len_ref});
    args.insert(args.end(), {strlen(name), reinterpret_cast<uintptr_t>(name)});
}

void BM_read_namelist_derived(benchmark::State &state) {
    static const std::string path = make_values_file("TA");
    std::vector<int8_t> items;
    std::vector<uint64_t> args;
    name_item(items, args, "G");
    name_item(items, args, "TA");
    items.insert(items.end(), {tc_char, pc_bounds_elem_len, tc_dt_open, 0});
    args.insert(args.end(), {1, reinterpret_cast<uintptr_t>(ta.data()), sizeof(T), 1, elements, sizeof(T)});
    args.insert(args.end(), {elements * sizeof(T), 10});
    for (const auto &[name, at] :
         {std::pair{"W", &ta[0].w}, std::pair{"X", &ta[0].x}, std::pair{"Y", &ta[0].y}, std::pair{"Z", &ta[0].z}}) {
        name_item(items, args, name);
        items.insert(items.end(), {tc_real8, pc_ref});
        args.push_back(reinterpret_cast<uintptr_t>(at));
    }
    items.insert(items.end(), {tc_dt_close, 0, tc_end_stmt, 0});
    whole_file(state, 13, path, values,
               [&](io_block *blk) { return for_read_seq_nml(blk, 13, flags, items.data(), args.data()); });
}

// D%N%...%N%I = 1, a thousand times in one group: 120 levels, one integer.
void BM_read_namelist_deep_paths(benchmark::State &state) {
    constexpr int depth = 120, references = 1000;
    static int32_t x = 0;
    static const std::string path = [] {
        std::string ref = "D";
        for (int k = 1; k < depth; ++k) ref += "%N";
        std::string text = " &G\n";
        for (int k = 0; k < references; ++k) text += ref + "%I = 1\n";
        return temp_file(text + " /\n");
    }();
    std::vector<int8_t> items;
    std::vector<uint64_t> args;
    name_item(items, args, "G");
    std::vector<size_t> opens, count_words;
    for (int k = 0; k < depth; ++k) {
        name_item(items, args, k == 0 ? "D" : "N");
        items.insert(items.end(), {tc_char, pc_len_ref, tc_dt_open, 0});
        args.insert(args.end(), {4, reinterpret_cast<uintptr_t>(&x), 4, 0});
        opens.push_back(items.size() / 2 - 1);
        count_words.push_back(args.size() - 1);
    }
    name_item(items, args, "I");
    items.insert(items.end(), {tc_int4, pc_ref});
    args.push_back(reinterpret_cast<uintptr_t>(&x));
    // Each list counts the items from its type-60 item through its type-61 item.
    for (int k = depth - 1; k >= 0; --k) {
        items.insert(items.end(), {tc_dt_close, 0});
        args[count_words[static_cast<size_t>(k)]] = items.size() / 2 - opens[static_cast<size_t>(k)];
    }
    items.insert(items.end(), {tc_end_stmt, 0});
    whole_file(state, 14, path, references,
               [&](io_block *blk) { return for_read_seq_nml(blk, 14, flags, items.data(), args.data()); });
}

BENCHMARK(BM_read_namelist);
BENCHMARK(BM_read_namelist_derived);
BENCHMARK(BM_read_namelist_deep_paths);
BENCHMARK(BM_read_list_array);
BENCHMARK(BM_fgets_strtod_values);

}  // namespace

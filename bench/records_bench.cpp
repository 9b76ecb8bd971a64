// Decoding an item list of 8 scalars, as every item loop does once per item,
// against the C library's memcpy of the same items' bytes (the least work a
// loop does with each decoded item).  Decoding must cost no allocation.
//
// Read the time per item as the benchmark time over 8 (or from
// items_per_second); "heap" counts the heap calls per list.

#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_common.h"
#include "kestle/records.h"
#include "tests/kit/items.h"

namespace {

constexpr int items_per_list = 8;

struct List {
    int32_t i4 = 7;
    double r8 = 2.5;
    int64_t i8 = -9;
    float r4 = 1.5f;
    int16_t i2 = 3;
    char text[12] = "hello world";
    kit::Items items;

    List() {
        items.value<int32_t>(tc_int4, 42)
            .ref(tc_real8, &r8)
            .ref(tc_int8, &i8)
            .value<float>(tc_real4, 0.5f)
            .ref(tc_int2, &i2)
            .value<int32_t>(tc_log4, -1)
            .chars(text, 11)
            .value<__complex__ float>(tc_complex4, 1.0f)
            .end();
    }
};

template <class PerItem>
void decode_list(benchmark::State &state, PerItem per_item) {
    List list;
    bench::heap_calls = 0;
    bench::counting = true;
    for (auto _ : state) {
        const int8_t *p = list.items.items();
        const uint64_t *a = list.items.args();
        dsc_itm_info item;
        dsc_dims dims;
        for (;;) {
            if (for__desc_ret_item(&p, &a, &item, &dims) != 0 || item.type == tc_end_stmt) break;
            per_item(item);
        }
        benchmark::ClobberMemory();
    }
    bench::counting = false;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * items_per_list);
    state.counters["heap"] =
        benchmark::Counter(static_cast<double>(bench::heap_calls) / static_cast<double>(state.iterations()));
}

char sink[64];

void BM_decode_8_scalars(benchmark::State &state) {
    decode_list(state, [](const dsc_itm_info &item) { benchmark::DoNotOptimize(item.addr); });
}

void BM_decode_and_copy_8_scalars(benchmark::State &state) {
    decode_list(state, [](const dsc_itm_info &item) { memcpy(sink, item.addr, static_cast<size_t>(item.byte_len)); });
}

// The baseline: the same 8 items' bytes moved by memcpy from a prepared table.
void BM_memcpy_8_scalars(benchmark::State &state) {
    List list;
    struct Piece {
        const void *from;
        size_t bytes;
    } pieces[items_per_list];
    {
        const int8_t *p = list.items.items();
        const uint64_t *a = list.items.args();
        dsc_itm_info item;
        dsc_dims dims;
        for (Piece &piece : pieces) {
            for__desc_ret_item(&p, &a, &item, &dims);
            piece = {item.addr, static_cast<size_t>(item.byte_len)};
        }
    }
    for (auto _ : state) {
        for (const Piece &piece : pieces) {
            benchmark::DoNotOptimize(piece.from);
            memcpy(sink, piece.from, piece.bytes);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * items_per_list);
}

BENCHMARK(BM_decode_8_scalars);
BENCHMARK(BM_decode_and_copy_8_scalars);
BENCHMARK(BM_memcpy_8_scalars);

}  // namespace

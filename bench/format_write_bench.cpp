// Formatted WRITE, one statement per value, against fprintf of the same
// text: WRITE (10,'(ES24.16E3)') x beside fprintf(f, "%24.16E\n", x), and
// WRITE (10,'(I12)') i beside fprintf(f, "%12d\n", i); the I12 statement
// also with its format given as text, compiled by every statement.
//
// The unit is connected by hand the way the default OPEN connects a
// formatted sequential unit (examples/hand_connection.h), buffered as
// FORT_BUFFERED=yes makes it or unbuffered (one write(2) per record).  Both sides write to
// /dev/null, so the ratio is the cost of the statement itself.  The "heap"
// counter is the heap calls per statement.

#include "bench/bench_common.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "examples/hand_connection.h"
#include "kestle/format.h"
#include "kestle/types/io_block.h"

namespace {

// Each unit is connected once, however often a benchmark runs.
void connect_null_unit(int32_t unit, bool buffered) {
    static bool connected[16];
    if (connected[unit]) return;
    connected[unit] = true;
    hand::connect_formatted(unit, "/dev/null", open("/dev/null", O_WRONLY), buffered);
}

// Compiled formats as a compiler lays them out: {opcode, flags, e, d}, r, w.
struct format3 {
    uint32_t words[9];
};
constexpr format3 es24_16e3{{op_format_start, 0, 0, 51u | (3u << 16) | (16u << 24), 1, 24, op_format_end, 0, 0}};
constexpr format3 i12{{op_format_start, 0, 0, 36, 1, 12, op_format_end, 0, 0}};

// One item, then the end of the statement: {type code, class 1} and the value inline.
template <class T>
int32_t write_one(int32_t unit, uint64_t flags, int8_t type, T value, const void *format) {
    const int8_t list[4] = {type, 1, 1, 0};
    uint64_t args[1] = {0};
    memcpy(args, &value, sizeof value);
    io_block blk{};
    return for_write_seq_fmt(&blk, unit, flags, list, args, format);
}

void es_statements(benchmark::State &state, bool buffered) {
    const int32_t unit = buffered ? 10 : 11;
    connect_null_unit(unit, buffered);
    const auto values = bench::whole_range_doubles();
    bench::measure(state, values, [unit](double x) { return write_one(unit, 0, 48, x, &es24_16e3); });
}

void i12_statements(benchmark::State &state, bool buffered) {
    const int32_t unit = buffered ? 12 : 13;
    connect_null_unit(unit, buffered);
    std::vector<int32_t> values(bench::value_count);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int32_t>(i * 2654435761u);
    bench::measure(state, values, [unit](int32_t v) { return write_one(unit, 0, 9, v, &i12); });
}

void BM_write_ES24_16E3_buffered(benchmark::State &state) { es_statements(state, true); }
void BM_write_ES24_16E3_unbuffered(benchmark::State &state) { es_statements(state, false); }

void BM_fprintf_24_16E(benchmark::State &state) {
    FILE *f = fopen("/dev/null", "w");
    const auto values = bench::whole_range_doubles();
    bench::measure(state, values, [f](double x) { return fprintf(f, "%24.16E\n", x); });
    fclose(f);
}

void BM_write_I12_buffered(benchmark::State &state) { i12_statements(state, true); }
void BM_write_I12_unbuffered(benchmark::State &state) { i12_statements(state, false); }

void BM_fprintf_12d(benchmark::State &state) {
    FILE *f = fopen("/dev/null", "w");
    std::vector<int32_t> values(bench::value_count);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int32_t>(i * 2654435761u);
    bench::measure(state, values, [f](int32_t v) { return fprintf(f, "%12d\n", v); });
    fclose(f);
}

// The format as text, compiled at every statement start and freed at its end.
void BM_write_I12_text_format_buffered(benchmark::State &state) {
    connect_null_unit(14, true);
    static const char text[] = "(I12)";
    const char_format format{sizeof text - 1, text};
    std::vector<int32_t> values(bench::value_count);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int32_t>(i * 2654435761u);
    bench::measure(state, values, [&format](int32_t v) { return write_one(14, kestle::cf::char_format, 9, v, &format); });
}

BENCHMARK(BM_write_ES24_16E3_buffered);
BENCHMARK(BM_write_ES24_16E3_unbuffered);
BENCHMARK(BM_fprintf_24_16E);
BENCHMARK(BM_write_I12_buffered);
BENCHMARK(BM_write_I12_unbuffered);
BENCHMARK(BM_fprintf_12d);
BENCHMARK(BM_write_I12_text_format_buffered);

}  // namespace

// Formatted WRITE, one statement per value, against fprintf of the same
// text: WRITE (10,'(ES24.16E3)') x beside fprintf(f, "%24.16E\n", x), and
// WRITE (10,'(I12)') i beside fprintf(f, "%12d\n", i); the I12 statement
// also with its format given as text, compiled by every statement.
//
// Unit 10 is connected by hand the way the default OPEN connects a formatted
// sequential unit (stream LF records, LIST carriage control, a record length
// of 134 that may grow, an 8192-byte buffer), buffered as FORT_BUFFERED=yes
// makes it or unbuffered (one write(2) per record).  Both sides write to
// /dev/null, so the ratio is the cost of the statement itself.  The "heap"
// counter is the heap calls per statement.

#include "bench/bench_common.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "kestle/core.h"
#include "kestle/format.h"
#include "kestle/types/io_block.h"
#include "kestle/types/isb.h"
#include "kestle/types/lub.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace {

constexpr int64_t record_length = 134, buffer_size = 8192;

void connect_null_unit(int32_t unit, bool buffered) {
    LUB *u = nullptr;
    for__acquire_lun(unit, &u, nullptr, sk_open);
    static const char name[] = "/dev/null";
    void *copy = nullptr;
    for__get_vm(sizeof name, 0, &copy);
    memcpy(copy, name, sizeof name);
    u->lub_a_file_name = static_cast<char *>(copy);
    u->lub_file_name_len = sizeof name - 1;
    u->lub_fd = open(name, O_WRONLY);
    void *buf = nullptr;
    for__get_vm(buffer_size + 16, 0, &buf);
    memcpy(static_cast<char *>(buf) + buffer_size, "@#3#5#7#9#0#3#5", 16);
    u->lub_a_buf = u->lub_a_cur = u->lub_a_data_end = static_cast<char *>(buf);
    u->lub_buf_size = buffer_size;
    u->lub_recl = u->lub_recl_spec = record_length;
    u->lub_a_buf_limit = u->lub_a_buf + record_length;
    u->lub_recl_default = 1;
    u->lub_recnum = 1;
    u->lub_rectype = 6;
    u->lub_layout = 3;
    u->lub_carriage = 2;
    u->lub_formatted = 1;
    u->lub_access_sequential = 1;
    u->lub_write_buffered = u->lub_buffered = buffered ? 1 : 0;
    void *isb = nullptr;
    for__get_vm(kestle::isb::block_size, 0, &isb);
    memset(isb, 0, kestle::isb::block_size);
    u->lub_a_fmt_isb = static_cast<ISB *>(isb);
    u->lub_a_fmt_isb->isb_a_lub = u;
    u->lub_a_ldir_isb = static_cast<ldir_isb *>(isb);
    u->lub_connected = 1;
    for__add_to_lf_table(u);
    for__release_lun(unit);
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

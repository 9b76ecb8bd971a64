// List-directed WRITE of one REAL(8) per statement, against the C library
// writing the same 15 significant digits.
//
// External: WRITE (10,*) X on a unit connected by hand the way OPEN connects
// a formatted sequential unit without RECL= (stream LF records, LIST
// carriage control, RECL 134, line width 80, a buffer of 8192), buffered as
// FORT_BUFFERED=yes makes it or unbuffered (one write(2) per record), on
// /dev/null; the baseline is fprintf(f, "%24.14E\n", x) on /dev/null.
// Internal: WRITE (LINE,*) X into a CHARACTER(30), against
// snprintf(buf, 31, "%24.14E", x).
//
// Values: binary64 over the whole exponent range (mostly E form), and
// values below 10^6 (the F form of the G field).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "bench/bench_common.h"
#include "bench/null_unit.h"
#include "kestle/core.h"
#include "kestle/fmt_val.h"
#include "kestle/listnml.h"
#include "kestle/records.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/edit_opcode.h"
#include "kestle/types/isb.h"
#include "kestle/types/io_block.h"
#include "kestle/types/items.h"
#include "kestle/types/lub.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace {

constexpr uint64_t flags = kestle::cf::standard_semantics;
LUB *connect_null_unit(int32_t unit, bool buffered) { return bench::connect_list_unit(unit, buffered, flags); }

const int8_t one_real8[] = {tc_real8, pc_ref, tc_end_stmt, 0};

template <class Values>
void write_external(benchmark::State &state, const Values &values, bool buffered) {
    const int32_t unit = buffered ? 10 : 11;
    LUB *u = connect_null_unit(unit, buffered);
    io_block blk{};
    uint64_t args[1];
    bench::measure(state, values, [&](const double &x) {
        args[0] = reinterpret_cast<uintptr_t>(&x);
        return for_write_seq_lis(&blk, unit, flags, one_real8, args);
    });
    for__write_output(u, nullptr, 0);
}

template <class Values>
void fprintf_line(benchmark::State &state, const Values &values) {
    FILE *f = fopen("/dev/null", "w");
    bench::measure(state, values, [&](double x) { return fprintf(f, "%24.14E\n", x); });
    fclose(f);
}

template <class Values>
void write_internal(benchmark::State &state, const Values &values) {
    char line[30];
    io_block blk{};
    const int8_t items[] = {tc_char, pc_len_ref, tc_real8, pc_ref, tc_end_stmt, 0};
    uint64_t args[3] = {sizeof line, reinterpret_cast<uintptr_t>(line), 0};
    bench::measure(state, values, [&](const double &x) {
        args[2] = reinterpret_cast<uintptr_t>(&x);
        return for_write_int_lis(&blk, flags, items, args);
    });
}

// The conversion alone: the G24.15E3 field the statement asks for.
template <class Values>
void format_value_field(benchmark::State &state, const Values &values) {
    ISB edit{};
    edit.isb_w = 24;
    edit.isb_d = 15;
    edit.isb_e = 3;
    edit.isb_scale = 1;
    edit.isb_opcode = op_gwde;
    edit.isb_item_flags = kestle::isb::item_converter_option;
    edit.isb_edit_flags = kestle::isb::edit_std_g_zero;
    bench::measure(state, values, [&](char *buf, const double &x) {
        const dsc_itm_info item{const_cast<double *>(&x), 8, tc_real8, 8, nullptr};
        return for__format_value(&item, &edit, buf);
    });
}

template <class Values>
void snprintf_field(benchmark::State &state, const Values &values) {
    char buf[31];
    bench::measure(state, values, [&](double x) { return snprintf(buf, sizeof buf, "%24.14E", x); });
}

const auto whole_range = bench::whole_range_doubles();
const auto below_million = bench::doubles_below(1e6);

void BM_write_seq_lis_real8_buffered(benchmark::State &s) { write_external(s, whole_range, true); }
void BM_write_seq_lis_real8_unbuffered(benchmark::State &s) { write_external(s, whole_range, false); }
void BM_fprintf_24_14E(benchmark::State &s) { fprintf_line(s, whole_range); }
void BM_write_int_lis_real8(benchmark::State &s) { write_internal(s, whole_range); }
void BM_snprintf_24_14E(benchmark::State &s) { snprintf_field(s, whole_range); }
void BM_format_value_G24_15E3(benchmark::State &s) { format_value_field(s, whole_range); }

void BM_write_seq_lis_real8_buffered_below_1e6(benchmark::State &s) { write_external(s, below_million, true); }
void BM_fprintf_24_14E_below_1e6(benchmark::State &s) { fprintf_line(s, below_million); }
void BM_write_int_lis_real8_below_1e6(benchmark::State &s) { write_internal(s, below_million); }
void BM_snprintf_24_14E_below_1e6(benchmark::State &s) { snprintf_field(s, below_million); }
void BM_format_value_G24_15E3_below_1e6(benchmark::State &s) { format_value_field(s, below_million); }

}  // namespace

BENCHMARK(BM_write_seq_lis_real8_buffered);
BENCHMARK(BM_write_seq_lis_real8_unbuffered);
BENCHMARK(BM_fprintf_24_14E);
BENCHMARK(BM_write_int_lis_real8);
BENCHMARK(BM_snprintf_24_14E);
BENCHMARK(BM_format_value_G24_15E3);
BENCHMARK(BM_write_seq_lis_real8_buffered_below_1e6);
BENCHMARK(BM_fprintf_24_14E_below_1e6);
BENCHMARK(BM_write_int_lis_real8_below_1e6);
BENCHMARK(BM_snprintf_24_14E_below_1e6);
BENCHMARK(BM_format_value_G24_15E3_below_1e6);

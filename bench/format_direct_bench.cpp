// Formatted direct WRITE and READ through their entries, against the C
// library doing the same work: one INTEGER(4) under (I8) filling an 8-byte
// record (RECL=8) per statement, records 1 to 4096 in turn.  Buffered
// (FORT_BUFFERED=yes), the records in order are set against snprintf and
// fwrite of the 8 bytes; unbuffered, against snprintf, lseek and write(2);
// the buffered READ against fread of 8 bytes and strtol.  The units are
// opened by OPEN; the files live in the temporary directory.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/direct_units.h"
#include "kestle/format.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/edit_opcode.h"
#include "kestle/types/io_block.h"
#include "kestle/types/items.h"
#include "kestle/types/keywords.h"
#include "kestle/units.h"

namespace {

using bench_direct::close_unit;
using bench_direct::temp_file;

constexpr int64_t record_count = 4096;
constexpr int64_t recl = 8;

// (I8) as a compiler lays it out: {opcode, flags, e, d}, r, w per item;
// item opcode 36 is Iw.
constexpr uint32_t item_iw = 36;
constexpr uint32_t i8_format[9] = {op_format_start, 0, 0, item_iw, 1, 8, op_format_end, 0, 0};

// WRITE (u, '(I8)', REC=r) v
int32_t write_one(int32_t unit, int64_t rec, int32_t v) {
    const int8_t items[] = {tc_int4, pc_value, tc_end_stmt, 0};
    const uint64_t args[] = {static_cast<uint32_t>(v)};
    io_block blk{};
    return for_write_dir_fmt(&blk, unit, 0, items, args, rec, i8_format);
}

void write_records(benchmark::State &state, int32_t unit, const char *name) {
    bench_direct::open_direct(unit, temp_file(name), "FORMATTED", recl);
    int64_t rec = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(write_one(unit, rec, static_cast<int32_t>(rec * 7919)));
        if (++rec > record_count) rec = 1;
    }
    close_unit(unit);
}

void BM_write_dir_fmt_I8_buffered(benchmark::State &state) {
    setenv("FORT_BUFFERED", "yes", 1);
    write_records(state, 10, "fmt-wbuf");
    unsetenv("FORT_BUFFERED");
}

void BM_snprintf_fwrite_8_bytes(benchmark::State &state) {
    FILE *f = fopen(temp_file("fmt-fwrite").c_str(), "wb");
    char text[16];
    int64_t rec = 1;
    for (auto _ : state) {
        snprintf(text, sizeof text, "%8d", static_cast<int>(rec * 7919));
        benchmark::DoNotOptimize(fwrite(text, 1, recl, f));
        if (++rec > record_count) {
            rec = 1;
            fseek(f, 0, SEEK_SET);
        }
    }
    fclose(f);
}

void BM_write_dir_fmt_I8_unbuffered(benchmark::State &state) {
    unsetenv("FORT_BUFFERED");
    write_records(state, 11, "fmt-wunbuf");
}

void BM_snprintf_lseek_write_8_bytes(benchmark::State &state) {
    const int fd = open(temp_file("fmt-lseek").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    char text[16];
    int64_t rec = 1;
    for (auto _ : state) {
        snprintf(text, sizeof text, "%8d", static_cast<int>(rec * 7919));
        benchmark::DoNotOptimize(lseek(fd, (rec - 1) * recl, SEEK_SET));
        benchmark::DoNotOptimize(write(fd, text, recl));
        if (++rec > record_count) rec = 1;
    }
    close(fd);
}

// READ (u, '(I8)', REC=r) v over a file of record_count records.
void BM_read_dir_fmt_I8_buffered(benchmark::State &state) {
    setenv("FORT_BUFFERED", "yes", 1);
    bench_direct::open_direct(12, temp_file("fmt-rbuf"), "FORMATTED", recl);
    for (int64_t r = 1; r <= record_count; ++r) write_one(12, r, static_cast<int32_t>(r));
    int32_t v = 0;
    const int8_t items[] = {tc_int4, pc_ref, tc_end_stmt, 0};
    const uint64_t args[] = {reinterpret_cast<uintptr_t>(&v)};
    int64_t rec = 1;
    for (auto _ : state) {
        io_block blk{};
        benchmark::DoNotOptimize(for_read_dir_fmt(&blk, 12, 0, items, args, rec, i8_format));
        if (++rec > record_count) rec = 1;
    }
    close_unit(12);
    unsetenv("FORT_BUFFERED");
}

void BM_fread_strtol_8_bytes(benchmark::State &state) {
    const std::string path = temp_file("fmt-fread");
    FILE *f = fopen(path.c_str(), "w+b");
    char text[16];
    for (int64_t r = 1; r <= record_count; ++r) {
        snprintf(text, sizeof text, "%8d", static_cast<int>(r));
        fwrite(text, 1, recl, f);
    }
    fseek(f, 0, SEEK_SET);
    int64_t rec = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fread(text, 1, recl, f));
        text[recl] = '\0';
        benchmark::DoNotOptimize(strtol(text, nullptr, 10));
        if (++rec > record_count) {
            rec = 1;
            fseek(f, 0, SEEK_SET);
        }
    }
    fclose(f);
}

BENCHMARK(BM_write_dir_fmt_I8_buffered);
BENCHMARK(BM_snprintf_fwrite_8_bytes);
BENCHMARK(BM_write_dir_fmt_I8_unbuffered);
BENCHMARK(BM_snprintf_lseek_write_8_bytes);
BENCHMARK(BM_read_dir_fmt_I8_buffered);
BENCHMARK(BM_fread_strtol_8_bytes);

}  // namespace

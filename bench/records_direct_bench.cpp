// Unformatted direct WRITE through its entry, against the C library writing
// the same bytes: one INTEGER(8) filling an 8-byte record (RECL=2) per
// statement, records 1 to 4096 in turn.  Unbuffered, the statement is set
// against lseek + write(2) of the 8 bytes; buffered (FORT_BUFFERED=yes), the
// records in order are set against fwrite of 8 bytes per record.  The units
// are opened by OPEN; the files live in the temporary directory.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/direct_units.h"
#include "kestle/records.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/io_block.h"
#include "kestle/types/items.h"
#include "kestle/types/keywords.h"
#include "kestle/units.h"

namespace {

using bench_direct::close_unit;
using bench_direct::temp_file;

constexpr int64_t record_count = 4096;

// WRITE (u, REC=r) v: one INTEGER(8) by reference.
void write_records(benchmark::State &state, int32_t unit, const char *name) {
    bench_direct::open_direct(unit, temp_file(name), "UNFORMATTED", 2);
    int64_t v = 0x0102030405060708;
    const int8_t items[] = {tc_int8, pc_ref, tc_end_stmt, 0};
    const uint64_t args[] = {reinterpret_cast<uintptr_t>(&v)};
    int64_t rec = 1;
    for (auto _ : state) {
        io_block blk{};
        benchmark::DoNotOptimize(for_write_dir(&blk, unit, 0, items, args, rec));
        if (++rec > record_count) rec = 1;
    }
    close_unit(unit);
}

void BM_write_dir_unbuffered(benchmark::State &state) {
    unsetenv("FORT_BUFFERED");
    write_records(state, 10, "unbuffered");
}

void BM_lseek_write_8_bytes(benchmark::State &state) {
    const int fd = open(temp_file("lseek").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    const int64_t v = 0x0102030405060708;
    int64_t rec = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lseek(fd, (rec - 1) * 8, SEEK_SET));
        benchmark::DoNotOptimize(write(fd, &v, 8));
        if (++rec > record_count) rec = 1;
    }
    close(fd);
}

void BM_write_dir_buffered(benchmark::State &state) {
    setenv("FORT_BUFFERED", "yes", 1);
    write_records(state, 11, "buffered");
    unsetenv("FORT_BUFFERED");
}

void BM_fwrite_8_bytes(benchmark::State &state) {
    FILE *f = fopen(temp_file("fwrite").c_str(), "wb");
    const int64_t v = 0x0102030405060708;
    int64_t rec = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fwrite(&v, 1, 8, f));
        if (++rec > record_count) {
            rec = 1;
            fseek(f, 0, SEEK_SET);
        }
    }
    fclose(f);
}

BENCHMARK(BM_write_dir_unbuffered);
BENCHMARK(BM_lseek_write_8_bytes);
BENCHMARK(BM_write_dir_buffered);
BENCHMARK(BM_fwrite_8_bytes);

}  // namespace

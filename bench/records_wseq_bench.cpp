// Unformatted sequential WRITE through its entry, against the C library
// writing the same bytes: one REAL(8) per statement (16 bytes in the file,
// fwrite of 16 bytes per call), and one 256 MiB REAL(8) array in one
// statement (write(2) of the same bytes).  Everything goes to /dev/null, so
// the ratios are the cost of the layer itself.
//
// The units are connected by hand as the opening code connects an
// unformatted sequential unit: variable records with subrecords, RECL
// defaulted, buffered as FORT_BUFFERED=yes makes it or unbuffered.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "kestle/types/lub.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace {

constexpr int64_t record_length = 2048, buffer_size = 8192;

void connect_null_unit(int32_t unit, bool buffered, bool big_endian) {
    LUB *u = nullptr;
    for__acquire_lun(unit, &u, nullptr, sk_open);
    // A benchmark body runs several times: the unit stays connected.
    if (u->lub_connected) {
        for__release_lun(unit);
        return;
    }
    void *buf = nullptr;
    for__get_vm(buffer_size + 16, 0, &buf);
    memcpy(static_cast<char *>(buf) + buffer_size, "@#3#5#7#9#0#3#5", 16);
    u->lub_fd = open("/dev/null", O_WRONLY);
    u->lub_a_buf = u->lub_a_cur = static_cast<char *>(buf);
    u->lub_buf_size = buffer_size;
    u->lub_recl = record_length;
    u->lub_a_buf_limit = u->lub_a_buf + record_length;
    u->lub_rectype = 4;
    u->lub_layout = 11;
    u->lub_carriage = 3;
    u->lub_unformatted = 1;
    u->lub_recl_default = 1;
    u->lub_access_sequential = 1;
    u->lub_big_endian = big_endian ? 1 : 0;
    u->lub_write_buffered = u->lub_buffered = buffered ? 1 : 0;
    u->lub_connected = 1;
    for__release_lun(unit);
}

// WRITE (u) x: one REAL(8) by reference.
void one_real(benchmark::State &state, bool buffered) {
    const int32_t unit = buffered ? 10 : 11;
    connect_null_unit(unit, buffered, false);
    double x = 1.0;
    const int8_t items[] = {48, 3, 1, 0};
    const uint64_t args[] = {reinterpret_cast<uintptr_t>(&x)};
    for (auto _ : state) {
        io_block blk{};
        benchmark::DoNotOptimize(for_write_seq(&blk, unit, 0, items, args));
    }
}

void BM_wseq_real8_buffered(benchmark::State &state) { one_real(state, true); }
void BM_wseq_real8_unbuffered(benchmark::State &state) { one_real(state, false); }

void BM_fwrite_16_bytes(benchmark::State &state) {
    FILE *f = fopen("/dev/null", "w");
    char record[16] = {8, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<char>(0xf0), 0x3f, 8, 0, 0, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(fwrite(record, 1, sizeof record, f));
        benchmark::ClobberMemory();
    }
    fclose(f);
}

constexpr int64_t big_bytes = int64_t{256} << 20;

std::vector<double> &big_array() {
    static std::vector<double> a(static_cast<size_t>(big_bytes / 8), 1.0);
    return a;
}

// WRITE (u) a: one contiguous REAL(8) array of 256 MiB.
void big_write(benchmark::State &state, bool big_endian) {
    const int32_t unit = big_endian ? 13 : 12;
    connect_null_unit(unit, false, big_endian);
    std::vector<double> &a = big_array();
    const int8_t items[] = {48, 5, 1, 0};
    const uint64_t args[] = {static_cast<uint64_t>(big_bytes), reinterpret_cast<uintptr_t>(a.data())};
    for (auto _ : state) {
        io_block blk{};
        benchmark::DoNotOptimize(for_write_seq(&blk, unit, 0, items, args));
    }
    state.SetBytesProcessed(state.iterations() * big_bytes);
}

void BM_wseq_256MiB(benchmark::State &state) { big_write(state, false); }
void BM_wseq_256MiB_big_endian(benchmark::State &state) { big_write(state, true); }

void BM_write_256MiB(benchmark::State &state) {
    const int fd = open("/dev/null", O_WRONLY);
    std::vector<double> &a = big_array();
    for (auto _ : state) {
        const char *p = reinterpret_cast<const char *>(a.data());
        for (int64_t left = big_bytes; left > 0;) {
            const ssize_t w = write(fd, p, static_cast<size_t>(left < 131072 ? left : 131072));
            if (w <= 0) break;
            p += w;
            left -= w;
        }
        benchmark::ClobberMemory();
    }
    close(fd);
    state.SetBytesProcessed(state.iterations() * big_bytes);
}

BENCHMARK(BM_wseq_real8_buffered);
BENCHMARK(BM_wseq_real8_unbuffered);
BENCHMARK(BM_fwrite_16_bytes);
BENCHMARK(BM_wseq_256MiB);
BENCHMARK(BM_wseq_256MiB_big_endian);
BENCHMARK(BM_write_256MiB);

}  // namespace

// Ending framed unformatted records, against the C library writing the same
// bytes.  Each record carries 8 data bytes; framed as a variable record it
// is 16 bytes in the file, and fwrite gets those 16 bytes per call.
//
// The unit is connected by hand the way the opening code connects an
// unformatted sequential unit: the default record length of 2048 bytes and a
// buffer of 8192, buffered as FORT_BUFFERED=yes makes it, or unbuffered
// (one write(2) per record).  Both sides write to /dev/null, so the ratio
// is the cost of the layer itself.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/lub.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace {

constexpr int64_t record_length = 2048, buffer_size = 8192;

LUB *connect_null_unit(int32_t unit, bool buffered) {
    LUB *u = nullptr;
    for__acquire_lun(unit, &u, nullptr, sk_open);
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
    u->lub_access_sequential = 1;
    u->lub_write_buffered = u->lub_buffered = buffered ? 1 : 0;
    u->lub_connected = 1;
    for__release_lun(unit);
    return u;
}

// One record as the unformatted WRITE builds it: the leading word reserved,
// the item copied after it; then the record end.
void write_records(benchmark::State &state, bool buffered) {
    LUB *u = connect_null_unit(buffered ? 10 : 11, buffered);
    const uint64_t item = 0x0123456789abcdefULL;
    for (auto _ : state) {
        char *s = u->lub_a_rec_start != nullptr ? u->lub_a_rec_start : u->lub_a_buf;
        memcpy(s + 4, &item, sizeof item);
        u->lub_a_cur = s + 4 + sizeof item;
        benchmark::DoNotOptimize(for__put_su(u));
    }
    for__write_output(u, nullptr, 0);
}

void BM_put_su_buffered(benchmark::State &state) { write_records(state, true); }
void BM_put_su_unbuffered(benchmark::State &state) { write_records(state, false); }

void BM_fwrite_16_bytes(benchmark::State &state) {
    FILE *f = fopen("/dev/null", "w");
    char record[16] = {8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 0, 0, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(fwrite(record, 1, sizeof record, f));
        benchmark::ClobberMemory();
    }
    fclose(f);
}

BENCHMARK(BM_put_su_buffered);
BENCHMARK(BM_put_su_unbuffered);
BENCHMARK(BM_fwrite_16_bytes);

}  // namespace

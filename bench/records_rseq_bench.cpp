// Unformatted sequential READ through its entry, against the C library
// reading the same bytes: one REAL(8) per statement from a file of such
// records (16 bytes each, fread of 16 bytes per call), and one 256 MiB
// REAL(8) array record into one array (read(2) of the same bytes into the
// same array).  The files live in the temporary directory and stay in the
// page cache, so the ratios are the cost of the layer itself.
//
// The units are connected by hand as the opening code connects an
// unformatted sequential unit: variable records with subrecords, RECL
// defaulted; buffered as FORT_BUFFERED=yes makes it (a buffer of the block
// size) or unbuffered (RECL + 4 bytes).  At the end of its file a unit is
// put back at the start outside the timing.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "kestle/types/lub.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace {

constexpr int64_t record_count = 65536;
constexpr int64_t big_bytes = int64_t{256} << 20;

std::string temp_file(const char *name) {
    const char *dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/kestle-rseq-bench-" + name;
}

void put_word(std::string &s, int32_t v) { s.append(reinterpret_cast<const char *>(&v), 4); }

// 65536 records of one REAL(8), as WRITE (u) x writes them.
const std::string &small_records() {
    static const std::string path = [] {
        const std::string p = temp_file("small");
        std::string bytes;
        for (int64_t k = 0; k < record_count; ++k) {
            const double x = static_cast<double>(k);
            put_word(bytes, 8);
            bytes.append(reinterpret_cast<const char *>(&x), 8);
            put_word(bytes, 8);
        }
        FILE *f = fopen(p.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        return p;
    }();
    return path;
}

// One record of 256 MiB.
const std::string &big_record() {
    static const std::string path = [] {
        const std::string p = temp_file("big");
        FILE *f = fopen(p.c_str(), "wb");
        std::string word;
        put_word(word, static_cast<int32_t>(big_bytes));
        fwrite(word.data(), 1, 4, f);
        std::vector<double> chunk(1 << 17, 1.0);
        for (int64_t done = 0; done < big_bytes; done += static_cast<int64_t>(chunk.size() * 8))
            fwrite(chunk.data(), 8, chunk.size(), f);
        fwrite(word.data(), 1, 4, f);
        fclose(f);
        return p;
    }();
    return path;
}

LUB *connect_file_unit(int32_t unit, const std::string &path, bool buffered) {
    LUB *u = nullptr;
    for__acquire_lun(unit, &u, nullptr, sk_open);
    if (u->lub_connected) {   // a benchmark body runs several times
        for__release_lun(unit);
        return u;
    }
    const int64_t recl = 132, size = buffered ? 131072 : recl + 4;
    void *buf = nullptr;
    for__get_vm(size + 16, 0, &buf);
    memcpy(static_cast<char *>(buf) + size, "@#3#5#7#9#0#3#5", 16);
    u->lub_fd = open(path.c_str(), O_RDONLY);
    u->lub_seekable = 1;
    u->lub_a_buf = u->lub_a_cur = u->lub_a_data_end = u->lub_a_buf_limit = static_cast<char *>(buf);
    u->lub_buf_size = size;
    u->lub_recl = recl;
    u->lub_rectype = 4;
    u->lub_layout = 11;
    u->lub_carriage = 3;
    u->lub_unformatted = 1;
    u->lub_recl_default = 1;
    u->lub_access_sequential = 1;
    u->lub_write_buffered = u->lub_buffered = buffered ? 1 : 0;
    u->lub_connected = 1;
    for__release_lun(unit);
    return u;
}

// Back to the file's start: the read-ahead given up, the offset 0.
void back_to_start(LUB *u) {
    for__flush_readahead(u, 0);
    lseek(u->lub_fd, 0, SEEK_SET);
    u->lub_buf_file_pos = u->lub_file_pos = 0;
}

// READ (u) x: one REAL(8) by reference.
void one_real(benchmark::State &state, bool buffered) {
    const int32_t unit = buffered ? 10 : 11;
    LUB *u = connect_file_unit(unit, small_records(), buffered);
    back_to_start(u);
    double x = 0;
    const int8_t items[] = {48, 3, 1, 0};
    const uint64_t args[] = {reinterpret_cast<uintptr_t>(&x)};
    int64_t left = record_count;
    for (auto _ : state) {
        io_block blk{};
        benchmark::DoNotOptimize(for_read_seq(&blk, unit, 0, items, args));
        benchmark::DoNotOptimize(x);
        if (--left == 0) {
            state.PauseTiming();
            back_to_start(u);
            left = record_count;
            state.ResumeTiming();
        }
    }
}

void BM_rseq_real8_buffered(benchmark::State &state) { one_real(state, true); }
void BM_rseq_real8_unbuffered(benchmark::State &state) { one_real(state, false); }

void BM_fread_16_bytes(benchmark::State &state) {
    FILE *f = fopen(small_records().c_str(), "rb");
    char record[16];
    int64_t left = record_count;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fread(record, 1, sizeof record, f));
        benchmark::ClobberMemory();
        if (--left == 0) {
            state.PauseTiming();
            rewind(f);
            left = record_count;
            state.ResumeTiming();
        }
    }
    fclose(f);
}

std::vector<double> &big_array() {
    static std::vector<double> a(static_cast<size_t>(big_bytes / 8), 0.0);
    return a;
}

// READ (u) a: one contiguous REAL(8) array of 256 MiB.
void BM_rseq_256MiB(benchmark::State &state) {
    LUB *u = connect_file_unit(12, big_record(), false);
    std::vector<double> &a = big_array();
    const int8_t items[] = {48, 5, 1, 0};
    const uint64_t args[] = {static_cast<uint64_t>(big_bytes), reinterpret_cast<uintptr_t>(a.data())};
    for (auto _ : state) {
        state.PauseTiming();
        back_to_start(u);
        state.ResumeTiming();
        io_block blk{};
        benchmark::DoNotOptimize(for_read_seq(&blk, 12, 0, items, args));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * big_bytes);
}

void BM_read_256MiB(benchmark::State &state) {
    const int fd = open(big_record().c_str(), O_RDONLY);
    std::vector<double> &a = big_array();
    for (auto _ : state) {
        state.PauseTiming();
        lseek(fd, 4, SEEK_SET);
        state.ResumeTiming();
        char *p = reinterpret_cast<char *>(a.data());
        for (int64_t left = big_bytes; left > 0;) {
            const ssize_t r = read(fd, p, static_cast<size_t>(left < 131072 ? left : 131072));
            if (r <= 0) break;
            p += r;
            left -= r;
        }
        benchmark::ClobberMemory();
    }
    close(fd);
    state.SetBytesProcessed(state.iterations() * big_bytes);
}

BENCHMARK(BM_rseq_real8_buffered);
BENCHMARK(BM_rseq_real8_unbuffered);
BENCHMARK(BM_fread_16_bytes);
BENCHMARK(BM_rseq_256MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_256MiB)->Unit(benchmark::kMillisecond);

}  // namespace

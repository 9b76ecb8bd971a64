// List-directed READ, one statement per value, against the C library
// reading the same lines: READ (10,*) x beside fgets + strtod of a line,
// over a file of REAL(8) values as list-directed WRITE gives them (15
// significant digits in a 24-column field; the page cache holds the file,
// so the ratio is the cost of the statement, its scanner and its record
// layer).
//
// The unit is connected by hand the way the default OPEN connects a
// formatted sequential unit to an existing file (examples/hand_connection.h):
// stream LF records, an 8192-byte buffer, BLANK='NULL', PAD='YES'.  At the end of the file both
// sides start again at its beginning, outside the timing.  The "heap"
// counter is the heap calls per statement.

#include "bench/bench_common.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "examples/hand_connection.h"
#include "kestle/core.h"
#include "kestle/listnml.h"
#include "kestle/types/io_block.h"
#include "kestle/types/isb.h"
#include "kestle/types/lub.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace {

constexpr size_t lines = size_t{1} << 18;

// The file of lines, made once per run.
const std::string &data_file() {
    static const std::string path = [] {
        char name[] = "/tmp/kestle-lis-read-bench-XXXXXX";
        const int fd = mkstemp(name);
        FILE *f = fdopen(fd, "w");
        const auto values = bench::whole_range_doubles();
        for (size_t k = 0; k < lines; ++k) fprintf(f, "%24.15E\n", values[k % values.size()]);
        fclose(f);
        return std::string(name);
    }();
    static const bool removed_at_exit = [] { return std::atexit([] { unlink(data_file().c_str()); }) == 0; }();
    (void)removed_at_exit;
    return path;
}

// The unit of hand_connection.h on the file, with what the default OPEN
// gives a unit it connects for reading an existing file in
// standard-semantics mode.
LUB *connect_input_unit(int32_t unit, const std::string &path) {
    hand::connect_formatted(unit, path.c_str(), open(path.c_str(), O_RDONLY));
    LUB *u = nullptr;
    for__acquire_lun(unit, &u, nullptr, sk_inquire);
    u->lub_seekable = 1;
    u->lub_std_semantics = u->lub_pad_yes = u->lub_blank_null = 1;
    for__release_lun(unit);
    return u;
}

// Back to the file's start, as a REWIND leaves the unit.
void rewind_unit(LUB *u) {
    lseek(u->lub_fd, 0, SEEK_SET);
    u->lub_read_ahead = 0;
    u->lub_a_next_rec = nullptr;
    u->lub_readahead = 0;
    u->lub_buf_file_pos = u->lub_file_pos = 0;
    u->lub_a_cur = u->lub_a_data_end = u->lub_a_buf;
}

void BM_read_list(benchmark::State &state) {
    // Connected once; every run of the benchmark starts at the file's start.
    static LUB *const u = connect_input_unit(10, data_file());
    rewind_unit(u);
    double x = 0;
    const int8_t list[4] = {48, 3, 1, 0};   // REAL(8) by address, then the end
    const uint64_t args[1] = {reinterpret_cast<uintptr_t>(&x)};
    bench::heap_calls = 0;
    bench::counting = true;
    for (auto _ : state) {
        io_block blk{};
        if (for_read_seq_lis(&blk, 10, kestle::cf::end_handled | kestle::cf::standard_semantics, list, args) == -1) {
            state.PauseTiming();
            bench::counting = false;
            rewind_unit(u);
            bench::counting = true;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(x);
    }
    bench::counting = false;
    state.counters["heap"] =
        benchmark::Counter(static_cast<double>(bench::heap_calls) / static_cast<double>(state.iterations()));
}

void BM_fgets_strtod(benchmark::State &state) {
    FILE *f = fopen(data_file().c_str(), "r");   // a stream of its own per run
    char line[160];
    double x = 0;
    for (auto _ : state) {
        if (fgets(line, sizeof line, f) == nullptr) {
            state.PauseTiming();
            rewind(f);
            state.ResumeTiming();
            continue;
        }
        x = strtod(line, nullptr);
        benchmark::DoNotOptimize(x);
    }
    fclose(f);
}

BENCHMARK(BM_read_list);
BENCHMARK(BM_fgets_strtod);

}  // namespace

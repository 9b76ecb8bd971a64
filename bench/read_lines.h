// What the READ benchmarks share: a file of one REAL(8) per line made once
// per run, a unit connected to it by hand the way the default OPEN
// connects a formatted sequential unit to an existing file
// (examples/hand_connection.h: stream LF records, an 8192-byte buffer,
// BLANK='NULL', PAD='YES'), the unit put back at the file's start, and the
// C library's fgets + strtod over the same lines.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "examples/hand_connection.h"
#include "kestle/types/io_block.h"
#include "kestle/types/lub.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace bench::read_lines {

inline constexpr size_t lines = size_t{1} << 18;

// A temporary file of `lines` values printed with `format` (one line each),
// removed at exit.
inline std::string make_file(const char *format) {
    char name[] = "/tmp/kestle-read-bench-XXXXXX";
    const int fd = mkstemp(name);
    FILE *f = fdopen(fd, "w");
    const auto values = bench::whole_range_doubles();
    for (size_t k = 0; k < lines; ++k) fprintf(f, format, values[k % values.size()]);
    fclose(f);
    // Every file made is removed at exit.
    static std::vector<std::string> made;
    if (made.empty()) std::atexit([] { for (const std::string &p : made) unlink(p.c_str()); });
    made.emplace_back(name);
    return std::string(name);
}

// The unit on the file, with what the default OPEN gives a unit it connects
// for reading an existing file in standard-semantics mode.
inline LUB *connect_input_unit(int32_t unit, const std::string &path) {
    hand::connect_formatted(unit, path.c_str(), open(path.c_str(), O_RDONLY));
    LUB *u = nullptr;
    for__acquire_lun(unit, &u, nullptr, sk_inquire);
    u->lub_seekable = 1;
    u->lub_std_semantics = u->lub_pad_yes = u->lub_blank_null = 1;
    for__release_lun(unit);
    return u;
}

// Back to the file's start, as a REWIND leaves the unit.
inline void rewind_unit(LUB *u) {
    lseek(u->lub_fd, 0, SEEK_SET);
    u->lub_read_ahead = 0;
    u->lub_a_next_rec = nullptr;
    u->lub_readahead = 0;
    u->lub_buf_file_pos = u->lub_file_pos = 0;
    u->lub_a_cur = u->lub_a_data_end = u->lub_a_buf;
}

// One READ statement of one REAL(8) per iteration on unit 10 of the file:
// read(blk, items, args) makes the statement's call, -1 (END=) at the
// file's end, where the unit goes back to its start outside the timing.
// The "heap" counter is the heap calls per statement.
template <class Read>
void statements(benchmark::State &state, const std::string &path, Read read) {
    // Connected once; every run of the benchmark starts at the file's start.
    static LUB *const u = connect_input_unit(10, path);
    rewind_unit(u);
    double x = 0;
    const int8_t list[4] = {48, 3, 1, 0};   // REAL(8) by address, then the end
    const uint64_t args[1] = {reinterpret_cast<uintptr_t>(&x)};
    bench::heap_calls = 0;
    bench::counting = true;
    for (auto _ : state) {
        io_block blk{};
        if (read(&blk, list, args) == -1) {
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

// The baseline: fgets + strtod of each line, a stream of its own per run.
inline void fgets_strtod(benchmark::State &state, const std::string &path) {
    FILE *f = fopen(path.c_str(), "r");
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

}  // namespace bench::read_lines

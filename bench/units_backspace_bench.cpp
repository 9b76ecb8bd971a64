// BACKSPACE in a READ loop: READ (10,'(A)') line, BACKSPACE 10 and the
// same READ again for each line, beside one READ per line and beside the C
// library's fgets and strtod of a line, over a file of 25-byte lines (the
// page cache holds it).  The step back over a line still in the read buffer makes no
// system call, so the ratio to one READ stays near two.
//
// The unit is connected by hand the way the default OPEN connects a
// formatted sequential unit to an existing file (examples/hand_connection.h):
// stream LF records and an 8192-byte buffer.  At the end of the file both
// sides start again at its beginning, outside the timing.

#include "bench/bench_common.h"
#include "bench/read_lines.h"

#include <string>

#include "kestle/format.h"
#include "kestle/types/io_block.h"
#include "kestle/units.h"

namespace {

using namespace bench::read_lines;

const std::string &data_file() {
    static const std::string path = make_file("%24.16E\n");
    return path;
}

// (A) as a compiler lays it out: {opcode, flags, e, d}, r, w.
constexpr uint32_t a_format[9] = {op_format_start, 0, 0, op_a, 1, 0, op_format_end, 0, 0};

int32_t read_line(char *line, int64_t length) {
    const int8_t list[4] = {56, 4, 1, 0};   // CHARACTER {length, address}, then the end
    const uint64_t args[2] = {static_cast<uint64_t>(length), reinterpret_cast<uintptr_t>(line)};
    io_block blk{};
    return for_read_seq_fmt(&blk, 10, kestle::cf::end_handled, list, args, a_format);
}

template <bool step_back>
void lines(benchmark::State &state) {
    static LUB *const u = connect_input_unit(10, data_file());
    rewind_unit(u);
    char line[32];
    for (auto _ : state) {
        int32_t r = read_line(line, sizeof line);
        if (step_back && r == 0) {
            io_block blk{};
            for_backspace(&blk, 10, 0);
            r = read_line(line, sizeof line);
        }
        if (r == -1) {
            state.PauseTiming();
            rewind_unit(u);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(line);
    }
}

void BM_read_line(benchmark::State &state) { lines<false>(state); }
void BM_read_backspace_read_line(benchmark::State &state) { lines<true>(state); }

void BM_fgets_strtod_line(benchmark::State &state) { fgets_strtod(state, data_file()); }

BENCHMARK(BM_read_line);
BENCHMARK(BM_read_backspace_read_line);
BENCHMARK(BM_fgets_strtod_line);

}  // namespace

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
#include "bench/read_lines.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "kestle/core.h"
#include "kestle/listnml.h"
#include "kestle/types/io_block.h"
#include "kestle/types/isb.h"
#include "kestle/types/lub.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace {

using namespace bench::read_lines;

// The file of lines, made once per run.
const std::string &data_file() {
    static const std::string path = make_file("%24.15E\n");
    return path;
}

void BM_read_list(benchmark::State &state) {
    statements(state, data_file(), [](io_block *blk, const int8_t *list, const uint64_t *args) {
        return for_read_seq_lis(blk, 10, kestle::cf::end_handled | kestle::cf::standard_semantics, list, args);
    });
}

void BM_fgets_strtod(benchmark::State &state) { fgets_strtod(state, data_file()); }

BENCHMARK(BM_read_list);
BENCHMARK(BM_fgets_strtod);

}  // namespace

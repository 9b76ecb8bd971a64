// INQUIRE by unit of a connected unit, asking only what the unit block
// answers (OPENED=, NUMBER=, ACCESS=, FORM=, ACTION=, RECL=), against one
// fstat(2) of the unit's descriptor: the statement must cost at most half
// of that system call, since it makes none.

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "kestle/types/control_flags.h"
#include "kestle/types/io_block.h"
#include "kestle/types/keywords.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "tests/kit/keys.h"

namespace {

namespace kw = kestle::iq_kw;
constexpr int32_t unit = 10;

// The unit, opened on a file of a fresh directory once per process.
int open_once() {
    static int fd = -1;
    if (fd >= 0) return fd;
    char dir[] = "/tmp/kestle-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) return -1;
    const std::string name = std::string(dir) + "/inquire.dat";
    kit::Keys k;
    k.chars(kw_file, name).end();
    io_block blk{};
    if (for_open(&blk, unit, kestle::cf::err_handled, k.desc(), k.args()) != 0) return -1;
    LUB *u = nullptr;
    for__acquire_lun(unit, &u, nullptr, sk_inquire);
    fd = u->lub_fd;
    for__release_lun(unit);
    unlink(name.c_str());
    rmdir(dir);
    return fd;
}

void BM_inquire_by_unit(benchmark::State &state) {
    if (open_once() < 0) return state.SkipWithError("OPEN failed");
    int32_t opened = 0, number = 0;
    int64_t recl = 0;
    char access[12], form[12], action[12];
    kit::Keys k;
    k.ref(kw::opened, tc_log4, &opened).ref(kw::number, tc_int4, &number).chars_at(kw_access, access, 12)
        .chars_at(kw_form, form, 12).chars_at(kw_action, action, 12).ref(kw_recl, tc_int8, &recl).end();
    io_block blk{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(for_inquire(&blk, unit, kestle::cf::err_handled, k.desc(), k.args()));
        benchmark::ClobberMemory();
    }
    if (opened == 0 || number != unit) state.SkipWithError("wrong answers");
}

void BM_fstat_of_the_unit(benchmark::State &state) {
    const int fd = open_once();
    if (fd < 0) return state.SkipWithError("OPEN failed");
    struct stat st {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(fstat(fd, &st));
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_inquire_by_unit);
BENCHMARK(BM_fstat_of_the_unit);

}  // namespace

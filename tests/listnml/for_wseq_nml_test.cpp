// Namelist WRITE on external units, driven as compiled code drives it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "kestle/records.h"
#include "kestle/types/items.h"
#include "tests/kit/temp_dir.h"
#include "tests/listnml/nml_unit.h"

namespace {

namespace cf = kestle::cf;
using nml_test::standard;

constexpr int32_t unit = 10;

struct Outcome {
    int32_t status;
    std::string file;
};

Outcome run(const kit::TempDir &dir, const std::string &name, uint64_t flags, const kit::Group &g,
            const lis_test::Open &open = {.options = standard}) {
    const std::string path = dir.file(name);
    LUB *u = lis_test::open_unit(unit, path, open);
    kit::IoBlock blk;
    const int32_t status = nml_test::write(blk, unit, flags, g);
    for__write_output(u, nullptr, 0);
    return {status, kit::read_file(path)};
}

TEST(NamelistWrite, TheGroupOfTheExample) {
    kit::TempDir dir;
    const int32_t n[3] = {1, 1, 2};
    const float x = 0.5f;
    kit::Group g("G");
    g.array("N", tc_int4, n, {{1, 3, 4}}).ref("X", tc_real4, &x).end();
    const Outcome o = run(dir, "g", standard, g);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.file, " &G\n N       = 2*1,           2,\n X       =  0.5000000    \n /\n");
}

}  // namespace

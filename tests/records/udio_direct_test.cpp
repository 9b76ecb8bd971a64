// User-defined derived-type I/O of unformatted direct-access statements: the
// child's bytes in record r, and the child's status delivered by the parent
// like any other error.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "kestle/records.h"
#include "kestle/types/control_flags.h"
#include "tests/kit/child.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/udio.h"
#include "tests/records/direct_units.h"
#include "tests/records/udio_unhandled.h"

namespace {

namespace cf = kestle::cf;
using direct_test::iostat;
using direct_test::iostat_end;
using kit::udio::Child;

// Runs direct-access statements whose list holds a derived-type item, so that the library calls a
// child procedure in the middle of the parent's record. A test installs the child with on_call,
// runs the parent through write_rec or read_rec, and then checks the recorded calls, the status
// and the record. The child reports through *c.iostat or c.fail, and the parent returns that
// status. Parent and child use the same unit, which must be free again once the parent returns.
constexpr int32_t unit = 10;

struct T {
    int32_t a, b;
};

std::string word(int32_t v) {
    std::string s(4, '\0');
    memcpy(s.data(), &v, 4);
    return s;
}

// The child's statement on its unit: both components, no REC=.
int32_t components(const Child &c, bool writing) {
    T *v = static_cast<T *>(c.call.value);
    kit::Items it;
    it.ref(tc_int4, &v->a).ref(tc_int4, &v->b).end();
    // The child needs a block of its own, since the parent's statement is still open while this
    // one runs.
    kit::IoBlock blk;
    return writing ? for_write_seq(blk, c.unit(), iostat, it.items(), it.args())
                   : for_read_seq(blk, c.unit(), iostat_end, it.items(), it.args());
}

// The members are initialised in order: the directory exists before the path is formed, and the
// path before the constructor opens the unit. The constructor uses EXPECT_EQ because a fatal
// ASSERT cannot be used in one.
struct DirectFile {
    kit::TempDir dir;
    std::string path = dir.file("d.dat");
    DirectFile() { EXPECT_EQ(direct_test::open_unit(unit, {.file = path, .recl = 4}), 0); }
};

TEST(UdioDirect, TheChildsBytesArePartOfRecordR) {
    DirectFile f;
    kit::udio::on_call([](const Child &c) { *c.iostat = components(c, true); });
    T t{7, -8};
    int32_t i = 1, j = 4;
    // The items fill one record exactly: 4 bytes of i, 8 from the child and 4 of j make 16, which
    // is RECL 4 counted in four-byte units.
    kit::Items w;
    w.ref(tc_int4, &i).udio(kit::udio::unformatted(), &t).ref(tc_int4, &j).end();
    ASSERT_EQ(direct_test::write_rec(unit, 2, w), 0);
    ASSERT_EQ(kit::udio::calls().size(), 1u);
    EXPECT_EQ(kit::udio::calls()[0].unit, unit);
    // Closing the unit comes before the file is looked at, so that the record is no longer waiting
    // in a buffer. Record 2 then starts at offset 16 and ends the file at 32 bytes.
    ASSERT_EQ(direct_test::close_unit(unit), 0);
    const std::string file = kit::read_file(f.path);
    ASSERT_EQ(file.size(), 32u);
    EXPECT_EQ(file.substr(16), word(1) + word(7) + word(-8) + word(4));

    ASSERT_EQ(direct_test::open_unit(unit, {.file = f.path, .recl = 4}), 0);
    kit::udio::on_call([](const Child &c) { *c.iostat = components(c, false); });
    T back{};
    int32_t bi = 0, bj = 0;
    kit::Items r;
    r.ref(tc_int4, &bi).udio(kit::udio::unformatted(), &back).ref(tc_int4, &bj).end();
    ASSERT_EQ(direct_test::read_rec(unit, 2, r), 0);
    EXPECT_EQ(bi, 1);
    EXPECT_EQ(back.a, 7);
    EXPECT_EQ(back.b, -8);
    EXPECT_EQ(bj, 4);
}

TEST(UdioDirect, TheChildsStatusEndsTheParentAndFreesTheUnit) {
    DirectFile f;
    int32_t i = 3;
    kit::Items first;
    first.ref(tc_int4, &i).end();
    ASSERT_EQ(direct_test::write_rec(unit, 1, first), 0);
    struct Case {
        int32_t child_iostat;
        uint64_t flags;
        int32_t status;
    } const cases[] = {
        {5, iostat_end, 5},
        {-1, iostat_end, -1},
        // The child-result checks belong to sequential parents.
        {-3, iostat_end | cf::stmt_option_45, -3},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.child_iostat);
        kit::udio::on_call([&](const Child &c) { c.fail(k.child_iostat, "direct"); });
        T t{};
        kit::Items r;
        r.udio(kit::udio::unformatted(), &t).end();
        // The parent returns the child's number unchanged, whether it is an error, the end of the
        // file or another negative value.
        EXPECT_EQ(direct_test::read_rec(unit, 1, r, kit::flags({k.flags})), k.status);
        // The next statement on the unit runs: no 40.
        int32_t back = 0;
        kit::Items next;
        next.ref(tc_int4, &back).end();
        EXPECT_EQ(direct_test::read_rec(unit, 1, next), 0);
        EXPECT_EQ(back, 3);
    }
    // With flags of 0 the parent asks for no status, so the child's failure has nowhere to be
    // returned and is handled as an unhandled error.
    udio_test::expect_unhandled_child_error([&] {
        T t{};
        kit::Items items;
        items.udio(kit::udio::unformatted(), &t).end();
        direct_test::read_rec(unit, 1, items, 0);
    });
}

TEST(UdioDirect, AChildStatementWithRecGets271) {
    DirectFile f;
    int32_t child_status = 0;
    kit::udio::on_call([&](const Child &c) {
        T *v = static_cast<T *>(c.call.value);
        kit::Items it;
        it.ref(tc_int4, &v->a).end();
        // The refusal goes into child_status and not into *c.iostat, so the parent is not told of
        // it and finishes with 0. Its own item is still stored, as the 9 read back from record 1
        // shows.
        child_status = direct_test::write_rec(c.unit(), 1, it);
    });
    T t{1, 2};
    int32_t i = 9;
    kit::Items w;
    w.ref(tc_int4, &i).udio(kit::udio::unformatted(), &t).end();
    EXPECT_EQ(direct_test::write_rec(unit, 1, w), 0);
    EXPECT_EQ(child_status, 271);
    int32_t back = 0;
    kit::Items r;
    r.ref(tc_int4, &back).end();
    EXPECT_EQ(direct_test::read_rec(unit, 1, r), 0);
    EXPECT_EQ(back, 9);
}

}  // namespace

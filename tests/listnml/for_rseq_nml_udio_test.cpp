// Namelist READ of a derived-type component with user-defined I/O: the
// child procedure is called with the iotype "NAMELIST" and reads the value
// itself from the record, beginning where the value begins, also when the
// value stands on the next record; the READ goes on after it, and a
// child's error ends the READ with the values before it kept.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kestle/listnml.h"
#include "kestle/types/items.h"
#include "tests/kit/items.h"
#include "tests/kit/udio.h"
#include "tests/listnml/nml_read.h"

namespace {

using kit::udio::Child;
using nml_read::Input;
using nml_read::iostat;
using nml_read::read;
using nml_read::standard;

struct U {
    int32_t a;
};
struct T {
    int32_t i;
    U u;
    int32_t k;
};

// The child's list-directed READ of its one component.
void read_child(const Child &c) {
    kit::Items it;
    it.ref(tc_int4, &static_cast<U *>(c.call.value)->a).end();
    kit::IoBlock blk;
    *c.iostat = for_read_seq_lis(blk, c.unit(), iostat, it.items(), it.args());
}

void group(kit::Group &g, T &t) {
    g.derived("T", &t, sizeof t)
        .ref("I", tc_int4, &t.i)
        .udio("U", kit::udio::formatted(), &t.u)
        .ref("K", tc_int4, &t.k)
        .end_type()
        .end();
}

TEST(NamelistReadUdio, TheChildReadsTheComponentsValue) {
    struct Case {
        const char *text;
        int32_t i, a, k;
    } const cases[] = {
        {"&G T%U = 5 /\n", 7, 5, 9},
        {"&G T%U =\n 6 /\n", 7, 6, 9},          // the value on the next record
        {"&G T%U =\n\n  6 /\n", 7, 6, 9},
        {"&G T%U = 5, T%K = 3 /\n", 7, 5, 3},
        {"&G T%U = 5 T%I = 2 /\n", 2, 5, 9},
        {"&G T = 1, 5, 3 /\n", 1, 5, 3},         // in component order
        {"&G T = 1\n 5\n 3 /\n", 1, 5, 3},
    };
    for (const Case &c : cases) {
        Input in(c.text);
        kit::udio::on_call(read_child);
        T t{7, {8}, 9};
        kit::Group g("G");
        group(g, t);
        EXPECT_EQ(read(standard, g), 0) << c.text;
        ASSERT_EQ(kit::udio::calls().size(), 1u) << c.text;
        EXPECT_EQ(kit::udio::calls()[0].iotype, "NAMELIST");
        EXPECT_EQ(kit::udio::calls()[0].value, &t.u);
        EXPECT_EQ(t.i, c.i) << c.text;
        EXPECT_EQ(t.u.a, c.a) << c.text;
        EXPECT_EQ(t.k, c.k) << c.text;
    }
}

TEST(NamelistReadUdio, TheChildOfAnArraysElementGetsThatElement) {
    Input in("&G TA(2)%U = 4 /\n");
    kit::udio::on_call(read_child);
    T ta[3] = {{1, {1}, 1}, {2, {2}, 2}, {3, {3}, 3}};
    kit::Group g("G");
    g.derived_array("TA", ta, sizeof(T), {{1, 3, sizeof(T)}})
        .ref("I", tc_int4, &ta[0].i)
        .udio("U", kit::udio::formatted(), &ta[0].u)
        .ref("K", tc_int4, &ta[0].k)
        .end_type()
        .end();
    ASSERT_EQ(read(standard, g), 0);
    ASSERT_EQ(kit::udio::calls().size(), 1u);
    EXPECT_EQ(kit::udio::calls()[0].value, &ta[1].u);
    EXPECT_EQ(ta[1].u.a, 4);
    EXPECT_EQ(ta[0].u.a, 1);
    EXPECT_EQ(ta[2].u.a, 3);
}

TEST(NamelistReadUdio, AChildsErrorEndsTheReadAndEarlierValuesStay) {
    Input in("&G T = 1, 5, 3 /\n");
    kit::udio::on_call([](const Child &c) { c.fail(5, "no value here"); });
    T t{7, {8}, 9};
    kit::Group g("G");
    group(g, t);
    EXPECT_NE(read(standard | iostat, g), 0);
    EXPECT_EQ(t.i, 1);
    EXPECT_EQ(t.u.a, 8);
    EXPECT_EQ(t.k, 9);
    // The unit is free for the next statement: the rest of the group's record is gone with it.
    EXPECT_EQ(read(standard | iostat, g), -1);
}

}  // namespace

namespace {

// An internal file: the child reads through unit -6; a child's error ends
// the READ, whose unit is gone with it.
TEST(NamelistReadUdio, AnInternalFilesChild) {
    for (const bool failing : {false, true}) {
        char file[2][16];
        memcpy(file, "&G T = 1, 5,    3 /             ", 32);
        kit::udio::on_call([&](const Child &c) {
            if (failing) c.fail(5, "no value here");
            else read_child(c);
        });
        T t{7, {8}, 9};
        kit::Group g = kit::Group::internal(&file[0][0], 16, 2, "G");
        group(g, t);
        kit::IoBlock blk;
        const int32_t status = for_read_int_nml(blk, standard | iostat, g.items(), g.args());
        ASSERT_EQ(kit::udio::calls().size(), 1u);
        EXPECT_EQ(kit::udio::calls()[0].unit, -6);
        EXPECT_EQ(t.i, 1);
        if (failing) {
            EXPECT_NE(status, 0);
            EXPECT_EQ(t.u.a, 8);
            EXPECT_EQ(t.k, 9);
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(t.u.a, 5);
            EXPECT_EQ(t.k, 3);
        }
    }
}

// The namelist READ has gone on to the internal file's last record (the
// next one, or the one of the group after a group of another name) when
// the child finds no value there: the child meets the end of the file and
// reads nothing from the storage after it.
TEST(NamelistReadUdio, AChildOnAnInternalFilesLastRecordStopsAtItsEnd) {
    for (const char *records : {"&G T%I = 1      T%U =           ", "&H X = 1 /      &G T%U =        "}) {
        char storage[3][16];
        memcpy(storage, records, 32);
        memcpy(storage[2], "  7 /           ", 16);
        kit::udio::on_call(read_child);
        T t{7, {8}, 9};
        kit::Group g = kit::Group::internal(&storage[0][0], 16, 2, "G");
        group(g, t);
        kit::IoBlock blk;
        EXPECT_NE(for_read_int_nml(blk, standard | iostat, g.items(), g.args()), 0) << records;
        ASSERT_EQ(kit::udio::calls().size(), 1u) << records;
        EXPECT_EQ(t.u.a, 8) << records;
    }
}

}  // namespace

// User-defined derived-type I/O of unformatted statements: the child
// procedure's statements inside the parent's record, its arguments, its
// results, nesting, and the direct-access form of the dispatch.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kestle/records.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/lub.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "tests/kit/child.h"
#include "tests/kit/dope.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/transfer_keys.h"
#include "tests/kit/udio.h"
#include "tests/kit/units.h"
#include "tests/records/udio_unhandled.h"

namespace {

namespace cf = kestle::cf;
using kit::udio::Child;

// The default flags of write and read below, with which a failure comes back as a status. Passing
// 0 instead leaves an error unhandled.
constexpr uint64_t iostat = cf::err_handled | cf::end_handled;

// On such a unit a record's data stands between two 4-byte counts of its bytes, as the expected
// file contents below spell out: 16, sixteen bytes of data, 16. Tests of other access methods
// change or replace these settings.
kit::Connection unformatted(const std::string &path) {
    return {.name = path, .formatted = false, .recl = 132, .rectype = 4, .recl_default = true};
}

// The four bytes of v in the machine's own order, which is how the expected files are put together
// from counts and values.
std::string word(int32_t v) {
    std::string s(4, '\0');
    memcpy(s.data(), &v, 4);
    return s;
}

struct T {
    int32_t a, b;
};

// Every call has its own control block, so a child can call this while its parent's statement is
// still running with another block.
int32_t write(int32_t unit, kit::Items &items, uint64_t flags = iostat) {
    kit::IoBlock blk;
    return for_write_seq(blk, unit, flags, items.items(), items.args());
}
int32_t read(int32_t unit, kit::Items &items, uint64_t flags = iostat) {
    kit::IoBlock blk;
    return for_read_seq(blk, unit, flags, items.items(), items.args());
}
// Adds has_key_list itself, so callers pass only the flags their case is about.
int32_t write_keys(int32_t unit, kit::Items &items, uint64_t flags, kit::TransferKeys &keys) {
    kit::IoBlock blk;
    return for_write_seq(blk, unit, kit::flags({flags, cf::has_key_list}), items.items(), items.args(), keys.desc(),
                         keys.args());
}
int32_t read_keys(int32_t unit, kit::Items &items, uint64_t flags, kit::TransferKeys &keys) {
    kit::IoBlock blk;
    return for_read_seq(blk, unit, kit::flags({flags, cf::has_key_list}), items.items(), items.args(), keys.desc(),
                        keys.args());
}

// The child's statement: its two components, in the direction asked.
int32_t components(const Child &c, bool writing) {
    T *v = static_cast<T *>(c.call.value);
    kit::Items it;
    it.ref(tc_int4, &v->a).ref(tc_int4, &v->b).end();
    // The child must use the unit it was given. The status returned here is what the handlers
    // store in *c.iostat for the parent.
    return writing ? write(c.unit(), it) : read(c.unit(), it);
}

TEST(UdioUnformatted, TheChildsStatementsGoIntoTheParentsRecord) {
    kit::TempDir dir;
    const std::string path = dir.file("t.dat");
    LUB *u = kit::connect_unit(10, unformatted(path));
    ASSERT_NE(u, nullptr);
    int depth = -1;
    kit::udio::on_call([&](const Child &c) {
        // Sampled while the child runs, since the depth is back at 0 once the parent's statement
        // has ended.
        depth = u->lub_child_depth;
        *c.iostat = components(c, true);
    });
    T t{7, -8};
    int32_t i = 1, j = 4;
    kit::Items w;
    w.ref(tc_int4, &i).udio(kit::udio::unformatted(), &t).ref(tc_int4, &j).end();
    ASSERT_EQ(write(10, w), 0);
    ASSERT_EQ(kit::udio::calls().size(), 1u);
    const kit::udio::Call &c = kit::udio::calls()[0];
    EXPECT_EQ(c.unit, 10);
    EXPECT_EQ(c.value, &t);
    EXPECT_EQ(depth, 1);
    // Without IOMSG= the child gets the library's buffer, empty.
    EXPECT_EQ(c.iomsg_len, 200);
    EXPECT_EQ(c.iomsg_first, '\0');
    // Both values show that the dispatch undid what it set up for the child: no child level is
    // open and no saved state is left behind.
    EXPECT_EQ(u->lub_child_depth, 0);
    EXPECT_EQ(u->lub_a_udio_saved, nullptr);
    // The parent's statement ended and released the unit: the next one runs.
    int32_t k = 9;
    kit::Items next;
    next.ref(tc_int4, &k).end();
    ASSERT_EQ(write(10, next), 0);
    // The data are 4 bytes of i, 8 of t and 4 of j, so one pair of counts of 16 frames all of
    // them. Had the child's WRITE ended a record of its own, further counts would stand between
    // the values. The value 9 has its own record with counts of 4.
    EXPECT_EQ(kit::read_file(path), word(16) + word(1) + word(7) + word(-8) + word(4) + word(16) + word(4) +
                                        word(9) + word(4));

    // READ (11) i, t, j with the reading child gets them back.
    ASSERT_NE(kit::connect_unit(11, unformatted(path)), nullptr);
    // Unit 11 is a second connection to the same file and starts at its first record, so unit 10
    // need not be rewound. The new handler reads where the first one wrote.
    kit::udio::on_call([&](const Child &c) { *c.iostat = components(c, false); });
    T back{0, 0};
    int32_t bi = 0, bj = 0, bk = 0;
    kit::Items r;
    r.ref(tc_int4, &bi).udio(kit::udio::unformatted(), &back).ref(tc_int4, &bj).end();
    ASSERT_EQ(read(11, r), 0);
    EXPECT_EQ(kit::udio::calls().at(0).unit, 11);
    EXPECT_EQ(bi, 1);
    EXPECT_EQ(back.a, 7);
    EXPECT_EQ(back.b, -8);
    EXPECT_EQ(bj, 4);
    // The parent passed over the rest of its record: the next READ gets the next one.
    kit::Items r2;
    r2.ref(tc_int4, &bk).end();
    ASSERT_EQ(read(11, r2), 0);
    EXPECT_EQ(bk, 9);
}

// One handler plays both children and tells them apart by the object's address. The outer child's
// WRITE contains a derived-type item, so the dispatch is entered again before the first call has
// returned.
TEST(UdioUnformatted, ChildrenNestAndTheSavedStateStackEmpties) {
    kit::TempDir dir;
    const std::string path = dir.file("n.dat");
    LUB *u = kit::connect_unit(10, unformatted(path));
    ASSERT_NE(u, nullptr);
    T inner{5, 6};
    int32_t outer = 3;
    int deepest = 0, stacked = 0;
    kit::udio::on_call([&](const Child &c) {
        deepest = u->lub_child_depth > deepest ? u->lub_child_depth : deepest;
        if (c.call.value == &inner) {
            // Looked at in the innermost child, where the outer level's state must still be on the
            // stack; after the statement the pointer must be null again.
            stacked = u->lub_a_udio_saved != nullptr ? 1 : 0;
            *c.iostat = components(c, true);
            return;
        }
        // The outer child's own statement meets a derived-type item.
        kit::Items it;
        it.ref(tc_int4, c.call.value).udio(kit::udio::unformatted(), &inner).end();
        *c.iostat = write(c.unit(), it);
    });
    kit::Items w;
    // The outer object is a plain int32_t and not a T, so the handler must never pass it to
    // components().
    w.udio(kit::udio::unformatted(), &outer).end();
    ASSERT_EQ(write(10, w), 0);
    EXPECT_EQ(kit::udio::calls().size(), 2u);
    // Each child level in progress counts one: 1 in the outer child, 2 in the inner.
    EXPECT_EQ(deepest, 2);
    EXPECT_EQ(stacked, 1);
    EXPECT_EQ(u->lub_a_udio_saved, nullptr);
    EXPECT_EQ(u->lub_child_depth, 0);
    // One record again, with 4 bytes from the outer child and 8 from the inner, hence counts of
    // 12.
    EXPECT_EQ(kit::read_file(path), word(12) + word(3) + word(5) + word(6) + word(12));
}

TEST(UdioUnformatted, TheChildWritesIntoTheParentsIomsgVariable) {
    kit::TempDir dir;
    ASSERT_NE(kit::connect_unit(10, unformatted(dir.file("m.dat"))), nullptr);
    kit::udio::on_call([](const Child &c) { c.fail(5, "bad"); });
    // The length of 300 differs from the 200 of the library's own buffer, so the test can tell
    // which one the child got. The z filling shows whether the rest of the variable is blanked.
    std::string msg(300, 'z');
    kit::TransferKeys keys;
    keys.iomsg(msg.data(), 300);
    T t{};
    kit::Items w;
    w.udio(kit::udio::unformatted(), &t).end();
    EXPECT_EQ(write_keys(10, w, iostat, keys), 5);
    ASSERT_EQ(kit::udio::calls().size(), 1u);
    // The child is given the address of the parent's variable itself, not of a copy.
    EXPECT_EQ(static_cast<void *>(kit::udio::calls()[0].iomsg), msg.data());
    EXPECT_EQ(kit::udio::calls()[0].iomsg_len, 300);
    // Three characters of message and 297 blanks make up the 300.
    EXPECT_EQ(msg, "bad" + std::string(297, ' '));
}

TEST(UdioUnformatted, ChildResultsBecomeTheParentsStatus) {
    // With this bit the child's IOSTAT and IOMSG are checked against each other. In the rows
    // below, -3 becomes 272, a 5 without a message becomes 273, and a message with status 0
    // becomes 255. Without the bit the child's status passes through as it is, even -3, or 0 with
    // a message.
    constexpr uint64_t check = cf::stmt_option_45;
    struct Case {
        const char *name;
        int32_t child_iostat;
        const char *child_iomsg;   // null: the child leaves IOMSG alone
        uint64_t flags;
        bool with_iomsg;           // the parent has a 40-character IOMSG=
        int32_t status;
        // Null means that the row does not compare the text; rows without IOMSG= do not compare it
        // either.
        const char *iomsg;         // the parent's IOMSG= afterwards, less trailing blanks
    } const cases[] = {
        {"end of file with END=", -1, nullptr, cf::end_handled, false, -1, ""},
        {"end of file with IOSTAT=", -1, nullptr, iostat, false, -1, ""},
        {"an error with its message", 5, "bad", iostat, true, 5, "bad"},
        {"an error without IOMSG=", 5, "bad", iostat, false, 5, ""},
        {"an unchecked negative status", -3, "neg", iostat, false, -3, ""},
        {"an unchecked message with status 0", 0, "note", iostat, true, 0, "note"},
        {"checked: negative below -2", -3, "neg", iostat | check, true, 272, nullptr},
        {"checked: status without message", 5, nullptr, iostat | check, true, 273, nullptr},
        {"checked: message with status 0", 0, "note", iostat | check, true, 255, nullptr},
        {"checked: a proper error", 7, "seven", iostat | check, true, 7, "seven"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        kit::TempDir dir;
        const std::string path = dir.file("r.dat");
        // Two zero counts make one empty record. The parent's READ thus finds a record to work on,
        // and the child reads nothing, so the status depends on what the child reports and not on
        // the file.
        kit::write_file(path, word(0) + word(0));
        ASSERT_NE(kit::connect_unit(10, unformatted(path)), nullptr);
        kit::udio::on_call([&](const Child &c) {
            *c.iostat = k.child_iostat;
            if (k.child_iomsg != nullptr) c.set_iomsg(k.child_iomsg);
        });
        std::string msg(40, ' ');
        T t{};
        kit::Items r;
        r.udio(kit::udio::unformatted(), &t).end();
        int32_t status = 0;
        if (k.with_iomsg) {
            kit::TransferKeys keys;
            keys.iomsg(msg.data(), 40);
            status = read_keys(10, r, kit::flags({k.flags}), keys);
        } else {
            status = read(10, r, kit::flags({k.flags}));
        }
        EXPECT_EQ(status, k.status);
        if (k.with_iomsg && k.iomsg != nullptr) {
            // For "bad" and 37 blanks the last nonblank is at index 2, so three characters are
            // kept. An all-blank variable gives npos, which must become length 0.
            const size_t end = msg.find_last_not_of(' ');
            EXPECT_EQ(msg.substr(0, end == std::string::npos ? 0 : end + 1), k.iomsg);
        }
        // The statement ended whatever the child said: the unit is free.
        LUB *u = nullptr;
        EXPECT_EQ(for__acquire_lun(10, &u, nullptr, sk_read), 0);
        // Gives back the hold that the check above took, so that the next round finds the unit
        // free.
        for__release_lun(10);
    }
}

TEST(UdioUnformatted, AnUnhandledChildErrorIsMessage127) {
    kit::TempDir dir;
    const std::string path = dir.file("e.dat");
    udio_test::expect_unhandled_child_error([&] {
        kit::connect_unit(10, unformatted(path));
        T t{};
        kit::Items w;
        w.udio(kit::udio::unformatted(), &t).end();
        // Flags of 0 leave out both handled bits, so the child's error cannot come back as a
        // status.
        write(10, w, 0);
    });
}

TEST(UdioUnformatted, TheDescriptorOfAClass12ItemIsMarkedAgain) {
    kit::TempDir dir;
    ASSERT_NE(kit::connect_unit(10, unformatted(dir.file("d.dat"))), nullptr);
    T t{1, 2};
    kit::Dope d = kit::Dope::array(&t, sizeof t, {1});
    // The flag is set before the statement, so that its clearing for the child and its return
    // afterwards are both visible changes.
    d.word(kit::dw::flags) |= dope_flag_io_pending;
    // Must be sampled inside the child: by the time the statement returns, the flag is set again.
    bool cleared = false;
    kit::udio::on_call([&](const Child &c) {
        // The child gets the descriptor, whose flag the decoder cleared.
        cleared = (d.word(kit::dw::flags) & static_cast<int64_t>(dope_flag_io_pending)) == 0;
        // For this kind of item the child's object argument is the descriptor, not the address of
        // the data it describes.
        EXPECT_EQ(c.call.value, static_cast<void *>(d.get()));
    });
    kit::Items w;
    w.udio_dope(kit::udio::unformatted(), d.get()).end();
    ASSERT_EQ(write(10, w), 0);
    EXPECT_TRUE(cleared);
    EXPECT_NE(d.word(kit::dw::flags) & static_cast<int64_t>(dope_flag_io_pending), 0);
}

TEST(UdioUnformatted, AChildStatementWithPosGets271) {
    kit::TempDir dir;
    const std::string path = dir.file("s.dat");
    // POS= belongs to stream access, so the unit is a stream one. The 271 then comes from the
    // statement being a child's, not from the connection.
    ASSERT_NE(kit::connect_unit(10, {.name = path, .formatted = false, .recl = 132, .rectype = 5, .stream = true,
                                     .recl_default = true}),
              nullptr);
    int32_t child_status = 0;
    // The child keeps its failure in child_status and leaves *ch.iostat alone, so the parent's
    // statement is still expected to end with 0.
    kit::udio::on_call([&](const Child &ch) {
        T *v = static_cast<T *>(ch.call.value);
        kit::Items it;
        it.ref(tc_int4, &v->a).end();
        kit::TransferKeys keys;
        keys.pos(1);
        child_status = write_keys(ch.unit(), it, iostat, keys);
    });
    T t{3, 4};
    int32_t i = 2;
    kit::Items w;
    w.ref(tc_int4, &i).udio(kit::udio::unformatted(), &t).end();
    EXPECT_EQ(write(10, w), 0);
    EXPECT_EQ(child_status, 271);
    // The child's failed statement left the parent's hold alone: the next statement runs.
    kit::Items next;
    next.ref(tc_int4, &i).end();
    EXPECT_EQ(write(10, next), 0);
}

// A direct-access parent calls the dispatch with checks 0: the child's
// status goes through the error rule too, and the unit is released.
TEST(UdioUnformatted, ADirectAccessParentDeliversTheChildsStatus) {
    kit::TempDir dir;
    kit::Connection conn = unformatted(dir.file("dir.dat"));
    conn.direct = true;
    conn.rectype = 1;
    conn.recl = 16;
    ASSERT_NE(kit::connect_unit(10, conn), nullptr);
    T t{};
    // The dispatch is called directly here, so the test supplies the item that a statement would
    // have decoded from its list.
    dsc_itm_info item{&t, 0, tc_udio, reinterpret_cast<int64_t>(kit::udio::unformatted()), nullptr};
    // The row with -3 has the unit's check bit on and still expects -3, where the sequential
    // statement above turns the same value into 272: with checks passed as 0, the dispatch does
    // not apply the unit's bit.
    struct Case {
        int32_t child_iostat;
        bool checked;      // the unit's copy of control_flags bit 45
        int32_t status;
    } const cases[] = {{5, false, 5}, {-3, true, -3}, {0, false, 0}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.child_iostat);
        kit::udio::on_call([&](const Child &c) { c.fail(k.child_iostat, "direct"); });
        kit::IoBlock blk;
        LUB *u = nullptr;
        // Takes the place of the parent statement's start, since the dispatch works on a unit that
        // is already held.
        ASSERT_EQ(for__acquire_lun(10, &u, blk, sk_read), 0);
        u->lub_err_handled = 1;
        u->lub_child_check = k.checked ? 1 : 0;
        const int32_t status = for__udio_uf(u, &item, 0);
        EXPECT_EQ(status, k.status);
        // After a nonzero status the dispatch has already let the unit go; after 0 the caller
        // still holds it and must release it.
        if (status == 0) for__release_lun(10);
        EXPECT_EQ(u->lub_stmt_active, 0) << "the unit was released";
    }
    udio_test::expect_unhandled_child_error([&] {
        LUB *u = nullptr;
        for__acquire_lun(10, &u, nullptr, sk_read);
        // The loop above set this flag to 1. With 0 the child's error must end in the unhandled
        // message instead of a returned status.
        u->lub_err_handled = 0;
        for__udio_uf(u, &item, 0);
    });
}

}  // namespace

namespace {

// A record too long for the buffer goes to the file in pieces before the
// child runs: the child's bytes and the rest still make the one record that
// the same values give without a child.
TEST(UdioUnformatted, AChildAfterALongItemContinuesTheSameRecord) {
    kit::TempDir dir;
    std::vector<int32_t> big(100000);
    // The factor is odd, so the low 32 bits differ for every k: all 100000 values are distinct,
    // and a piece that is lost, repeated or out of place changes the file.
    for (size_t k = 0; k < big.size(); ++k) big[k] = static_cast<int32_t>(k * 2654435761u);
    T t{7, -8};
    int32_t j = 4;
    // The length of a run is given in bytes: 100000 values of 4 make 400000.
    const auto bytes = static_cast<int64_t>(big.size() * 4);
    kit::udio::on_call([](const Child &c) { *c.iostat = components(c, true); });
    ASSERT_NE(kit::connect_unit(10, unformatted(dir.file("child.dat"))), nullptr);
    kit::Items with_child;
    with_child.run(tc_int4, big.data(), bytes).udio(kit::udio::unformatted(), &t).ref(tc_int4, &j).end();
    ASSERT_EQ(write(10, with_child), 0);
    ASSERT_NE(kit::connect_unit(11, unformatted(dir.file("plain.dat"))), nullptr);
    kit::Items plain;
    // The same values in the same order, with the components as plain items. This file is the
    // reference, so the test needs no knowledge of how a long record is laid out.
    plain.run(tc_int4, big.data(), bytes).ref(tc_int4, &t.a).ref(tc_int4, &t.b).ref(tc_int4, &j).end();
    ASSERT_EQ(write(11, plain), 0);
    const std::string a = kit::read_file(dir.file("child.dat")), b = kit::read_file(dir.file("plain.dat"));
    EXPECT_EQ(a.size(), b.size());
    // Compared as a bool, so that a mismatch does not print two strings of some 400000 bytes; the
    // sizes are compared first to give a readable hint.
    EXPECT_TRUE(a == b);
}

}  // namespace

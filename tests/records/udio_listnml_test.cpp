// User-defined derived-type I/O of list-directed and namelist items: the
// child's iotype and empty v_list, its text in the parent's record, and
// the reading child that continues the parent's record.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "kestle/format.h"
#include "kestle/listnml.h"
#include "kestle/records.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/lub.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "tests/kit/format.h"
#include "tests/kit/group.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/transfer_keys.h"
#include "tests/kit/udio.h"
#include "tests/listnml/lis_unit.h"

namespace {

namespace cf = kestle::cf;
using kit::udio::Child;

constexpr int32_t unit = 10;
// With both bits set, a failing statement hands its status back to the caller. The child's
// statements use the same bits, so their status can be stored in *c.iostat and travel on to the
// parent's result.
constexpr uint64_t iostat = cf::err_handled | cf::end_handled;

// The child casts the item's address back to this type, so each object whose child runs child_list
// must be a T.
struct T {
    int32_t a, b;
};

// The child's list-directed statement on its unit: both components.
int32_t child_list(const Child &c, bool writing) {
    T *v = static_cast<T *>(c.call.value);
    kit::Items it;
    it.ref(tc_int4, &v->a).ref(tc_int4, &v->b).end();
    // The child needs a control block of its own, because the parent's block is still in use while
    // the child runs.
    kit::IoBlock blk;
    // The unit comes from the call and not from the constant above: for an internal file the child
    // is given -6, which child_list must use to reach the parent's record.
    return writing ? for_write_seq_lis(blk, c.unit(), iostat, it.items(), it.args())
                   : for_read_seq_lis(blk, c.unit(), iostat, it.items(), it.args());
}

// The child's formatted statement: one character item.
int32_t child_text(const Child &c, const char *text) {
    kit::Items it;
    it.chars(text, static_cast<int64_t>(strlen(text))).end();
    kit::IoBlock blk;
    // A without a width takes the item's full length, so "xy" gives exactly two characters and
    // adds no blanks of its own. The format object must live until the statement returns.
    const kit::CharFormat f("(A)");
    return for_write_seq_fmt(blk, c.unit(), iostat | cf::char_format, it.items(), it.args(), f.get());
}

// Checks the arguments common to list-directed children: the iotype with its exact length (12 for
// LISTDIRECTED), an empty v_list with base 0, and an IOMSG buffer of 200 characters that is empty
// on entry. Only the unit differs between callers.
void expect_list_directed_call(const kit::udio::Call &c, int32_t child_unit) {
    EXPECT_EQ(c.unit, child_unit);
    EXPECT_EQ(c.iotype, "LISTDIRECTED");
    EXPECT_EQ(c.iotype_len, 12);
    EXPECT_TRUE(c.iotype_terminated);
    EXPECT_EQ(c.v_base(), 0u);
    for (int w = 1; w <= 8; ++w) EXPECT_EQ(c.v_word(w), w == 4 ? 1 : 0) << "word " << w;
    EXPECT_EQ(c.iomsg_len, 200);
    EXPECT_EQ(c.iomsg_first, '\0');
}

TEST(UdioList, AWritingChildsTextLandsInTheParentsRecord) {
    kit::TempDir dir;
    const std::string path = dir.file("l.txt");
    ASSERT_NE(lis_test::open_unit(unit, path), nullptr);
    // The handler must be in place before the parent's statement starts. Storing the child's
    // status in *c.iostat makes a failed child statement fail the parent too, where the ASSERT on
    // status 0 sees it.
    kit::udio::on_call([](const Child &c) { *c.iostat = child_text(c, "xy"); });
    T t{};
    kit::Items items;
    items.udio(kit::udio::formatted(), &t).end();
    kit::IoBlock blk;
    ASSERT_EQ(lis_test::write(blk, unit, iostat, items), 0);
    // Stops the test here if the child did not run, since the next lines index the first call.
    ASSERT_EQ(kit::udio::calls().size(), 1u);
    expect_list_directed_call(kit::udio::calls()[0], unit);
    EXPECT_EQ(kit::udio::calls()[0].value, &t);
    // The record's leading blank, then the child's text.
    EXPECT_EQ(kit::read_file(path), " xy\n");
}

// The child's statement inherits the parent's DECIMAL= mode and ends
// without taking it away; the parent's own end does.
TEST(UdioList, TheParentsStatementModeLastsAsLongAsTheParent) {
    kit::TempDir dir;
    const std::string path = dir.file("d.txt");
    ASSERT_NE(lis_test::open_unit(unit, path), nullptr);
    kit::udio::on_call([](const Child &c) { *c.iostat = child_list(c, true); });
    T t{1, 2};
    const float half = 0.5f;
    kit::Items items;
    // The real follows the derived-type item on purpose: it is written after the child has ended,
    // so a comma in it shows that the child's end left the mode in place. The child's integers
    // have no decimal symbol and could not show this.
    items.udio(kit::udio::formatted(), &t).ref(tc_real4, &half).end();
    kit::TransferKeys keys;
    keys.decimal("COMMA");
    kit::IoBlock blk;
    ASSERT_EQ(lis_test::write(blk, unit, iostat, items, keys), 0);
    // The second statement passes no DECIMAL= key, so a comma in its output would be a mode left
    // over from the first.
    kit::Items again;
    again.ref(tc_real4, &half).end();
    kit::IoBlock blk2;
    ASSERT_EQ(lis_test::write(blk2, unit, iostat, again), 0);
    const std::string text = kit::read_file(path);
    const size_t line = text.find('\n');
    ASSERT_NE(line, std::string::npos) << text;
    // The first newline splits the two statements' output: the text before it must hold 0,5 and
    // the text from it on 0.5.
    EXPECT_NE(text.substr(0, line).find("0,5"), std::string::npos) << text;
    EXPECT_NE(text.substr(line).find("0.5"), std::string::npos) << text;
}

TEST(UdioList, AReadingChildContinuesTheParentsRecord) {
    kit::TempDir dir;
    const std::string path = dir.file("r.txt");
    kit::write_file(path, " 12 34 56\n");
    ASSERT_NE(lis_test::open_unit(unit, path), nullptr);
    kit::udio::on_call([](const Child &c) { *c.iostat = child_list(c, false); });
    T t{};
    int32_t k = 0;
    kit::Items items;
    // The child takes 12 and 34 and k must get 56. Had the child's end moved on to a new record,
    // as an ordinary READ does, k would find no data left.
    items.udio(kit::udio::formatted(), &t).ref(tc_int4, &k).end();
    kit::IoBlock blk;
    ASSERT_EQ(for_read_seq_lis(blk, unit, iostat, items.items(), items.args()), 0);
    ASSERT_EQ(kit::udio::calls().size(), 1u);
    expect_list_directed_call(kit::udio::calls()[0], unit);
    EXPECT_EQ(t.a, 12);
    EXPECT_EQ(t.b, 34);
    EXPECT_EQ(k, 56);
}

TEST(UdioList, AnInternalFilesChildSeesUnitMinus6) {
    char file[40];
    // The dots make a byte that the statement fails to write show up in the final comparison.
    memset(file, '.', sizeof file);
    kit::udio::on_call([](const Child &c) { *c.iostat = child_list(c, true); });
    T t{3, 4};
    kit::Items items;
    // The first item is the internal file itself; the output list starts with the derived-type
    // item.
    items.chars(file, sizeof file).udio(kit::udio::formatted(), &t).end();
    kit::IoBlock blk;
    ASSERT_EQ(lis_test::write_internal(blk, iostat, items), 0);
    ASSERT_EQ(kit::udio::calls().size(), 1u);
    expect_list_directed_call(kit::udio::calls()[0], -6);
    // The child's two values in the 12-column fields of INTEGER(4), in the
    // parent's record, which is blank-filled to its length.
    const std::string field3 = std::string(11, ' ') + "3", field4 = std::string(11, ' ') + "4";
    // Two fields of 12 and 16 blanks fill the 40 characters exactly.
    EXPECT_EQ(std::string(file, sizeof file), field3 + field4 + std::string(16, ' '));
}

TEST(UdioList, AReadingChildOfAnInternalFile) {
    char file[] = "12 34 56";
    kit::udio::on_call([](const Child &c) { *c.iostat = child_list(c, false); });
    T t{};
    int32_t k = 0;
    kit::Items items;
    // The length leaves out the terminating null: 9 - 1 = 8 characters, so the record ends right
    // after 56 and the end of the record must also end the last value.
    items.chars(file, sizeof file - 1).udio(kit::udio::formatted(), &t).ref(tc_int4, &k).end();
    kit::IoBlock blk;
    ASSERT_EQ(for_read_int_lis(blk, iostat, items.items(), items.args()), 0);
    ASSERT_EQ(kit::udio::calls().size(), 1u);
    expect_list_directed_call(kit::udio::calls()[0], -6);
    EXPECT_EQ(t.a, 12);
    EXPECT_EQ(t.b, 34);
    EXPECT_EQ(k, 56);
    EXPECT_EQ(blk.blk.io_lub, nullptr);
}

// The namelist READ of derived-type objects is not built yet: the dispatch
// is called as it will call it, on a unit a statement holds.
TEST(UdioNamelist, TheChildGetsNamelistAndAnEmptyVListWithAllBitsSet) {
    kit::TempDir dir;
    ASSERT_NE(lis_test::open_unit(unit, dir.file("n.txt")), nullptr);
    T t{};
    // The item is built by hand as the dispatch expects it: the object's address, the user-defined
    // type code and the child procedure's address as an integer.
    const dsc_itm_info item{&t, 0, tc_udio, reinterpret_cast<int64_t>(kit::udio::formatted()), nullptr};
    // The first two rows try both directions with a child that succeeds; the others check that the
    // child's -1 and 9 come back unchanged.
    struct Case {
        int32_t direction;
        int32_t child_iostat;
        int32_t status;
    } const cases[] = {{0, 0, 0}, {1, 0, 0}, {0, -1, -1}, {0, 9, 9}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.child_iostat);
        // Each round expects exactly one call, which relies on on_call starting a fresh log.
        kit::udio::on_call([&](const Child &c) { c.fail(k.child_iostat, "n"); });
        kit::IoBlock blk;
        LUB *u = nullptr;
        ASSERT_EQ(for__acquire_lun(unit, &u, blk, sk_read_namelist), 0);
        // No statement has passed its flags to the unit here, so the test sets the handled bits
        // itself to get the child's status returned.
        u->lub_err_handled = u->lub_end_handled = 1;
        const int32_t status = for__udio_nml(u, &item, k.direction);
        EXPECT_EQ(status, k.status);
        // On a nonzero status the dispatch has already released the unit, so only a successful
        // round releases it here. Either way the unit must be idle before the next round acquires
        // it.
        if (status == 0) for__release_lun(unit);
        EXPECT_EQ(u->lub_stmt_active, 0);
        ASSERT_EQ(kit::udio::calls().size(), 1u);
        const kit::udio::Call &c = kit::udio::calls()[0];
        EXPECT_EQ(c.unit, unit);
        EXPECT_EQ(c.value, &t);
        EXPECT_EQ(c.iotype, "NAMELIST");
        EXPECT_EQ(c.iotype_len, 8);
        // An empty v_list has all bits set in its base for namelist, but 0 for list-directed
        // items.
        EXPECT_EQ(c.v_base(), ~uint64_t{0});
        EXPECT_EQ(c.v_word(6), 0);
        EXPECT_EQ(c.iomsg_len, 200);
    }
}

// struct S { INTEGER A; a component with user-defined I/O }.
struct S {
    int32_t a;
    T u;
};

// Names upper-cased and names as written (the object's name then has no
// last part of its own).
TEST(UdioNamelist, AWritingChildsTextFollowsTheComponentsName) {
    kit::TempDir dir;
    for (const uint64_t names : {uint64_t{0}, cf::bit(5)}) {
        // Each round has its own unit and file, 10 with w.txt and 11 with exact.txt, so the second
        // open leaves the first connection alone.
        const int32_t u = names == 0 ? unit : unit + 1;
        const std::string path = dir.file(names == 0 ? "w.txt" : "exact.txt");
        ASSERT_NE(lis_test::open_unit(u, path, {.options = lis_test::standard}), nullptr);
        kit::udio::on_call([](const Child &c) { *c.iostat = child_text(c, "xy"); });
        S s{1, {2, 3}};
        kit::Group g("G");
        // The names are upper case already, so both settings must give the same file. The values 2
        // and 3 of s.u never appear in it, because the child writes "xy" in their place.
        g.derived("S", &s, sizeof s).ref("A", tc_int4, &s.a).udio("U", kit::udio::formatted(), &s.u).end_type().end();
        kit::IoBlock blk;
        ASSERT_EQ(for_write_seq_nml(blk, u, iostat | lis_test::standard | names, g.items(), g.args()), 0);
        ASSERT_EQ(kit::udio::calls().size(), 1u);
        EXPECT_EQ(kit::udio::calls()[0].iotype, "NAMELIST");
        EXPECT_EQ(kit::udio::calls()[0].value, &s.u);
        EXPECT_EQ(kit::udio::calls()[0].v_base(), ~uint64_t{0});
        // The object's name (the prefix less its final '%') and "= ", then the child's text.
        EXPECT_EQ(kit::read_file(path), " &G\n S%A       =           1,\n S= xy\n /\n") << names;
    }
}

}  // namespace

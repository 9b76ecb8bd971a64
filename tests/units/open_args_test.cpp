// OPEN's specifier list parsed into the open_arg_block, and the search for
// IOMSG= in a specifier list.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "kestle/types/keywords.h"
#include "kestle/types/open_args.h"
#include "kestle/units.h"
#include "tests/kit/child.h"
#include "tests/kit/keys.h"

namespace {

namespace oa = kestle::oa;

// The slots are 64-bit integers that hold addresses as well as numbers, so expected pointers are
// converted the same way before they are compared.
int64_t word(const void *p) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(p)); }

struct Parsed {
    int32_t result;
    open_arg_block block;
};

// Runs the parser over the built list and returns its status with the block, so that a test can
// check both after an error too.
Parsed parse(kit::Keys &keys) {
    Parsed p;
    // A slot that was not zeroed would keep 0x7777777777777777 and show up as given.
    memset(&p.block, 0x77, sizeof p.block);   // the parse zeroes the block first
    p.result = for__open_args(keys.desc(), keys.args(), &p.block);
    return p;
}

// One long list covers the ways a value is stored: as a code looked up from text, as a number read
// through its address, as the address itself, or as an address with a length.
TEST(OpenArgs, SlotsOfTheSpecifiers) {
    char name[] = "data.bin";
    char iomsg[40];
    int32_t assoc = 0;
    int16_t newunit = 0;
    int32_t recl4[2] = {512, -1};   // a 4-byte variable with a neighbour that must not be read
    void (*routine)() = [] {};
    kit::Keys keys;
    keys.chars(kw_status, "New")
        .value(kw_convert, tc_int4, 0)
        .chars_at(kw_file, name, 8)
        .ref(kw_recl, tc_int4, recl4)
        .ref(kw_assoc_var, tc_int4, &assoc)
        .ref(kw_newunit, tc_int2, &newunit)
        .ref(kw_user_open, tc_int8, reinterpret_cast<const void *>(routine))
        .value(kw_flagged_66, tc_int8, 17)
        .value(kw_kept_55, tc_int8, -3)
        .value(kw_access, tc_int8, 5)   // a value code given as an integer stays as it is
        .chars(kw_action, "write")
        .chars_at(kw_iomsg, iomsg, 40)
        .chars(kw_status, "replace ")   // given twice: the later value holds
        .end();
    const Parsed p = parse(keys);
    ASSERT_EQ(p.result, 0);
    const int64_t *s = p.block.slot;
    // NEW is 2 and REPLACE is 5, so 5 shows that the second STATUS= replaced the first, and that
    // case and the trailing blank do not matter.
    EXPECT_EQ(s[oa::status], 5);
    EXPECT_EQ(s[oa::convert], 9) << "CONVERT=0 is NATIVE";
    EXPECT_EQ(s[oa::file], word(name));
    EXPECT_EQ(s[oa::file_len], 8);
    // An 8-byte read would take in the -1 next to it and give some other number.
    EXPECT_EQ(s[oa::recl], 512);
    EXPECT_EQ(s[oa::recl_in_bytes], 0);
    // Here the variable's address is kept and not its value, together with the type code that
    // tells how wide the variable is. RECL= is different: its value is read during the parse.
    EXPECT_EQ(s[oa::assoc_var], word(&assoc));
    EXPECT_EQ(s[oa::assoc_var_type], tc_int4);
    EXPECT_EQ(s[oa::newunit], word(&newunit));
    EXPECT_EQ(s[oa::newunit_type], tc_int2);
    EXPECT_EQ(s[oa::user_open], word(reinterpret_cast<const void *>(routine)));
    // The separate slot tells a given 0 from an item that was left out.
    EXPECT_EQ(s[oa::flagged_66_given], 1);
    EXPECT_EQ(s[oa::flagged_66], 17);
    EXPECT_EQ(s[oa::kept_55], -3);
    EXPECT_EQ(s[oa::access], 5);
    EXPECT_EQ(s[oa::action], 3);
    EXPECT_EQ(s[oa::iomsg], word(iomsg));
    EXPECT_EQ(s[oa::iomsg_len], 40);
    int given = 0;
    for (const int64_t v : p.block.slot) given += v != 0;
    // The 17 are the slots checked above without recl_in_bytes, which is 0. A new slot filled by
    // one of these specifiers changes the count.
    EXPECT_EQ(given, 17) << "nothing else is set, and the block was zeroed first";
}

TEST(OpenArgs, StatusNewWithConvertZero) {
    kit::Keys keys;
    keys.chars(kw_status, "NEW").value(kw_convert, tc_int4, 0).end();
    const Parsed p = parse(keys);
    ASSERT_EQ(p.result, 0);
    // The slots are given by number here, so renumbering them fails this test even where the tests
    // that use the names still pass.
    EXPECT_EQ(p.block.slot[22], 2);
    EXPECT_EQ(p.block.slot[7], 9);
}

// The negative values check sign extension: the byte of -2 must not come out as 254. The value 1
// << 40 does not fit in 32 bits, so a 4-byte read would lose it.
TEST(OpenArgs, IntegersAreReadAtTheirOwnSize) {
    const int8_t i1 = -2;
    const int16_t i2 = -300;
    const int64_t i8 = int64_t{1} << 40;
    kit::Keys keys;
    keys.ref(kw_blocksize, tc_int1, &i1).ref(kw_buffercount, tc_int2, &i2).ref(kw_maxrec, tc_int8, &i8);
    keys.value(kw_recl_bytes, tc_int4, 100).end();
    const Parsed p = parse(keys);
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.block.slot[oa::blocksize], -2);
    EXPECT_EQ(p.block.slot[oa::buffercount], -300);
    EXPECT_EQ(p.block.slot[oa::maxrec], int64_t{1} << 40);
    EXPECT_EQ(p.block.slot[oa::recl], 100);
    // RECL= in bytes shares the recl slot with the plain form, and only this mark keeps the two
    // apart.
    EXPECT_EQ(p.block.slot[oa::recl_in_bytes], 1);
}

TEST(OpenArgs, TextNotOfTypeCharacterEndsAtItsNul) {
    const char name[] = "fort.77\0junk";
    const char dir[] = "/tmp/x";
    kit::Keys keys;
    // No length comes with these texts, so it is counted up to the NUL: "fort.77" gives 7 and the
    // characters behind the NUL are left out. kw_file2 fills the same slots as kw_file.
    keys.ref(kw_file2, tc_int1, name).ref(kw_default_file, tc_int1, dir).ref(kw_kept_text_69, tc_int8, "").end();
    const Parsed p = parse(keys);
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.block.slot[oa::file], word(name));
    EXPECT_EQ(p.block.slot[oa::file_len], 7);
    EXPECT_EQ(p.block.slot[oa::default_file_len], 6);
    EXPECT_EQ(p.block.slot[oa::kept_text_69_len], 0);
}

// Two kinds of failure differ in what follows. A malformed item or unknown keyword gives 48 and
// the IOMSG= behind it is not stored; a bad keyword value gives 45, yet the IOMSG= behind it is
// still found.
TEST(OpenArgs, ErrorsStopTheParse) {
    char iomsg[40];
    struct Case {
        const char *name;
        std::function<void(kit::Keys &)> first;   // the item before IOMSG=
        int32_t result;
        bool iomsg_set;
    } const cases[] = {
        {"keyword code 3", [](kit::Keys &k) { k.value(3, tc_int4, 1); }, 48, false},
        {"keyword code 88", [](kit::Keys &k) { k.value(88, tc_int4, 1); }, 48, false},
        {"keyword code 1 on a data item", [](kit::Keys &k) { k.value(1, tc_int4, 1); }, 48, false},
        {"POS= is no OPEN specifier", [](kit::Keys &k) { k.value(kw_pos, tc_int8, 1); }, 48, false},
        {"type code 70", [](kit::Keys &k) { k.raw(70, pc_value, kw_recl, {1}); }, 48, false},
        {"passing class 13", [](kit::Keys &k) { k.raw(tc_int4, 13, kw_recl, {1}); }, 48, false},
        // An item without data and words cannot be read as a value.
        {"an end-of-call item", [](kit::Keys &k) { k.raw(tc_end_call, 0, kw_recl, {}); }, 48, false},
        {"a bad STATUS before IOMSG=", [](kit::Keys &k) { k.chars(kw_status, "OLDE"); }, 45, true},
        {"a bad keyword code before IOMSG=", [](kit::Keys &k) { k.value(99, tc_int4, 1); }, 48, false},
    };
    for (const Case &c : cases) {
        kit::Keys keys;
        c.first(keys);
        keys.chars_at(kw_iomsg, iomsg, 40).end();
        const Parsed p = parse(keys);
        EXPECT_EQ(p.result, c.result) << c.name;
        EXPECT_EQ(p.block.slot[oa::iomsg], c.iomsg_set ? word(iomsg) : 0) << c.name;
        EXPECT_EQ(p.block.slot[oa::iomsg_len], c.iomsg_set ? 40 : 0) << c.name;
    }
}

// The counterpart of the case where IOMSG= follows the bad value: one already stored stays, and
// the second, of length 20, does not replace it.
TEST(OpenArgs, AnIomsgBeforeTheBadValueIsKept) {
    char first[10], second[20];
    kit::Keys keys;
    keys.chars_at(kw_iomsg, first, 10).chars(kw_form, "FORMATED").chars_at(kw_iomsg, second, 20).end();
    const Parsed p = parse(keys);
    EXPECT_EQ(p.result, 45);
    EXPECT_EQ(p.block.slot[oa::iomsg], word(first));
    EXPECT_EQ(p.block.slot[oa::iomsg_len], 10);
}

TEST(OpenArgs, CharacterValueOfAnIntegerSpecifierEndsTheProgram) {
    // The parser ends the process with status 8 here, so the call runs in a child; in the test's
    // own process it would end the whole run.
    const auto r = kit::run_child([] {
        kit::Keys keys;
        keys.chars(kw_recl, "80").end();
        open_arg_block block;
        for__open_args(keys.desc(), keys.args(), &block);
    });
    EXPECT_TRUE(r.exited && r.status == 8) << describe(r);
}

TEST(FindIomsg, FirstIomsgBeforeTheEnd) {
    char a[12], b[30];
    struct Case {
        const char *name;
        std::function<void(kit::Keys &)> build;
        char *found;
        int64_t len;
    } const cases[] = {
        {"after other items",
         [&](kit::Keys &k) { k.chars(kw_status, "OLD").chars_at(kw_iomsg, a, 12).chars_at(kw_iomsg, b, 30); }, a,
         12},
        {"none", [](kit::Keys &k) { k.chars(kw_status, "OLD"); }, nullptr, -1},
        {"behind a keyword code outside 2 to 87",
         [&](kit::Keys &k) { k.value(90, tc_int4, 0).chars_at(kw_iomsg, a, 12); }, nullptr, -1},
        {"behind a malformed item", [&](kit::Keys &k) { k.raw(tc_int4, 13, kw_recl, {0}).chars_at(kw_iomsg, a, 12); },
         nullptr, -1},
    };
    for (const Case &c : cases) {
        kit::Keys keys;
        c.build(keys);
        keys.end();
        char *found = nullptr;
        // Both outputs start with the values that the rows without a match expect back, so those
        // rows also show that a failed search leaves the caller with no new address or length.
        int64_t len = -1;
        dsc_itm_info item{};
        dsc_dims dims{};
        for__find_iomsg(keys.desc(), keys.args(), &item, &dims, &found, &len);
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(len, c.len) << c.name;
    }
}

}  // namespace

// The item decoders as the item loops use them: item strings and argument
// words built as compiled code builds them, decoded one item at a time.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kestle/records.h"
#include "tests/kit/child.h"
#include "tests/kit/items.h"

namespace {

// The item string and the argument words are read in step: an item takes its bytes from one and
// its words from the other. The Items object must be complete before a cursor is made from it, and
// must live as long as the cursor is used.
struct Cursor {
    const int8_t *p;
    const uint64_t *a;
    explicit Cursor(kit::Items &items) : p(items.items()), a(items.args()) {}
};

// Both positions are passed by address, since the decoder moves them on when it succeeds. It gives
// 0 for a decoded item or an end marker, and 48 for a malformed item, which leaves them where they
// were.
int32_t next(Cursor &c, dsc_itm_info &item, dsc_dims &dims) { return for__desc_ret_item(&c.p, &c.a, &item, &dims); }

TEST(DescRetItem, EndMarkersAreNotConsumed) {
    for (const int8_t tc : {tc_end_stmt, tc_end_call, tc_no_data}) {
        kit::Items items;
        items.raw(tc, 7, {});
        // A second marker follows, so a decoder that stepped over the first would still have
        // something valid to read and the test would notice.
        items.end();
        Cursor c(items);
        dsc_itm_info item{};
        dsc_dims dims{};
        // Asking twice shows that an end marker can be read again and again: the second call finds
        // the same item, with both cursors unmoved.
        for (int call = 0; call < 2; ++call) {
            ASSERT_EQ(next(c, item, dims), 0) << int{tc};
            EXPECT_EQ(item.type, tc);
            EXPECT_EQ(item.elem_size, 0);
            EXPECT_EQ(item.addr, nullptr);
            EXPECT_EQ(c.p, items.items()) << "type code " << int{tc} << " call " << call;
            EXPECT_EQ(c.a, items.args());
        }
    }
}

TEST(DescRetItem, ScalarsTakeTheirWords) {
    int32_t i4 = 0;
    double r8 = 0;
    char text[5] = "abcd";
    // This address is made up and must not be followed. The decoder passes it on as a number in
    // elem_size, where 0x4000 is expected.
    void *child = reinterpret_cast<void *>(0x4000);
    // For complex types the element size is that of one part, while the byte length covers both:
    // COMPLEX(8) gives 16 and 8. A run of them follows the same rule, 16 bytes with an element
    // size of 4.
    struct Case {
        const char *name;
        kit::Items items;
        int words;            // argument words consumed
        int value_word;       // the address is that argument word itself; -1: addr below
        const void *addr;
        int64_t byte_len, elem_size;
    } cases[] = {
        {"INTEGER(4) by value", kit::Items().value<int32_t>(tc_int4, 7), 1, 0, nullptr, 4, 4},
        {"COMPLEX(8) by value", kit::Items().value<__complex__ double>(tc_complex8, 1.0), 2, 0, nullptr, 16, 8},
        {"COMPLEX(16) by value", kit::Items().raw(tc_complex16, pc_value, {1, 2, 3, 4}), 4, 0, nullptr, 32, 16},
        {"REAL(8) by address", kit::Items().ref(tc_real8, &r8), 1, -1, &r8, 8, 8},
        {"INTEGER(4) class 10", kit::Items().ref10(tc_int4, &i4), 1, -1, &i4, 4, 4},
        {"character", kit::Items().chars(text, 4), 2, -1, text, 4, 4},
        {"character of length 0", kit::Items().chars(text, 0), 2, -1, text, 0, 0},
        {"run of REAL(8)", kit::Items().run(tc_real8, &r8, 24), 2, -1, &r8, 24, 8},
        {"run of COMPLEX(4)", kit::Items().run(tc_complex4, &r8, 16), 2, -1, &r8, 16, 4},
        {"run with element length", kit::Items().run_len(tc_char, text, 4, 2), 3, -1, text, 4, 2},
        {"derived type with its child", kit::Items().udio(child, &i4), 2, -1, &i4, 0, 0x4000},
        {"component list opened", kit::Items().dt_open(40, 8, 5), 2, -1, nullptr, 40, 8},
        {"component list closed", kit::Items().dt_close(7), 0, -1, nullptr, 0, 0},
    };
    for (Case &c : cases) {
        c.items.end();
        Cursor cur(c.items);
        dsc_itm_info item{};
        // The field starts as a non-null address, so it can be seen whether the decoder cleared it
        // or left it alone.
        item.descriptor = &item;
        dsc_dims dims{};
        ASSERT_EQ(next(cur, item, dims), 0) << c.name;
        // For an item passed by value the decoder gives the address of the argument word and makes
        // no copy. The item is therefore good only as long as the argument words are.
        const void *addr = c.value_word >= 0 ? static_cast<const void *>(c.items.args() + c.value_word) : c.addr;
        EXPECT_EQ(item.addr, addr) << c.name;
        EXPECT_EQ(item.byte_len, c.byte_len) << c.name;
        EXPECT_EQ(item.elem_size, c.elem_size) << c.name;
        EXPECT_EQ(item.type, c.items.items()[0]) << c.name;
        EXPECT_EQ(dims.pass_class, c.items.items()[1]) << c.name;
        EXPECT_EQ(cur.a, c.items.args() + c.words) << c.name;
        // An item of these classes takes two bytes, type code and class, however many argument
        // words go with it.
        EXPECT_EQ(cur.p, c.items.items() + 2) << c.name;
        // The component-list markers leave the descriptor as it was.
        const bool marker = item.type == tc_dt_open || item.type == tc_dt_close;
        EXPECT_EQ(item.descriptor, marker ? static_cast<void *>(&item) : nullptr) << c.name;
        // Reading on is a check of both cursors at once, because a wrong step would hardly land on
        // the end marker.
        ASSERT_EQ(next(cur, item, dims), 0);
        EXPECT_EQ(item.type, tc_end_stmt) << c.name << ": the next item";
    }
}

TEST(DescRetItem, DopeVectorItemClearsItsFlagBit) {
    // Word 3 is the flags word. Clearing bit 0x40 turns 0xC3 into 0x83 and leaves the other bits
    // as they were. The decoder writes into the caller's own descriptor, so the descriptor must be
    // writable.
    uint64_t dope[9] = {0x1000, 4, 0, 0xC3, 1, 0, 10, 4, 1};
    void *child = reinterpret_cast<void *>(0x5000);
    kit::Items items;
    items.udio_dope(child, dope).end();
    Cursor c(items);
    dsc_itm_info item{};
    dsc_dims dims{};
    ASSERT_EQ(next(c, item, dims), 0);
    EXPECT_EQ(dope[3], 0x83u) << "only bit 0x40 of the flags word goes";
    EXPECT_EQ(item.descriptor, dope);
    EXPECT_EQ(item.addr, dope);
    // The child's address travels in elem_size, as it does for a derived type without a
    // descriptor. Code that takes this field for a size must look at the type first.
    EXPECT_EQ(item.elem_size, 0x5000);
    EXPECT_EQ(item.byte_len, 0);
    EXPECT_EQ(c.a, items.args() + 2);
}

TEST(DescRetItem, MalformedItemsGive48) {
    // A triple given to array() is lower bound, upper bound, stride. Bounds from INT64_MIN to
    // INT64_MAX hold 2**64 elements, too many for 64 bits. In the last case INT64_MAX / 4 elements
    // of 8 bytes are already past the signed range before the factor of 5. Both must be caught,
    // not wrapped.
    struct Case {
        const char *name;
        kit::Items items;
        bool type_written;   // a bad type code writes nothing
    } cases[] = {
        {"type code 70", kit::Items().raw(70, pc_value, {0}), false},
        {"type code -1", kit::Items().raw(-1, pc_value, {0}), false},
        {"class 0", kit::Items().raw(tc_int4, 0, {0}), true},
        {"class 13", kit::Items().raw(tc_int4, 13, {0}), true},
        {"class -1", kit::Items().raw(tc_int4, -1, {0}), true},
        {"rank 32", kit::Items().raw(tc_real4, pc_bounds, {32, 0x1000}), true},
        {"rank -1", kit::Items().raw(tc_real4, pc_bounds, {0xFFFFFFFFu, 0x1000}), true},
        {"an extent beyond 64 bits",
         kit::Items().array(tc_real4, nullptr, {{INT64_MIN, INT64_MAX, 4}}), true},
        {"a byte length beyond 64 bits",
         kit::Items().array(tc_real8, nullptr, {{1, INT64_MAX / 4, 8}, {1, 5, 8}}), true},
    };
    for (Case &c : cases) {
        c.items.end();
        Cursor cur(c.items);
        dsc_itm_info item;
        // A recognisable pattern fills the record, so an untouched record can be told from one set
        // to zero.
        memset(&item, 0x5A, sizeof item);
        dsc_itm_info before = item;
        dsc_dims dims{};
        EXPECT_EQ(next(cur, item, dims), 48) << c.name;
        EXPECT_EQ(cur.p, c.items.items()) << c.name << ": the item stays";
        EXPECT_EQ(cur.a, c.items.args()) << c.name;
        // The type code is judged before anything is stored. The class, rank and extents are
        // judged later, when the record may be partly filled, so after a result of 48 its contents
        // should not be used.
        if (!c.type_written) {
            EXPECT_EQ(memcmp(&item, &before, sizeof item), 0) << c.name;
        }
    }
}

TEST(DescRetItem, RankAbove31WritesNothingPastTheRecord) {
    // The guard words stand directly behind the dimension record, where a triple written past its
    // last slot would land.
    struct {
        dsc_dims dims;
        uint64_t guard[4];
    } rec;
    memset(&rec, 0xEE, sizeof rec);
    // Rank 40 comes with all of its 40 triples, so the argument words themselves are sound.
    // Refusal has to come from the rank, not from running out of words.
    std::vector<uint64_t> words = {40, 0x1000};
    for (int k = 0; k < 40; ++k) words.insert(words.end(), {1, 2, 4});
    kit::Items items;
    items.raw(tc_real4, pc_bounds, words).end();
    Cursor c(items);
    dsc_itm_info item{};
    EXPECT_EQ(next(c, item, rec.dims), 48);
    for (const uint64_t g : rec.guard) EXPECT_EQ(g, 0xEEEEEEEEEEEEEEEEu);
    // The rank still shows the 0xEE pattern, so the limit is checked before the rank is stored.
    EXPECT_EQ(rec.dims.rank, static_cast<int32_t>(0xEEEEEEEE)) << "the dimension record is not filled";
}

// These codes do not give 48 as other bad items do. They run into an internal check that ends the
// program, so each case needs a child. The line names which check was hit: 714 for the type codes,
// 876 for the classes.
TEST(DescRetItem, BadTypeCodesAndClasses2And9EndTheProgram) {
    struct Case {
        int8_t type, pass_class;
        int line;
    } const cases[] = {{0, pc_value, 714}, {tc_vax_h, pc_ref, 714}, {tc_int4, 2, 876}, {tc_int4, 9, 876}};
    for (const Case &c : cases) {
        const auto r = kit::run_child([&] {
            kit::Items items;
            items.raw(c.type, c.pass_class, {0, 0}).end();
            Cursor cur(items);
            dsc_itm_info item{};
            dsc_dims dims{};
            next(cur, item, dims);
        });
        EXPECT_TRUE(r.exited && r.status == 8) << describe(r);
        // Only part of the output is looked for, since this child runs without the setting that
        // turns the stack trace off.
        EXPECT_NE(r.err.find("internal consistency check failure, file for_desc_item, line " + std::to_string(c.line)),
                  std::string::npos)
            << describe(r);
    }
}

// ---- explicit-bounds arrays ----

struct Decoded {
    dsc_itm_info item{};
    dsc_dims dims{};
};

// The end marker is added here, so callers must not add one themselves.
Decoded decode_one(kit::Items &items) {
    items.end();
    Cursor c(items);
    Decoded d;
    EXPECT_EQ(next(c, d.item, d.dims), 0);
    return d;
}

// The walk is set up once, then each call gives the address of one element and moves the index on.
// The number of steps comes from the item's element count. Offsets are taken from the base, so the
// first one is 0.
std::vector<int64_t> walk_offsets(const Decoded &d) {
    int64_t index[dsc_max_rank];
    kestle::dsc_start_walk(d.dims, index);
    std::vector<int64_t> out;
    for (int64_t n = kestle::dsc_elem_count(d.item); n > 0; --n)
        out.push_back(static_cast<char *>(for__next_array_element(&d.dims, index)) - static_cast<char *>(d.dims.base));
    return out;
}

TEST(ArrayItems, ContiguousArrayMovesWhole) {
    float a[12] = {};
    kit::Items items;
    // Three elements of 4 bytes make a column of 12, which is exactly the second stride. There are
    // no gaps, so the 48 bytes can move in one piece.
    items.array(tc_real4, a, {{1, 3, 4}, {1, 4, 12}});
    const Decoded d = decode_one(items);
    EXPECT_EQ(d.item.byte_len, 48);
    EXPECT_EQ(d.item.addr, a);
    EXPECT_EQ(d.item.elem_size, 4);
    ASSERT_EQ(d.dims.rank, 2);
    EXPECT_EQ(d.dims.base, a);
    EXPECT_EQ(d.dims.dim[1].upper, 4);
    EXPECT_EQ(d.dims.dim[1].lower, 1);
    EXPECT_EQ(d.dims.dim[1].stride, 12);
    EXPECT_EQ(for__desc_whole_array(&d.dims, dsc_elem_bytes(d.item)), 1);
}

TEST(ArrayItems, StridedArrayIsWalkedInColumnMajorOrder) {
    float a[24] = {};
    kit::Items items;
    // The first stride of 8 leaves a gap after each element, and the second column starts at 12,
    // before the first one ends at 16. The offsets then go 0, 8, 16, 12, 20, so they need not
    // rise.
    items.array(tc_real4, a, {{1, 3, 8}, {1, 4, 12}});
    const Decoded d = decode_one(items);
    // The byte length counts the data, 12 elements of 4 bytes. It is not the stretch of memory
    // they are spread over, which is 56 bytes here.
    EXPECT_EQ(d.item.byte_len, 48);
    EXPECT_EQ(for__desc_whole_array(&d.dims, 4), 0);
    const std::vector<int64_t> offsets = walk_offsets(d);
    ASSERT_EQ(offsets.size(), 12u);
    EXPECT_EQ(std::vector<int64_t>(offsets.begin(), offsets.begin() + 5), (std::vector<int64_t>{0, 8, 16, 12, 20}));
    std::vector<int64_t> expected;
    // The first subscript runs fastest, so the loop over the second dimension is the outer one.
    for (int64_t j = 0; j < 4; ++j)
        for (int64_t i = 0; i < 3; ++i) expected.push_back(i * 8 + j * 12);
    EXPECT_EQ(offsets, expected);
}

TEST(ArrayItems, NegativeStridesAndOtherLowerBounds) {
    double a[6] = {};
    kit::Items items;
    // A(3:1:-1) of REAL(8) seen from its last element: strides run backwards.
    items.array(tc_real8, a + 2, {{-1, 1, -8}, {0, 1, 24}});
    const Decoded d = decode_one(items);
    EXPECT_EQ(d.item.byte_len, 48);
    // The first element lies at the base whatever the lower bounds are, here -1 and 0. Going back
    // 8 bytes at a time from a + 2 reaches a[0], then a step of 24 leads to a[5] and back to a[3].
    // The walk stays inside the six elements.
    EXPECT_EQ(walk_offsets(d), (std::vector<int64_t>{0, -8, -16, 24, 16, 8}));
    EXPECT_EQ(for__desc_whole_array(&d.dims, 8), 0);
}

// Being contiguous is not enough: A(2:4) fails because its lower bound is not 1. A dimension with
// one element passes whatever its bound and stride, as 7:7 with stride 99 shows. A(1:3, 5:6) fails
// on its lower bound although its strides fit, and an empty array is not whole.
TEST(ArrayItems, WholeArrayTest) {
    struct Case {
        const char *name;
        std::vector<dsc_dim> dims;   // {upper, lower, stride}
        int64_t elem;
        int32_t whole;
    } const cases[] = {
        {"A(1:3, 5:5)", {{3, 1, 4}, {5, 5, 12}}, 4, 1},
        {"A(1:3, 1:2, 7:7, 2:2)", {{3, 1, 4}, {2, 1, 12}, {7, 7, 99}, {2, 2, 5}}, 4, 1},
        {"A(2:4)", {{4, 2, 4}}, 4, 0},
        {"A(1:0)", {{0, 1, 4}}, 4, 0},
        {"A(1:3, 5:6)", {{3, 1, 4}, {6, 5, 12}}, 4, 0},
        {"A(1:3, 1:4) with a gap", {{3, 1, 4}, {4, 1, 16}}, 4, 0},
        {"COMPLEX(4) A(1:2, 1:2)", {{2, 1, 8}, {2, 1, 16}}, 8, 1},
        {"rank 0", {}, 4, 1},
    };
    for (const Case &c : cases) {
        dsc_dims d{};
        // The record is filled by hand and its base stays null, so the answer has to come from
        // bounds and strides alone. Note that dsc_dim puts the upper bound first, unlike the
        // triples given to array().
        d.pass_class = pc_bounds;
        d.rank = static_cast<int32_t>(c.dims.size());
        for (size_t k = 0; k < c.dims.size(); ++k) d.dim[k] = c.dims[k];
        EXPECT_EQ(for__desc_whole_array(&d, c.elem), c.whole) << c.name;
    }
}

// An extent below 0 counts as 0. For (1:-1, 1:-2) the raw extents are -1 and -2, whose product of
// 2 would claim 8 bytes that do not exist. Rank 0 is one element, not none. In class 8 the item
// brings its own element length, so three elements of 6 give 18.
TEST(ArrayItems, EmptyAndDegenerateExtents) {
    char buf[64] = {};
    struct Case {
        const char *name;
        kit::Items items;
        int64_t byte_len;
    } cases[] = {
        {"(1:0, 1:0)", kit::Items().array(tc_real4, buf, {{1, 0, 4}, {1, 0, 0}}), 0},
        // Two extents below 0 must not multiply into a positive length.
        {"(1:-1, 1:-2)", kit::Items().array(tc_real4, buf, {{1, -1, 4}, {1, -2, 4}}), 0},
        {"(1:0, 1:huge)", kit::Items().array(tc_real4, buf, {{1, 0, 4}, {1, INT64_MAX - 1, 4}}), 0},
        {"rank 0", kit::Items().array(tc_real8, buf, {}), 8},
        {"COMPLEX(4) 2 x 2", kit::Items().array(tc_complex4, buf, {{1, 2, 8}, {1, 2, 16}}), 32},
        {"class 8, element length 6", kit::Items().array_len(tc_char, buf, 6, {{1, 3, 6}}), 18},
        {"class 8, element length 0 counts as 1", kit::Items().array_len(tc_char, buf, 0, {{1, 3, 1}}), 3},
    };
    for (Case &c : cases) {
        const Decoded d = decode_one(c.items);
        EXPECT_EQ(d.item.byte_len, c.byte_len) << c.name;
    }
}

TEST(ArrayItems, ArrayConsumesItsBoundWords) {
    float a[4] = {};
    int32_t i = 0;
    kit::Items items;
    items.array_len(tc_char, a, 2, {{1, 2, 2}, {1, 2, 4}}).ref(tc_int4, &i).end();
    Cursor c(items);
    dsc_itm_info item{};
    dsc_dims dims{};
    ASSERT_EQ(next(c, item, dims), 0);
    EXPECT_EQ(item.elem_size, 2);
    // Three leading words come first, then three words for each of the two dimensions: 3 + 6 = 9.
    // A wrong count would make the next item read a bound as its address.
    EXPECT_EQ(c.a, items.args() + 3 + 6);
    ASSERT_EQ(next(c, item, dims), 0);
    EXPECT_EQ(item.addr, &i);
    // The class is written anew for each item, so code that reuses a record can rely on it. The
    // old bounds may still be there and mean nothing for a scalar.
    EXPECT_EQ(dims.pass_class, pc_ref);
}

// ---- specifier items ----

TEST(KeyDescRetItem, TakesTheKeywordAndFourBytes) {
    char msg[20];
    // A specifier item is four bytes: type code, class, and a keyword in two bytes, low byte
    // first, so 78 and 0 make 78. The end marker has no keyword bytes.
    const uint8_t desc[] = {tc_char, pc_len_ref, 78, 0, tc_end_stmt, 0};
    const uint64_t args[] = {20, reinterpret_cast<uintptr_t>(msg)};
    const uint8_t *p = desc;
    const uint64_t *a = args;
    dsc_itm_info item{};
    dsc_dims dims{};
    int32_t kw = 0;
    ASSERT_EQ(for__key_desc_ret_item(&p, &a, &item, &dims, &kw), 0);
    EXPECT_EQ(kw, 78);
    EXPECT_EQ(item.byte_len, 20);
    EXPECT_EQ(item.addr, msg);
    EXPECT_EQ(p, desc + 4);
    EXPECT_EQ(a, args + 2);
    ASSERT_EQ(for__key_desc_ret_item(&p, &a, &item, &dims, &kw), 0);
    // The end marker has no keyword of its own, and 1 is given in its place.
    EXPECT_EQ(kw, 1);
    EXPECT_EQ(item.type, tc_end_stmt);
    EXPECT_EQ(p, desc + 6) << "the end item is two bytes";
    EXPECT_EQ(a, args + 2);

    const uint8_t bad[] = {70, pc_value, 26, 0};
    // The argument pointer already stands past the last word, so a bad type code has to be refused
    // without reading an argument.
    p = bad;
    kw = -5;
    EXPECT_EQ(for__key_desc_ret_item(&p, &a, &item, &dims, &kw), 48);
    EXPECT_EQ(p, bad);
    // The keyword keeps its old value on failure, so a caller must test the result before using
    // it.
    EXPECT_EQ(kw, -5);
}

// ---- look-ahead and the skip over empty arrays ----

TEST(DescTestItem, AnswersByTheNextItemHoldingData) {
    float a[4] = {};
    int32_t i = 0;
    // Bit 0x40 is set in the flags word, which lets the last check of this test see whether the
    // look-ahead changed it.
    uint64_t dope[6] = {0, 4, 0, 0x40, 0, 0};
    // Answer 2 means that this call's items have run out, whatever the remaining count. At the end
    // of the statement the count decides: 5 or 2 left give 0, 1 left gives 1. Data ahead gives 0
    // and a malformed item gives 1. A character of length 0 counts as data, while an array or run
    // of length 0 is passed over.
    struct Case {
        const char *name;
        kit::Items items;
        int64_t remaining;
        int32_t answer;
    } cases[] = {
        {"end of statement, 5 left", kit::Items().end(), 5, 0},
        {"end of statement, 2 left", kit::Items().end(), 2, 0},
        {"end of statement, 1 left", kit::Items().end(), 1, 1},
        {"end of this call", kit::Items().more(), 5, 2},
        {"end of this call, 0 left", kit::Items().more(), 0, 2},
        {"a scalar", kit::Items().ref(tc_int4, &i).end(), 0, 0},
        {"a character of length 0 holds data", kit::Items().chars(a, 0).end(), 0, 0},
        {"empty arrays, then a scalar",
         kit::Items().array(tc_real4, a, {{1, 0, 4}}).run(tc_real4, a, 0).ref(tc_int4, &i).end(), 0, 0},
        {"empty arrays, then the end of this call",
         kit::Items().array(tc_real4, a, {{1, 0, 4}}).run_len(tc_char, a, 0, 3).more(), 9, 2},
        {"empty arrays, then the end", kit::Items().run(tc_real4, a, 0).end(), 1, 1},
        {"a malformed item", kit::Items().run(tc_real4, a, 0).raw(70, pc_value, {0}).end(), 0, 1},
        {"no data followed by an array class", kit::Items().raw(tc_no_data, pc_run, {}).end(), 0, 1},
        {"a derived type through its descriptor", kit::Items().udio_dope(nullptr, dope).end(), 0, 0},
    };
    for (Case &c : cases) {
        // These are copies of the two positions, passed by address. The function may step over
        // empty arrays as it looks, but must put back what it was given.
        const int8_t *p = c.items.items();
        const uint64_t *args = c.items.args();
        EXPECT_EQ(for__desc_test_item(&p, &args, c.remaining), c.answer) << c.name;
        EXPECT_EQ(p, c.items.items()) << c.name << ": the cursors stay";
        EXPECT_EQ(args, c.items.args()) << c.name;
    }
    // So the look-ahead is not free of effects: it leaves the cursors alone but decodes the item,
    // and decoding writes to the caller's descriptor.
    EXPECT_EQ(dope[3], 0u) << "the look-ahead clears the descriptor's bit too";
}

TEST(DescZeroLengthItem, ConsumesEmptyArraysOnly) {
    float a[4] = {};
    int32_t i = 0;
    kit::Items items;
    // Two empty arrays come before the scalar and one after it, so the first call has to skip
    // twice and stop, and the second has to skip once and meet the end.
    items.array(tc_real4, a, {{1, 0, 4}}).run(tc_real4, a, 0).ref(tc_int4, &i).run(tc_real4, a, 0).more();
    Cursor c(items);
    dsc_itm_info item{};
    dsc_dims dims{};
    ASSERT_EQ(for__desc_zero_length_item(&c.p, &c.a, &item, &dims, 0), 0);
    EXPECT_EQ(item.addr, &i) << "the item holding data is consumed and left in the records";
    // Three items of two bytes each have been passed, the scalar among them. The caller must use
    // the records now, because the cursors are already beyond that item.
    EXPECT_EQ(c.p, items.items() + 6);
    // The array takes 2 words and a triple of 3, the empty run 2 and the scalar 1, which makes 8.
    EXPECT_EQ(c.a, items.args() + 2 + 3 + 2 + 1);
    // The end of the call gives 1 here, where the look-ahead gives 2. To tell it from the end of
    // the statement, the caller has to look at the item's type.
    EXPECT_EQ(for__desc_zero_length_item(&c.p, &c.a, &item, &dims, 9), 1) << "then the end of this call";
    EXPECT_EQ(item.type, tc_end_call);

    struct Case {
        const char *name;
        kit::Items items;
        int64_t remaining;
        int32_t answer;
    } cases[] = {
        {"end, 2 left", kit::Items().run(tc_real4, a, 0).end(), 2, 0},
        {"end, 1 left", kit::Items().run(tc_real4, a, 0).end(), 1, 1},
        {"malformed", kit::Items().raw(tc_int4, 13, {0}).end(), 9, 1},
        {"no data", kit::Items().raw(tc_no_data, pc_run, {}).end(), 9, 1},
        {"a scalar by value", kit::Items().value<int32_t>(tc_int4, 1).end(), 0, 0},
    };
    for (Case &k : cases) {
        Cursor cur(k.items);
        // The item and dimension records are carried over from case to case, so an answer must not
        // depend on what they held before.
        EXPECT_EQ(for__desc_zero_length_item(&cur.p, &cur.a, &item, &dims, k.remaining), k.answer) << k.name;
    }
}

// For a code with a positive size the words are the size divided by 8 and rounded up: 1 to 8 bytes
// take one word, 16 take two, 32 take four. Negative sizes are markers, not lengths, and must be
// tested for before calculating with them.
TEST(DscItmTable, SizesAndWordsOfTheDataCodes) {
    struct Case {
        int tc;
        int8_t size;
        uint8_t words;
    } const cases[] = {
        {5, 1, 1},   {8, 2, 1},   {10, 4, 1},  {12, 8, 1},  {13, 4, 1},  {14, 1, 1},  {17, 8, 1},
        {25, 4, 1},  {26, 4, 1},  {29, 8, 1},  {31, 8, 1},  {40, 16, 2}, {43, 16, 2}, {46, 8, 1},
        {48, 8, 1},  {50, 16, 2}, {52, 32, 4}, {56, -1, 0}, {60, -4, 1}, {61, -4, 0}, {63, -1, 0},
        {67, -2, 0}, {68, 0, 0},  {1, 0, 0},   {0, -3, 0},  {47, -3, 0}, {79, -3, 0},
    };
    for (const Case &c : cases) {
        // The type code is the index itself, with no check on the way. Code 79 is read here, so
        // the table needs at least 80 entries.
        EXPECT_EQ(for__dsc_itm_table[c.tc].size, c.size) << c.tc;
        EXPECT_EQ(for__dsc_itm_table[c.tc].inline_words, c.words) << c.tc;
    }
}

}  // namespace

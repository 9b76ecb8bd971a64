// Namelist READ from an internal file: arbitrary records against a fixed
// group of integers, reals, complex, logicals, character, arrays, a
// derived type with a nested component and one with user-defined I/O, and
// an array of derived type, every object in an exact heap block;
// DECIMAL='COMMA' on half the inputs, names in either case or exact, and the f77rtl column
// rules when standard semantics are off.
//
// Input: mode byte, element byte, then the file's text.

#include <cstddef>
#include <cstdint>

#include "kestle/listnml.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/kit/group.h"
#include "tests/kit/io.h"
#include "tests/kit/transfer_keys.h"
#include "tests/kit/udio.h"

namespace {

struct Object {
    const char *name;
    int8_t type;
    int32_t bytes;   // of one element; of a character item its length
    int32_t rows;    // 0: a scalar; else an array of rows (by cols), or with run set a run of rows elements
    int32_t cols = 1;
    bool run = false;
};
constexpr Object objects[] = {
    {"I", tc_int4, 4, 0},         {"K", tc_int1, 1, 0},     {"N8", tc_int8, 8, 0},      {"J", tc_int4, 4, 3},
    {"M", tc_int2, 2, 2, 3},      {"X", tc_real4, 4, 0},    {"D", tc_real8, 8, 2, 1, true},
    {"Q", tc_real16, 16, 0},      {"Z", tc_complex8, 16, 0}, {"ZS", tc_complex4, 8, 2}, {"L", tc_log4, 4, 0},
    {"LA", tc_log1, 1, 2},        {"C", tc_char, 8, 0},     {"CA", tc_char, 3, 2},      {"E", tc_char, 0, 0},
};

// The derived-type objects: T with a nested component N (of its own
// type, holding an array and a component with user-defined I/O) and the
// array TA(3) of that inner type.
struct Inner {
    int32_t v[2];
    int32_t u;
    float r;
};
struct Derived {
    int32_t a;
    double b;
    char s[4];
    Inner n;
};
struct Objects {
    Derived t;
    Inner ta[3];
};

// The child of the component with user-defined I/O: a list-directed READ
// of one integer from the parent's unit, its status the child's IOSTAT.
void read_child(const kit::udio::Child &c) {
    kit::Items it;
    it.ref(tc_int4, c.call.value).end();
    kit::IoBlock blk;
    *c.iostat = for_read_seq_lis(blk, c.unit(), fuzz::iostat, it.items(), it.args());
}

kit::Group &inner(kit::Group &g, Inner *p) {
    return g.array("V", tc_int4, p->v, {{1, 2, 4}}).udio("U", kit::udio::formatted(), &p->u).ref("R", tc_real4, &p->r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t mode = in.byte();
    size_t element = in.byte() % 41;   // 0: a scalar file
    const std::string_view text = in.rest();
    // The group builder takes 0 records for a scalar: a text shorter than
    // one element is a scalar file.
    if (element > text.size()) element = 0;
    const size_t length = element == 0 ? text.size() : element;
    const size_t records = element == 0 ? 0 : text.size() / element;
    fuzz::Block file(text.substr(0, element == 0 ? text.size() : records * element));

    kit::Group g = kit::Group::internal(file.data(), static_cast<int64_t>(length), static_cast<int64_t>(records),
                                        mode & 0x10 ? "g" : "G");
    std::vector<fuzz::Block> storage;
    storage.reserve(sizeof objects / sizeof objects[0] + 1);
    for (const Object &o : objects) {
        const size_t bytes = static_cast<size_t>(o.bytes) * static_cast<size_t>(o.rows == 0 ? 1 : o.rows * o.cols);
        fuzz::Block &b = storage.emplace_back(bytes);
        memset(b.data(), 0, bytes);
        const kit::Bound rows{1, o.rows, o.bytes}, cols{1, o.cols, o.bytes * o.rows};
        if (o.rows == 0 && o.type == tc_char) g.chars(o.name, b.data(), o.bytes);
        else if (o.rows == 0) g.ref(o.name, o.type, b.data());
        else if (o.run) g.run(o.name, o.type, b.data(), static_cast<int64_t>(bytes));
        else if (o.type == tc_char) g.array_len(o.name, tc_char, b.data(), o.bytes, {rows});
        else if (o.cols > 1) g.array(o.name, o.type, b.data(), {rows, cols});
        else g.array(o.name, o.type, b.data(), {rows});
    }
    const bool standard = (mode & 2) != 0;
    if (standard && (mode & 8) != 0) {
        // Component lists come with standard semantics only.
        fuzz::Block &b = storage.emplace_back(sizeof(Objects));
        memset(b.data(), 0, b.size());
        auto *o = reinterpret_cast<Objects *>(b.data());
        Derived *t = &o->t;
        kit::udio::on_call(read_child);
        g.derived("T", t, sizeof(Derived)).ref("A", tc_int4, &t->a).ref("B", tc_real8, &t->b).chars("S", t->s, 4);
        g.derived("N", &t->n, sizeof(Inner));
        inner(g, &t->n).end_type().end_type();
        g.derived_array("TA", o->ta, sizeof(Inner), {{1, 3, sizeof(Inner)}});
        inner(g, &o->ta[0]).end_type();
    }
    g.end();

    kit::TransferKeys keys;
    if (mode & 1) keys.decimal("COMMA");
    uint64_t flags = fuzz::iostat | fuzz::cf::upper_valid | fuzz::cf::has_key_list;
    if (standard) flags |= fuzz::cf::standard_semantics;
    if (mode & 4) flags |= fuzz::cf::bit(5);   // names compared exactly
    kit::IoBlock blk;
    for_read_int_nml(blk, flags, g.items(), g.args(), keys.desc(), keys.args());
    return 0;
}

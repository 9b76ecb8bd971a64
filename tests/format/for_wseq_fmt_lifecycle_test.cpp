// What a formatted WRITE statement owns and reports: a character format
// lives exactly as long as its statement, a bad one is diagnosed as the
// statement's conditions say; PERROR's line; items without elements in
// standard semantics.

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/format/for_wseq_fmt_kit.h"

namespace {

using wfmt::File;
using wfmt::iostat;
using wfmt::quiet;
using wfmt::unit;
namespace cf = kestle::cf;

TEST(FormattedWriteCharFormat, CompiledAtEachStatementAndFreedAtItsEndOrAfterItsError) {
    File f;
    const kit::CharFormat good("(I5)"), bad("(I5");
    const float real = 1.0f;
    auto statement = [&](int i) {
        kit::Items items;
        switch (i % 3) {
        case 0: items.value(tc_int4, i).end(); return wfmt::write(unit, iostat, items, good);
        case 1: items.ref(tc_real4, &real).end(); return wfmt::write(unit, iostat, items, good);   // 61: the format stays owned
        default: items.value(tc_int4, i).end(); return wfmt::write(unit, iostat, items, bad);
        }
    };
    for (int i = 0; i < 30; ++i) statement(i);   // the heap settles
    const size_t before = mallinfo2().uordblks;
    int written = 0;
    for (int i = 0; i < 10000; ++i) {
        const int32_t r = statement(i);
        ASSERT_EQ(r, i % 3 == 0 ? 0 : i % 3 == 1 ? 61 : 62) << i;
        written += r == 0;
    }
    EXPECT_LT(mallinfo2().uordblks, before + 4096) << "no format is kept beyond its statement";
    EXPECT_EQ(f.lub->lub_a_fmt_isb->isb_item_flags & kestle::isb::item_owned_format, 0);
    const std::string text = f.text();
    EXPECT_EQ(static_cast<int>(std::count(text.begin(), text.end(), '\n')), written + 10);
}

TEST(FormattedWriteCharFormat, ABadFormatIsDiagnosedOnlyWithoutAHandledCondition) {
    kit::TempDir dir;
    auto bad_statement = [&](uint64_t flags) {
        return [&, flags] {
            kit::connect_unit(unit, wfmt::default_connection(dir.file("b")));
            kit::Items items;
            items.value(tc_int4, 1).end();
            const int32_t r = wfmt::write(unit, flags, items, kit::CharFormat("(I5,K)"));
            printf("returned %d\n", r);
        };
    };
    const kit::ChildResult unhandled = kit::run_child(bad_statement(0), quiet());
    EXPECT_TRUE(unhandled.exited && unhandled.status == 62) << describe(unhandled);
    EXPECT_EQ(unhandled.err.rfind("viruvi: info (58): format syntax error at or near ", 0), 0u) << unhandled.err;
    EXPECT_NE(unhandled.err.find("\nviruvi: severe (62): syntax error in format, unit 10, file "), std::string::npos)
        << unhandled.err;
    const kit::ChildResult handled = kit::run_child(bad_statement(iostat), quiet());
    EXPECT_TRUE(handled.exited && handled.status == 0) << describe(handled);
    EXPECT_EQ(handled.err, "");
    EXPECT_EQ(handled.out, "returned 62\n");
}

// PERROR writes its line through unit 0 with a run-time format.  Unit 0 is
// connected here as the default connection of the preconnected unit will
// connect it: to the standard error descriptor, formatted, LIST.
TEST(FormattedWritePerror, TheLineOnStandardError) {
    const kit::ChildResult r = kit::run_child(
        [] {
            kit::Connection c = wfmt::default_connection("stderr");
            c.fd = STDERR_FILENO;
            kit::connect_unit(0, c);
            static const char line[] = "text";
            const char_format format{7, "(1H ,A)"};
            const int8_t items[] = {tc_char, pc_len_ref, tc_end_stmt, 0};
            const uint64_t args[] = {4, reinterpret_cast<uintptr_t>(line)};
            kit::IoBlock blk;
            printf("%d\n", for_write_seq_fmt(blk, 0, 8, items, args, &format));
        },
        quiet());
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.err, " text\n");
    EXPECT_EQ(r.out, "0\n");
}

// Runs of elements ({byte length, address}) without elements.
TEST(FormattedWriteEmptyItems, StandardSemanticsWriteNoRecordForThem) {
    static const int32_t values[2] = {1, 2};
    struct Case {
        const char *what;
        const char *format;
        bool standard;
        std::vector<int> items;   // 0: a run without elements, else a scalar
        std::string file;
        int32_t status = 0;
    } const cases[] = {
        {"only an empty run", "(I5)", true, {0}, "\n"},
        {"an empty run after reversion", "(I5)", true, {1, 0}, "    1\n"},
        {"empty runs between values", "(I5)", true, {1, 0, 0, 2}, "    1\n    2\n"},
        {"an empty run before a value", "(I5)", true, {0, 1}, "    1\n"},
        {"the empty format", "()", true, {0, 0}, "\n"},
        {"the empty format and a value", "()", true, {0, 1}, "", 105},
        {"older semantics: one transfer at the address", "(I5)", false, {0}, "    1\n"},
    };
    for (const Case &c : cases) {
        File f;
        f.lub->lub_std_semantics = c.standard;   // stamped at the default open from control_flags bit 18
        kit::Items items;
        for (int v : c.items) {
            if (v == 0) items.run(tc_int4, values, 0);
            else items.value(tc_int4, v);
        }
        items.end();
        EXPECT_EQ(wfmt::write(unit, iostat, items, kit::CharFormat(c.format)), c.status) << c.what;
        EXPECT_EQ(f.text(), c.file) << c.what;
    }
}

}  // namespace

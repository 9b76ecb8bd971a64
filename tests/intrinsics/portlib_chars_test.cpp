// READCHAR and WRITECHAR (FGETC and FPUTC) on files, pipes and the
// standard output.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "kestle/intrinsics.h"
#include "kestle/listnml.h"
#include "tests/intrinsics/portlib_units.h"
#include "tests/kit/child.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/temp_dir.h"

namespace {

using namespace portlib_test;

// A pipe holding the bytes, its writing end closed, connected to the unit.
bool pipe_unit(int32_t unit, const std::string &bytes) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const bool written = write(fds[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fds[1]);
    return written && for_fdopen(fds[0], unit, "", 0) == 0;
}

// ---- READCHAR -----------------------------------------------------------------

// CR LF is one line end where lines are text; on a seekable file of stream
// or unformatted records the bytes come as they are.
TEST(ReadChar, CarriageReturnsByKindOfFile) {
    kit::TempDir dir;
    const std::string bytes = "A\r\nB\rC";
    const std::string paired = "65 10 66 13 67 -2 ", raw = "65 13 10 66 13 67 -2 ";
    const struct Case {
        const char *what;
        const char *access, *form;   // null: a pipe
        std::string codes;
    } cases[] = {
        {"a pipe", nullptr, nullptr, paired},
        {"a formatted sequential file", "SEQUENTIAL", "FORMATTED", paired},
        {"an unformatted stream file", "STREAM", "UNFORMATTED", raw},
        {"a formatted stream file", "STREAM", "FORMATTED", raw},
        {"an unformatted sequential file", "SEQUENTIAL", "UNFORMATTED", raw},
    };
    int32_t unit = 10;
    for (const Case &c : cases) {
        if (c.access == nullptr) {
            ASSERT_TRUE(pipe_unit(unit, bytes)) << c.what;
        } else {
            const std::string f = dir.file("cr" + std::to_string(unit));
            kit::write_file(f, bytes);
            ASSERT_EQ(open_unit(unit, {f, c.access, c.form, 0, "OLD"}), 0) << c.what;
        }
        EXPECT_EQ(read_codes(unit), c.codes) << c.what;
        EXPECT_EQ(__nuportlib_d_readchar(unit), -2) << c.what << ": the end again";
        ++unit;
    }
}

// A carriage return that ends the input is delivered before the end.
TEST(ReadChar, CarriageReturnAtTheEndOfThePipe) {
    const struct Case {
        std::string bytes, codes;
    } cases[] = {
        {"A\r", "65 13 -2 "},
        {"\r", "13 -2 "},
        {"\r\r\n", "13 10 -2 "},
        {"", "-2 "},
    };
    int32_t unit = 10;
    for (const Case &c : cases) {
        ASSERT_TRUE(pipe_unit(unit, c.bytes));
        EXPECT_EQ(read_codes(unit), c.codes) << unit;
        ++unit;
    }
}

// Bytes above 127 come back as 128 to 255, and a buffer's worth of input
// is followed by the next without losing a byte.
TEST(ReadChar, EveryByteAcrossRefills) {
    kit::TempDir dir;
    const std::string f = dir.file("all");
    std::string bytes;
    for (int round = 0; round < 16; ++round)
        for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    kit::write_file(f, bytes);
    kit::Keys k;
    k.chars(kw_file, f).chars(kw_access, "STREAM").chars(kw_form, "UNFORMATTED").chars(kw_status, "OLD");
    k.value(kw_blocksize, tc_int4, 512).end();
    kit::IoBlock blk;
    ASSERT_EQ(for_open(blk, 10, kestle::cf::err_handled, k.desc(), k.args()), 0);
    ASSERT_LT(unit_block(10)->lub_buf_size, static_cast<int64_t>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(__nuportlib_d_readchar(10), static_cast<unsigned char>(bytes[i])) << i;
    EXPECT_EQ(__nuportlib_d_readchar(10), -2);
}

// READ statements go on after the characters taken, and the other way round.
TEST(ReadChar, InterleavesWithReadStatements) {
    kit::TempDir dir;
    const std::string f = dir.file("lines");
    kit::write_file(f, "12 34\n56\n");
    ASSERT_EQ(open_unit(10, {f, "SEQUENTIAL", "FORMATTED", 0, "OLD"}), 0);
    EXPECT_EQ(__nuportlib_d_readchar(10), '1');
    int32_t v = 0;
    kit::IoBlock blk;
    kit::Items items;
    items.ref(tc_int4, &v).end();
    ASSERT_EQ(for_read_seq_lis(blk, 10, kestle::cf::err_handled, items.items(), items.args()), 0);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(__nuportlib_d_curpos(10), 6) << "after the record READ took";
    EXPECT_EQ(read_codes(10), "53 54 10 -2 ");
}

// A FORTRAN-carriage line still owes its line feed: it is written before
// input is taken from the file.
TEST(ReadChar, EndsTheLineOutputLeftOpen) {
    kit::TempDir dir;
    const std::string f = dir.file("open");
    kit::Keys k;
    k.chars(kw_file, f).chars(kw_carriage, "FORTRAN").end();
    kit::IoBlock blk;
    ASSERT_EQ(for_open(blk, 10, kestle::cf::err_handled, k.desc(), k.args()), 0);
    int32_t v = 5;
    kit::Items items;
    items.ref(tc_int4, &v).end();
    ASSERT_EQ(for_write_seq_lis(blk, 10, kestle::cf::err_handled, items.items(), items.args()), 0);
    const std::string written = kit::read_file(f);
    ASSERT_EQ(written.back(), '\r') << written;
    EXPECT_EQ(__nuportlib_d_readchar(10), -2);
    EXPECT_EQ(kit::read_file(f), written + "\n");
    EXPECT_EQ(__nuportlib_d_readchar(10), -2);
    EXPECT_EQ(kit::read_file(f), written + "\n") << "only once";
}

TEST(ReadChar, FailuresFillTheLastErrorRecord) {
    // The reading end of nothing: a pipe's writing end.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(for_fdopen(fds[1], 10, "", 0), 0);
    EXPECT_EQ(__nuportlib_d_readchar(10), -1);
    const for_last_error &e = last_error();
    EXPECT_EQ(e.error, -1);
    EXPECT_EQ(e.sys_errno, EBADF);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.unit, 0);
    EXPECT_EQ(e.condition, 0);
    // The end of the input.
    ASSERT_TRUE(pipe_unit(11, ""));
    EXPECT_EQ(__nuportlib_d_readchar(11), -2);
    EXPECT_EQ(last_error().error, -2);
    // A unit without a connection, other than 0, 5 and 6.
    errno = 0;
    EXPECT_EQ(__nuportlib_d_readchar(12), -1);
    EXPECT_EQ(last_error().error, 0);
    EXPECT_FALSE(unit_block(12)->lub_connected);
    // The error-handled bit set for the call is gone again.
    EXPECT_FALSE(unit_block(10)->lub_err_handled);
}

// Unit 5 is connected by default to the standard input.
TEST(ReadChar, StandardInputByDefault) {
    kit::ChildOptions o;
    o.stdin_text = "q\r\n";
    const auto r = kit::run_child(
        [] {
            for__preconnected_units_create();
            printf("%s\n", read_codes(5).c_str());
        },
        o);
    EXPECT_EQ(r.out, "113 10 -2 \n") << describe(r);
}

// ---- WRITECHAR ----------------------------------------------------------------

TEST(WriteChar, FormattedSequentialBuildsOneRecord) {
    kit::TempDir dir;
    const std::string f = dir.file("ab");
    ASSERT_EQ(open_unit(10, {f}), 0);
    EXPECT_EQ(__nuportlib_d_writechar(10, 'a'), 0);
    EXPECT_EQ(__nuportlib_d_writechar(10, 'b'), 0);
    EXPECT_EQ(kit::read_file(f), "");
    EXPECT_EQ(unit_block(10)->lub_rectype, 6) << "the record type is the unit's again";
    EXPECT_EQ(close_unit(10), 0);
    EXPECT_EQ(kit::read_file(f), "ab\n");
}

// A record that fills up is written without a line end and the characters
// go on in the next.
TEST(WriteChar, AFullRecordGoesOutAndTheLineGoesOn) {
    kit::TempDir dir;
    const std::string f = dir.file("long");
    ASSERT_EQ(open_unit(10, {f, "SEQUENTIAL", "FORMATTED", 8}), 0);
    std::string text;
    for (int i = 0; i < 30; ++i) text += static_cast<char>('a' + i % 26);
    for (char c : text) ASSERT_EQ(__nuportlib_d_writechar(10, c), 0);
    EXPECT_EQ(close_unit(10), 0);
    EXPECT_EQ(kit::read_file(f), text + "\n");
}

// A WRITE statement after the characters ends their record first.
TEST(WriteChar, AWriteStatementFollows) {
    kit::TempDir dir;
    const std::string f = dir.file("mixed");
    ASSERT_EQ(open_unit(10, {f}), 0);
    ASSERT_EQ(__nuportlib_d_writechar(10, 'z'), 0);
    int32_t v = 5;
    kit::IoBlock blk;
    kit::Items items;
    items.ref(tc_int4, &v).end();
    ASSERT_EQ(for_write_seq_lis(blk, 10, kestle::cf::err_handled, items.items(), items.args()), 0);
    EXPECT_EQ(close_unit(10), 0);
    const std::string content = kit::read_file(f);
    EXPECT_EQ(content.rfind("z", 0), 0u) << content;
    EXPECT_EQ(content.back(), '\n') << content;
    EXPECT_NE(content.find('5'), std::string::npos) << content;
}

TEST(WriteChar, UnformattedUnitsWriteEachByte) {
    kit::TempDir dir;
    const struct Case {
        const char *access;
    } cases[] = {{"STREAM"}, {"SEQUENTIAL"}};
    int32_t unit = 10;
    for (const Case &c : cases) {
        const std::string f = dir.file(std::string("u") + c.access);
        ASSERT_EQ(open_unit(unit, {f, c.access, "UNFORMATTED"}), 0);
        EXPECT_EQ(__nuportlib_d_writechar(unit, 'a'), 0);
        EXPECT_EQ(__nuportlib_d_writechar(unit, '\n'), 0);
        EXPECT_EQ(kit::read_file(f), "a\n") << c.access;
        EXPECT_EQ(__nuportlib_d_curpos(unit), 2) << c.access;
        ++unit;
    }
}

// On the standard output each character is written at once: nothing is
// left for the end of the program, which here never comes.
TEST(WriteChar, TerminalUnitWritesAtOnce) {
    const auto r = kit::run_child([] {
        for__preconnected_units_create();
        __nuportlib_d_writechar(6, 'a');
        (void)!write(STDOUT_FILENO, "|", 1);
        __nuportlib_d_writechar(6, 'b');
        __nuportlib_d_writechar(6, 'c');
        _exit(0);
    });
    EXPECT_EQ(r.out, "a|bc") << describe(r);
}

TEST(WriteChar, RefusedUnitsAndRecordTypes) {
    kit::TempDir dir;
    EXPECT_EQ(__nuportlib_d_writechar(10, 'x'), -1);
    EXPECT_EQ(last_error().error, 0);
    EXPECT_FALSE(unit_block(10)->lub_connected);
    // Segmented records cannot take a character: 44 through the statement
    // error return, as the call had its errors handled.
    const std::string f = dir.file("seg");
    ASSERT_EQ(open_unit(11, {f, "SEQUENTIAL", "UNFORMATTED", 0, "UNKNOWN", "SEGMENTED"}), 0);
    ASSERT_EQ(unit_block(11)->lub_rectype, 3);
    EXPECT_EQ(__nuportlib_d_writechar(11, 'x'), 44);
    EXPECT_EQ(last_error().error, 44);
    const LUB *u = unit_block(11);
    EXPECT_EQ(u->lub_rectype, 3);
    EXPECT_FALSE(u->lub_err_handled);
    EXPECT_EQ(close_unit(11), 0) << "the unit was given back";
}

}  // namespace

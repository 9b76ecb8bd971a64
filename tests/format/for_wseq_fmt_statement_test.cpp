// Formatted sequential WRITE statements across calls and statements: item
// lists split over _xmit calls, ADVANCE=, the dollar descriptor, POS= on a
// stream unit, variable format expressions set between calls, the DT item
// call, and what a statement leaves behind when it fails.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "kestle/core.h"
#include "kestle/units.h"
#include "tests/format/for_wseq_fmt_kit.h"
#include "tests/kit/transfer_keys.h"

namespace {

using wfmt::File;
using wfmt::iostat;
using wfmt::quiet;
using wfmt::unit;
namespace cf = kestle::cf;

// Call boundaries must not show in the records. In (2I3) the values 3 and 4 come from different
// calls, with an empty one between, and still share a record.
TEST(FormattedWriteCalls, AListSplitOverCallsContinuesTheStatement) {
    struct Case {
        const char *format;
        std::vector<std::vector<int32_t>> calls;   // every call but the last ends with type code 2
        std::string file;
    } const cases[] = {
        {"(3I5)", {{1}, {2}, {3}}, "    1    2    3\n"},
        {"(I5)", {{1}, {2}, {3}}, "    1\n    2\n    3\n"},
        {"(2I3)", {{1, 2, 3}, {}, {4, 5}}, "  1  2\n  3  4\n  5\n"},
        {"(I3,:,'|')", {{1}, {}, {}}, "  1\n"},
        {"(I3,:,'|')", {{1}, {2}}, "  1|\n  2\n"},
    };
    // The colon cases show that the end of a call is not the end of the list: after the value 1
    // the format waits at the colon. A later value lets the bar out and reverts; end() with no
    // further value finishes the record without it.
    for (const Case &c : cases) {
        File f;
        kit::IoBlock blk;
        const kit::CharFormat format(c.format);
        std::vector<kit::Items> lists(c.calls.size());
        for (size_t i = 0; i < c.calls.size(); ++i) {
            for (int32_t v : c.calls[i]) lists[i].value(tc_int4, v);
            // Only the last list may close the statement; an earlier end() would release the unit
            // and turn the remaining calls into no-ops.
            if (i + 1 < c.calls.size()) lists[i].more();
            else lists[i].end();
        }
        EXPECT_EQ(wfmt::write(blk, unit, iostat | cf::char_format, lists[0], format.get()), 0) << c.format;
        for (size_t i = 1; i < lists.size(); ++i) {
            EXPECT_NE(blk.blk.io_lub, nullptr) << c.format << ": the statement is still open";
            EXPECT_EQ(for_write_seq_fmt_xmit(blk, lists[i].items(), lists[i].args()), 0) << c.format;
        }
        EXPECT_EQ(blk.blk.io_lub, nullptr) << c.format << ": the unit is released";
        EXPECT_EQ(f.text(), c.file) << c.format;
        // The finished statement left io_lub null in the block, so a further transfer call returns
        // 0 and the value 9 must not reach the file.
        kit::Items late;
        late.value(tc_int4, 9).end();
        EXPECT_EQ(for_write_seq_fmt_xmit(blk, late.items(), late.args()), 0) << "no statement: nothing happens";
        EXPECT_EQ(f.text(), c.file) << c.format;
    }
}

// ADVANCE= comes as the first item of the list.
int32_t write_advance(const char *advance, const char *format, const char *text) {
    kit::Items items;
    items.chars(advance, static_cast<int64_t>(strlen(advance))).chars(text, static_cast<int64_t>(strlen(text))).end();
    // The advance_given flag makes the entry take the first character item as the ADVANCE= value
    // instead of as data.
    return wfmt::write(unit, iostat | cf::advance_given, items, kit::CharFormat(format));
}
// Writes one text item without ADVANCE=, so the statement advances unless its format or the unit's
// rules say otherwise.
int32_t write_text(const char *format, const char *text, uint64_t flags = iostat) {
    kit::Items items;
    items.chars(text, static_cast<int64_t>(strlen(text))).end();
    return wfmt::write(unit, flags, items, kit::CharFormat(format));
}

// Tabs count from where the continuing statement starts, not from the start of the record. In
// (A,TL5,A) cd fills columns 1 and 2, TL5 stops at column 1 and X replaces the c, so ab stays
// intact and the record reads abXd.
TEST(FormattedWriteAdvance, ANonAdvancingRecordIsContinuedByTheNextWrite) {
    struct Case {
        const char *second_format;
        std::vector<const char *> texts;
        std::string file;
    } const cases[] = {
        {"(A)", {"cd"}, "abcd\n"},
        {"(T1,A)", {"cd"}, "abcd\n"},            // column 1 of the statement is the c
        {"(A,TL5,A)", {"cd", "X"}, "abXd\n"},    // TL stops at the statement's first column
        {"(2X,A)", {"cd"}, "ab  cd\n"},
    };
    for (const Case &c : cases) {
        File f;
        ASSERT_EQ(write_advance("NO", "(A)", "ab"), 0);
        EXPECT_EQ(f.text(), "") << "the record stays open";
        kit::Items items;
        for (const char *t : c.texts) items.chars(t, static_cast<int64_t>(strlen(t)));
        items.end();
        EXPECT_EQ(wfmt::write(unit, iostat, items, kit::CharFormat(c.second_format)), 0) << c.second_format;
        EXPECT_EQ(f.text(), c.file) << c.second_format;
    }
}

TEST(FormattedWriteAdvance, TwoNonAdvancingStatementsAndASlashMakeRecords) {
    File f;
    ASSERT_EQ(write_advance("no", "(A)", "ab"), 0);
    // The single item joins the open ab, and the slash completes that record as abcd. The second A
    // has no item left, so the statement ends non-advancing on an empty record, which the ef below
    // then fills.
    ASSERT_EQ(write_advance("NO ", "(A,/,A)", "cd"), 0) << "a slash ends the open record";
    EXPECT_EQ(f.text(), "abcd\n");
    ASSERT_EQ(write_advance("yes", "(A)", "ef"), 0);
    EXPECT_EQ(f.text(), "abcd\nef\n");
}

// Letter case and trailing blanks do not matter, but a leading blank, an abbreviation, a longer
// word or an empty value gives 48.
TEST(FormattedWriteAdvance, TheAdvanceValue) {
    struct Case {
        const char *value;
        int32_t status;
        int32_t advance;
    } const cases[] = {
        {"NO", 0, 0},   {"no ", 0, 0},  {"No", 0, 0},   {"YES", 0, 1}, {"yes   ", 0, 1}, {"N", 48, -1},
        {" NO", 48, -1}, {"", 48, -1},   {"NOPE", 48, -1}, {"Y", 48, -1},
    };
    for (const Case &c : cases) {
        kit::Items items;
        items.chars(c.value, static_cast<int64_t>(strlen(c.value))).end();
        // The call moves these cursors, so it gets copies and the list's own start remains
        // available for the comparison below.
        const int8_t *p = items.items();
        const uint64_t *a = items.args();
        // Starting at -1, which is neither answer, shows that a refused value leaves the result
        // unset.
        int32_t advance = -1;
        EXPECT_EQ(for__write_args(&p, &a, &advance), c.status) << '"' << c.value << '"';
        EXPECT_EQ(advance, c.advance) << '"' << c.value << '"';
        if (c.status == 0) {
            // A character item takes two bytes in the type list, its type code and the code for
            // how its length is passed.
            EXPECT_EQ(p, items.items() + 2) << "the cursors are past the item";
        }

        // The statement takes the same value, or ends with 48 writing nothing.
        File f;
        EXPECT_EQ(write_advance(c.value, "(A)", "ab"), c.status) << '"' << c.value << '"';
        // An accepted NO also leaves the file empty, because its record is still open; only YES
        // puts a line there.
        EXPECT_EQ(f.text(), c.advance == 1 ? "ab\n" : "") << '"' << c.value << '"';
    }
}

// The dollar sends the text to the file at once but leaves out the line end, so the next statement
// carries on the same line. This differs from a non-advancing write, where the file stays empty
// until the record is finished.
TEST(FormattedWriteDollar, TheRecordEndsWithoutItsLineEnd) {
    File f;
    ASSERT_EQ(write_text("(A,$)", "ab"), 0);
    EXPECT_EQ(f.text(), "ab") << "written, without its terminator";
    ASSERT_EQ(write_text("(A)", "cd"), 0);
    EXPECT_EQ(f.text(), "abcd\n");
}

TEST(FormattedWriteDollar, InTheCompatibilityDialectTheStatementIsNonAdvancing) {
    File f;
    // This has to be set before the first write, since it decides whether the dollar writes the
    // record out or holds it open.
    f.lub->lub_nuf_rules = 1;   // stamped by the default open of a statement with control_flags bit 27
    ASSERT_EQ(write_text("(A,$)", "ab"), 0);
    EXPECT_EQ(f.text(), "") << "the record stays open";
    ASSERT_EQ(write_text("(A)", "cd"), 0);
    EXPECT_EQ(f.text(), "abcd\n");
}

// POS= counts bytes from 1, so position 4 after abcdef puts X over the d. Position 9 lies beyond
// the six bytes written, and bytes 7 and 8 read back as nulls; that expected string needs an
// explicit length because a null would otherwise end it.
TEST(FormattedWriteStream, PosWritesHeldOutputThenMovesTheFile) {
    struct Case {
        bool buffered;
        bool open_record;   // the first statement is non-advancing
        int64_t pos;
        std::string file;
    } const cases[] = {
        {true, false, 4, "abcX\n"},
        {true, false, 1, "X\n"},
        {false, false, 4, "abcX\n"},
        // The open record of a non-advancing WRITE is written where it stands.
        {false, true, 4, "abcX\n"},
        {true, true, 9, std::string("abcdef\0\0X\n", 10)},
        {false, true, 7, "abcdefX\n"},
    };
    for (const Case &c : cases) {
        kit::TempDir dir;
        const std::string path = dir.file("s");
        kit::Connection conn = wfmt::default_connection(path, c.buffered);
        conn.stream = true;
        conn.carriage = 3;
        LUB *u = kit::connect_unit(unit, conn);
        ASSERT_EQ(c.open_record ? write_advance("NO", "(A)", "abcdef") : write_text("(A)", "abcdef"), 0);
        // Emptiness is checked here only for a finished record on a buffered unit; without a
        // buffer such a record would already be in the file.
        if (c.buffered && !c.open_record) {
            EXPECT_EQ(kit::read_file(path), "") << "held in the buffer";
        }
        kit::TransferKeys keys;
        keys.pos(c.pos);
        kit::Items items;
        items.chars("X", 1).end();
        kit::IoBlock blk;
        // The keys are passed after the format, and has_key_list announces them. The temporary
        // format lasts until the end of the full expression, which covers the call that uses it.
        EXPECT_EQ(for_write_seq_fmt(blk, unit, kit::flags({iostat, cf::char_format, cf::has_key_list}), items.items(),
                                    items.args(), kit::CharFormat("(A)").get(), keys.desc(), keys.args()),
                  0);
        // Sends out what the unit still holds, since on a buffered unit the new record might not
        // yet be in the file when it is read back.
        EXPECT_EQ(for__write_output(u, nullptr, 0) >= 0, true);
        // What lies after the new record depends on whether the record
        // layer cut the file after it; the bytes up to it do not.
        EXPECT_EQ(kit::read_file(path).substr(0, c.file.size()), c.file) << "pos " << c.pos << (c.buffered ? " buffered" : "");
    }
}

TEST(FormattedWriteErrors, AReadOnlyConnectionRefusesTheFirstWrite) {
    File f;
    kit::write_file(f.path, "kept\n");
    ASSERT_EQ(chmod(f.path.c_str(), 0444), 0);
    // What OPEN without ACTION= gives a file it may only read: a read-only
    // descriptor and the read-only bits.
    kit::Connection conn = wfmt::default_connection(f.path);
    // The descriptor itself is read-only, so the refusal does not hang on the file mode, which
    // some users can override.
    conn.fd = open(f.path.c_str(), O_RDONLY);
    LUB *u = kit::connect_unit(unit, conn);
    // The connection settings do not carry these bits, so they are set on the unit after
    // connecting and before the first write.
    u->lub_action_read = u->lub_readonly = 1;
    EXPECT_EQ(write_text("(A)", "x"), 47);
    EXPECT_EQ(f.text(), "kept\n");
}

// The slash finishes a record before the next item is looked at, so 1 and 2 are in the file when
// the third field fails. E9.2 fails because its item is an integer; the I2 case shows that the
// same layout succeeds with a matching item.
TEST(FormattedWriteErrors, RecordsBeforeAFailingItemStayWritten) {
    struct Case {
        const char *format;
        int32_t status;
        std::string file;
    } const cases[] = {
        {"(I2/I2/E9.2)", 61, " 1\n 2\n"},
        {"(I2/I2/DT)", 48, " 1\n 2\n"},   // the item names no child procedure
        {"(I2/I2/I2)", 0, " 1\n 2\n 3\n"},
    };
    static const int64_t dt_value[2] = {0, 0};
    for (const Case &c : cases) {
        File f;
        kit::Items items;
        items.value(tc_int4, 1).value(tc_int4, 2);
        // The item has to match the last descriptor: DT takes a derived-type item, here with a
        // null procedure, and the other formats take an integer.
        if (std::string(c.format).find("DT") != std::string::npos) items.udio(nullptr, dt_value, 64);
        else items.value(tc_int4, 3);
        items.end();
        EXPECT_EQ(wfmt::write(unit, iostat, items, kit::CharFormat(c.format)), c.status) << c.format;
        EXPECT_EQ(f.text(), c.file) << c.format;
    }
}

// Ten columns are usable, so I5 with I6 and 8X with I3 both need one too many. An overflowing
// record leaves nothing of itself in the file, while a record ended earlier by a slash remains.
TEST(FormattedWriteErrors, ARecordThatCannotGrowGives66) {
    struct Case {
        const char *format;
        int32_t status;
        std::string file;
    } const cases[] = {
        {"(I5,I6)", 66, ""},
        {"(11('x'),I1)", 66, ""},
        {"(I2/11('x'),I1)", 66, " 1\n"},
        {"(I2/10('x')/I1)", 0, " 1\nxxxxxxxxxx\n2\n"},   // 10 columns: RECL 11 less the terminator
        {"(I2/8X,I3)", 66, " 1\n"},
    };
    for (const Case &c : cases) {
        kit::TempDir dir;
        const std::string path = dir.file("f");
        kit::Connection conn = wfmt::default_connection(path);
        conn.recl = 11;
        // With the default length the record could grow and these cases would not fail, so the
        // length must count as given by the program.
        conn.recl_default = false;   // RECL= was given
        kit::connect_unit(unit, conn);
        kit::Items items;
        items.value(tc_int4, 1).value(tc_int4, 2).end();
        EXPECT_EQ(wfmt::write(unit, iostat, items, kit::CharFormat(c.format)), c.status) << c.format;
        EXPECT_EQ(kit::read_file(path), c.file) << c.format;
    }
}

// The value 100 does not fit I2 and becomes two asterisks. Unlike the errors above, this one does
// not stop the statement: 5 is still written, and 63 is returned afterwards unless
// ignore_output_conv is set.
TEST(FormattedWriteErrors, AnOutputConversionErrorIsReportedAtTheEnd) {
    auto statement = [](uint64_t flags) {
        kit::Items items;
        items.value(tc_int4, 100).value(tc_int4, 5).end();
        return wfmt::write(unit, flags, items, kit::CharFormat("(I2)"));
    };
    {
        File f;
        EXPECT_EQ(statement(iostat), 63);
        EXPECT_EQ(f.text(), "**\n 5\n") << "every record is written";
    }
    {
        File f;
        EXPECT_EQ(statement(iostat | cf::ignore_output_conv), 0);
        EXPECT_EQ(f.text(), "**\n 5\n");
    }
    kit::TempDir dir;
    const kit::ChildResult r = kit::run_child(
        [&] {
            kit::connect_unit(unit, wfmt::default_connection(dir.file("c")));
            statement(0);
            fputs("went on\n", stdout);
        },
        quiet());
    // Even without a handled condition this error only prints its message; the process runs on and
    // exits with 0.
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.err.rfind("viruvi: error (63): output conversion error, unit 10, file ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "went on\n");
    EXPECT_EQ(kit::read_file(dir.file("c")), "**\n 5\n");
}

TEST(FormattedWriteErrors, AFailingSeekBackOverReadAheadInputGives38) {
    // A unit whose last READ was non-advancing left input read ahead; the
    // descriptor cannot seek, so the input cannot be given back.
    int pipe_fds[2];
    // A pipe cannot seek, so the attempt to move back fails with ESPIPE.
    ASSERT_EQ(pipe(pipe_fds), 0);
    kit::TempDir dir;
    kit::Connection conn = wfmt::default_connection(dir.file("p"));
    conn.fd = pipe_fds[1];
    LUB *u = kit::connect_unit(unit, conn);
    // The unit is marked seekable although its descriptor is not, so that the seek is tried and
    // its failure reported.
    u->lub_seekable = 1;
    u->lub_read_ahead = 1;
    u->lub_readahead = 3;
    // Together with the two read-ahead fields this imitates a preceding READ, which makes the next
    // write first give the unread input back.
    u->lub_a_file_entry->read_flag = 1;
    EXPECT_EQ(write_text("(A)", "x"), 38);
    EXPECT_EQ(for__static_threadstor_private.last_error.sys_errno, ESPIPE);
    // The reading state is cleared even though the seek failed.
    EXPECT_EQ(u->lub_a_file_entry->read_flag, 0);
    close(pipe_fds[0]);
}

// A VFE table slot holds the address of the width variable.
TEST(FormattedWriteVfe, AWidthChangedBetweenCallsIsTakenByTheNextCall) {
    struct Case {
        const char *what;
        bool leading_i5;   // (I5,I<W>), else (I<W>) with reversion between the calls
        std::string file;
    } const cases[] = {
        {"(I5,I<W>)", true, "    1  2\n"},
        {"(I<W>)", false, " 1\n   2\n"},
    };
    for (const Case &c : cases) {
        File f;
        int32_t width = 2;
        void *table[2] = {&width, nullptr};
        kit::IoBlock blk;
        // The table must be in the block before the first call, because the format refers to the
        // width through it and not by value.
        blk.blk.io_vfe_table = table;
        kit::Format format;
        format.start();
        if (c.leading_i5) format.item(op_iwm, 1, 5, 1);
        format.vfe(op_iwm, {{2, 0}}, 1, 0, 1).end();
        kit::Items first, second;
        first.value(tc_int4, 1).more();
        second.value(tc_int4, 2).end();
        ASSERT_EQ(for_write_seq_fmt(blk, unit, iostat, first.items(), first.args(), format.data()), 0) << c.what;
        // The change must fall between the two calls. In the first case I5 has used up the only
        // value, so W must not be read before the next call: width 3 gives "  2", where a width
        // fetched early would still be 2. In the second, 1 was written with width 2, and after
        // reversion 2 takes width 4.
        width = c.leading_i5 ? 3 : 4;   // compiled code's turn
        ASSERT_EQ(for_write_seq_fmt_xmit(blk, second.items(), second.args()), 0) << c.what;
        EXPECT_EQ(f.text(), c.file) << c.what;
    }
}

// The statement's SIGN= and ROUND= and the converter option of
// control_flags bit 40 reach the fields through the ISB.
TEST(FormattedWriteModes, SpecifiersAndOptionsReachTheFields) {
    struct Case {
        const char *what;
        const char *format;
        double value;
        const char *sign;
        const char *round;
        uint64_t flags;
        std::string file;
    } const cases[] = {
        {"plain", "(F5.1)", 0.25, nullptr, nullptr, 0, "  0.2\n"},
        {"SIGN='PLUS'", "(F5.1)", 0.25, "PLUS", nullptr, 0, " +0.2\n"},
        {"SIGN='PLUS', SS in the format", "(SS,F5.1)", 0.25, "PLUS", nullptr, 0, "  0.2\n"},
        {"ROUND='UP'", "(F5.1)", 0.21, nullptr, "UP", 0, "  0.3\n"},
        {"ROUND='UP', RD in the format", "(RD,F5.1)", 0.29, nullptr, "UP", 0, "  0.2\n"},
        {"a negative zero result", "(F5.1)", -0.01, nullptr, nullptr, 0, "  0.0\n"},
        {"a negative zero result, option 40", "(F5.1)", -0.01, nullptr, nullptr, cf::converter_option_40, " -0.0\n"},
    };
    for (const Case &c : cases) {
        File f;
        kit::TransferKeys keys;
        // Specifiers a case does not name are left out, so the plain case passes an empty key list
        // with has_key_list still set.
        if (c.sign != nullptr) keys.sign(c.sign);
        if (c.round != nullptr) keys.round(c.round);
        kit::Items items;
        items.value(tc_real8, c.value).end();
        kit::IoBlock blk;
        const kit::CharFormat format(c.format);
        EXPECT_EQ(for_write_seq_fmt(blk, unit, kit::flags({iostat, cf::char_format, cf::has_key_list, c.flags}),
                                    items.items(), items.args(), format.get(), keys.desc(), keys.args()),
                  0)
            << c.what;
        EXPECT_EQ(f.text(), c.file) << c.what;
    }
}

}  // namespace

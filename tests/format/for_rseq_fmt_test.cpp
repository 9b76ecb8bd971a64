// Formatted sequential READ statements: records and the end of the file,
// the connection checks, ADVANCE=, SIZE= and EOR=, the specifiers of the
// statement, and the position of stream units.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "kestle/types/file_entry.h"
#include "tests/format/for_rseq_fmt_kit.h"
#include "tests/kit/child.h"

namespace {

using rfmt::Chars;
using rfmt::Input;
namespace cf = kestle::cf;

// Sets the bits for errors, end of file and end of record, so a failing statement returns its
// status for the test to compare instead of ending the program.
constexpr uint64_t std_iostat = rfmt::iostat | rfmt::standard;

// READ (unit, fmt [, ADVANCE=adv] [, SIZE=n]) item, with the given flags.
struct Read {
    const char *format = "(A)";
    const char *advance = nullptr;   // the ADVANCE= value, when given
    int32_t *size = nullptr;
    uint64_t flags = std_iostat;
    int32_t unit = rfmt::unit;

    // Builds the argument list in the order the flag bits promise: ADVANCE= value, SIZE= variable,
    // data item. An item pushed without its bit, or a bit set without its item, would make the
    // call take one argument for another. A null advance or size leaves out both item and bit.
    template <size_t N>
    int32_t into(Chars<N> &c, kit::TransferKeys *keys = nullptr) const {
        kit::Items items;
        uint64_t f = flags;
        if (advance != nullptr) {
            items.chars(advance, static_cast<int64_t>(strlen(advance)));
            f |= rfmt::advance;
        }
        if (size != nullptr) {
            items.ref(tc_int4, size);
            f |= rfmt::size;
        }
        items.chars(c.v, N).end();
        const kit::CharFormat fmt(format);
        return keys != nullptr ? rfmt::read(unit, f, items, fmt, *keys) : rfmt::read(unit, f, items, fmt);
    }
};

TEST(FormattedReadRecords, ALastLineWithoutLineFeedThenTheEndOfFile) {
    Input in("a\nb");
    Chars<1> c;
    // Just the end-of-file condition is handled here, so an error in either of the first two reads
    // would end the program rather than return a status.
    const Read r{.flags = cf::end_handled | rfmt::standard};
    ASSERT_EQ(r.into(c), 0);
    EXPECT_EQ(c.str(), "a");
    ASSERT_EQ(r.into(c), 0);
    EXPECT_EQ(c.str(), "b");
    EXPECT_EQ(r.into(c), -1) << "END= takes the end of the file";
    // The record number names the next record: it starts at 1, goes up once for "a" and once for
    // "b", and the read that hits the end of the file leaves it at 3.
    EXPECT_EQ(in.lub->lub_recnum, 3) << "two records read";
}

TEST(FormattedReadRecords, AnUnhandledEndOfFileEndsTheProgram) {
    // With no handler bits the read does not return, so it runs in a child process, whose exit
    // status is the message number, 24.
    const kit::ChildResult r = kit::run_child([] {
        Input in("");
        Chars<1> c;
        Read{.flags = rfmt::standard}.into(c);
    });
    EXPECT_TRUE(r.exited && r.status == 24) << describe(r);
    EXPECT_NE(r.err.find("viruvi: severe (24): end-of-file during read, unit 10, file "), std::string::npos) << r.err;
}

TEST(FormattedReadRecords, ConnectionChecks) {
    struct Case {
        const char *what;
        kit::Connection c;
        bool dialect;
        int32_t status;
    };
    const Case cases[] = {
        {"an unformatted unit", {.name = "", .formatted = false, .rectype = 6}, false, 31},
        {"a direct-access unit", {.name = "", .recl = 8, .rectype = 1, .direct = true}, false, 31},
        {"a direct-access unit in the compatibility dialect", {.name = "", .recl = 8, .rectype = 1, .direct = true}, true, 0},
    };
    for (const Case &k : cases) {
        Input in("abcdefgh", k.c);
        // Set after the connection and before the read, because the statement checks it: the same
        // direct-access connection gives 31 without it and 0 with it.
        in.lub->lub_nuf_rules = k.dialect;
        Chars<1> c;
        EXPECT_EQ(Read{}.into(c), k.status) << k.what;
    }
}

TEST(NonAdvancingRead, TwoReadsShareARecordAndAThirdFindsItsEnd) {
    Input in("abcd\nnext\n");
    Chars<2> c;
    int32_t n = -1;
    const Read r{.advance = "NO", .size = &n};
    ASSERT_EQ(r.into(c), 0);
    EXPECT_EQ(c.str(), "ab");
    EXPECT_EQ(n, 2);
    ASSERT_EQ(r.into(c), 0);
    EXPECT_EQ(c.str(), "cd");
    // The position stands after "cd" with nothing left, so SIZE= gets 0. This read also finishes
    // the record; that is why the advancing read below gets "next" and not an empty line.
    EXPECT_EQ(r.into(c), -2) << "the end of the record";
    EXPECT_EQ(n, 0);
    Chars<4> line;
    ASSERT_EQ(Read{}.into(line), 0);
    EXPECT_EQ(line.str(), "next") << "the next READ starts a new record";
}

TEST(NonAdvancingRead, AShortRecordIsPaddedAndTakesTheEndOfRecordBranch) {
    Input in("ab\nnext\n");
    Chars<3> c;
    int32_t n = -1;
    // The value is taken in lower case and with a trailing blank. SIZE= counts the 2 characters
    // that came from the record, not the blank that pads the third.
    EXPECT_EQ((Read{.advance = "no ", .size = &n, .flags = cf::eor_handled | rfmt::standard}).into(c), -2);
    EXPECT_EQ(c.str(), "ab ");
    EXPECT_EQ(n, 2);
    Chars<4> line;
    ASSERT_EQ(Read{}.into(line), 0);
    EXPECT_EQ(line.str(), "next");
}

TEST(NonAdvancingRead, TabsCountFromWhereTheReadResumes) {
    Input in("abcdef\n");
    Chars<2> c;
    ASSERT_EQ((Read{.advance = "NO"}).into(c), 0);
    Chars<1> d;
    // The first read took "ab", so column 1 of this statement is "c" and T2 lands on "d". Counted
    // from the start of the record, T2 would give "b".
    ASSERT_EQ((Read{.format = "(T2,A1)"}).into(d), 0);
    EXPECT_EQ(d.str(), "d");
}

TEST(NonAdvancingRead, AdvanceValuesAndEndOfRecordWithAdvancing) {
    struct Case {
        const char *advance;
        uint64_t flags;
        int32_t status;
    };
    // Case and trailing blanks do not matter, but a leading blank, an abbreviation or an empty
    // value gives 48. EOR= on an advancing read gives 784 when the END= bit is absent; with all
    // three bits set the flags are the same as for IOSTAT=, and the read is accepted.
    const Case cases[] = {
        {"MAYBE", std_iostat, 48},
        {"N", std_iostat, 48},
        {"", std_iostat, 48},
        {" NO", std_iostat, 48},
        {"yes", std_iostat, 0},
        {"Yes  ", cf::err_handled | cf::eor_handled | rfmt::standard, 784},
        {nullptr, cf::err_handled | cf::eor_handled | rfmt::standard, 784},
        {nullptr, std_iostat, 0},   // EOR= beside ERR= and END=
    };
    for (const Case &k : cases) {
        Input in("abc\n");
        Chars<3> c;
        EXPECT_EQ((Read{.advance = k.advance, .flags = k.flags}).into(c), k.status)
            << (k.advance != nullptr ? k.advance : "(none)");
    }
}

TEST(NonAdvancingRead, AfterANonAdvancingWriteOnlyStandardInputMayRead) {
    for (int32_t unit : {10, 5}) {
        Input in("", {}, unit);
        kit::Items out;
        out.chars("NO", 2).chars("x", 1).end();
        ASSERT_EQ(for_write_seq_fmt(kit::IoBlock(), unit, rfmt::iostat | cf::advance_given | cf::char_format,
                                    out.items(), out.args(), kit::CharFormat("(A)").get()),
                  0);
        // The list holds the ADVANCE= value and no data item, so the status comes from the change
        // from writing to reading, not from a transfer.
        kit::Items none;
        none.chars("NO", 2).end();
        const int32_t r = rfmt::read(unit, std_iostat | rfmt::advance, none, kit::CharFormat("(A)"));
        EXPECT_EQ(r, unit == 10 ? 126 : 0) << unit;
    }
}

TEST(NonAdvancingRead, ASizeVariableMustBeAnInteger) {
    Input in("abc\n");
    float n = 0;
    Chars<3> c;
    kit::Items items;
    // Listed by hand because the size member of Read is an int32_t pointer and cannot carry a REAL
    // variable.
    items.chars("NO", 2).ref(tc_real4, &n).chars(c.v, 3).end();
    EXPECT_EQ(rfmt::read(rfmt::unit, std_iostat | rfmt::advance | rfmt::size, items, kit::CharFormat("(A)")), 763);
}

TEST(NonAdvancingRead, WithoutItemsAtTheEndOfTheFileItEndsQuietly) {
    // On unit 0 too: the unit is released, and the next statement on it runs.
    for (int32_t unit : {10, 0}) {
        Input in("", {}, unit);
        kit::Items none;
        none.chars("NO", 2).end();
        // No condition is handled, so reporting the end of the file here would end the test
        // program itself. The read below, which has an item to fill, does get -1.
        EXPECT_EQ(rfmt::read(unit, rfmt::standard | rfmt::advance, none, kit::CharFormat("(A)")), 0) << unit;
        Chars<1> c;
        EXPECT_EQ((Read{.flags = cf::end_handled | rfmt::standard, .unit = unit}).into(c), -1) << unit;
    }
}

TEST(FormattedReadRecords, AWriteAfterAReadLandsWhereReadingStopped) {
    Input in("one\ntwo\nthree\n");
    Chars<3> c;
    ASSERT_EQ(Read{}.into(c), 0);
    EXPECT_EQ(c.str(), "one");
    kit::Items out;
    out.chars("TWO", 3).end();
    // The 14-byte file fits in the 8192-byte buffer, so the write has to go to byte offset 4, just
    // after "one" and its line feed, wherever the file itself was read up to. "TWO" is as long as
    // the text it replaces, which keeps "three" in place.
    ASSERT_EQ(for_write_seq_fmt(kit::IoBlock(), rfmt::unit, rfmt::iostat | cf::char_format, out.items(), out.args(),
                                kit::CharFormat("(A)").get()),
              0);
    EXPECT_EQ(kit::read_file(in.path), "one\nTWO\nthree\n");
}

TEST(ReadSpecifiers, BlankAndPadForOneStatement) {
    Input in("1\n1\n1\n");
    int32_t v = 0;
    // Each call reads one record holding a single "1" under I5. Padded, the field is "1" and four
    // blanks: 10000 when blanks count as zeros, 1 when they are ignored. Without padding the
    // record is four characters short, which gives 67.
    const auto read_i5 = [&](kit::TransferKeys &keys, uint64_t flags) {
        kit::Items items;
        items.ref(tc_int4, &v).end();
        return rfmt::read(rfmt::unit, flags, items, kit::CharFormat("(I5)"), keys);
    };
    kit::TransferKeys zero, null, no_pad;
    zero.blank("ZERO");
    null.blank("null");
    no_pad.pad("NO");
    ASSERT_EQ(read_i5(zero, std_iostat), 0);
    EXPECT_EQ(v, 10000);
    ASSERT_EQ(read_i5(null, std_iostat), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(read_i5(no_pad, std_iostat), 67);
    EXPECT_EQ(in.lub->lub_pad_yes, 1) << "the unit's own PAD mode is back after the statement";
}

TEST(ReadSpecifiers, PadUnderTheOlderRulesIsRefusedWithANote) {
    const kit::ChildResult r = kit::run_child([] {
        // The mode is standard semantics off, PAD off, BLANK='NULL' on, and the statement below
        // leaves out the standard bit to match.
        Input in("123\n", {false, false, true});
        int32_t v = 0;
        kit::Items items;
        items.ref(tc_int4, &v).end();
        kit::TransferKeys keys;
        keys.pad("YES");
        // The refused specifier is not an error: the status stays 0, and the note goes to standard
        // error, which the parent searches.
        const int32_t s = rfmt::read(rfmt::unit, rfmt::iostat, items, kit::CharFormat("(I10)"), keys);
        printf("%d %d\n", s, v);
    });
    ASSERT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "0 123\n") << "the field is cut, not padded";
    EXPECT_NE(r.err.find("info (764): PAD= specifier not allowed with 'f77rtl'"), std::string::npos) << r.err;
}

TEST(StreamRead, PositionsInsideAndOutsideTheBuffer) {
    std::string text;
    for (int k = 0; k < 10; ++k) text += std::string(9, static_cast<char>('a' + k)) + "\n";
    Input in(text, {.name = "", .recl = 16, .buffer = 24, .rectype = 6, .stream = true, .recl_default = true});
    struct Step {
        int64_t pos;   // 0: no POS=
        const char *got;
    };
    // Line k, from 0, covers bytes 10k+1 to 10k+10. Byte 95 is in the "j" line, far outside a
    // 24-byte buffer, and byte 12 goes back again. A step without POS= continues at the line after
    // the last one read: after byte 12 that is byte 21, "cc".
    const Step steps[] = {{0, "aa"}, {0, "bb"}, {95, "jj"}, {12, "bb"}, {0, "cc"}, {23, "cc"}};
    for (const Step &s : steps) {
        Chars<2> c;
        kit::TransferKeys keys;
        if (s.pos != 0) keys.pos(s.pos);
        ASSERT_EQ(Read{}.into(c, &keys), 0) << s.pos;
        EXPECT_EQ(c.str(), s.got) << s.pos;
    }
}

TEST(StreamRead, AUnitThatCannotSeekRefusesAPositionOutsideItsBuffer) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    (void)!write(fds[1], "abc\ndef\n", 8);
    // With the write end closed, a read past the 8 bytes finds the end of the file; left open, it
    // would wait for more data.
    close(fds[1]);
    LUB *u = rfmt::formatted_unit(kit::connect_unit(
        rfmt::unit, {.name = "pipe", .fd = fds[0], .recl = 16, .buffer = 24, .rectype = 6, .stream = true}));
    ASSERT_NE(u, nullptr);
    Chars<3> c;
    kit::TransferKeys at_5, at_100;
    // Positions count from 1: "abc" and its line feed are bytes 1 to 4, so 5 is the "d" of "def".
    at_5.pos(5);
    at_100.pos(100);
    ASSERT_EQ(Read{}.into(c), 0);
    EXPECT_EQ(c.str(), "abc");
    ASSERT_EQ(Read{}.into(c, &at_5), 0) << "byte 5 is in the buffer";
    EXPECT_EQ(c.str(), "def");
    // Byte 100 was never buffered and a pipe cannot seek to it, so the statement fails with 111.
    EXPECT_EQ(Read{}.into(c, &at_100), 111);
}

// Standard input, read by a formatted READ of unit 5 connected to it.
void read_standard_input(bool terminal) {
    LUB *u = rfmt::formatted_unit(kit::connect_unit(
        5, {.name = "stdin", .fd = 0, .recl = 134, .buffer = 8192, .rectype = 6, .layout = terminal ? 1 : -1}));
    Chars<5> c;
    const int32_t s = Read{.unit = 5}.into(c);
    printf("%d [%s]\n", s, c.str().c_str());
    if (terminal) {
        char next[64];
        // Reads the descriptor directly: the second line must still be there and not have been
        // taken into the unit's buffer.
        const ssize_t n = read(0, next, sizeof next);
        printf("next [%.*s]\n", n > 0 ? static_cast<int>(n) : 0, next);
    } else {
        // The offset shows how much of the file the statement used up, which is what another
        // reader of the same descriptor would see.
        printf("offset %ld\n", static_cast<long>(lseek(0, 0, SEEK_CUR)));
    }
    (void)u;
}

TEST(StandardInputRead, OneReadTakesOneLine) {
    kit::ChildOptions tty;
    tty.stdin_terminal = true;
    tty.stdin_text = "first\nsecond\n";
    kit::ChildResult r = kit::run_child([] { read_standard_input(true); }, tty);
    ASSERT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "0 [first]\nnext [second\n]\n");
    kit::ChildOptions file;
    file.stdin_text = "first line\nsecond\n";
    r = kit::run_child([] { read_standard_input(false); }, file);
    ASSERT_TRUE(r.exited && r.status == 0) << describe(r);
    // Offset 11 is the ten characters of "first line" and its line feed. The item takes five and
    // the rest of the record is skipped, yet the second line is not used up, although the
    // 8192-byte buffer has room for it.
    EXPECT_EQ(r.out, "0 [first]\noffset 11\n");
}

}  // namespace

// Unformatted sequential READ at its edges: the statement's refusals, the
// end of the file without a handler, failed conversions, records cut short
// and positions a pipe cannot reach.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "kestle/records.h"
#include "kestle/types/lub.h"
#include "tests/kit/child.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/transfer_keys.h"
#include "tests/kit/units.h"

namespace {

using namespace std::string_literals;
namespace cf = kestle::cf;

// With both flags the statement hands its status back to the caller. The tests that pass 0 instead
// leave conditions unhandled, which can end the process, and so they run in a child.
constexpr uint64_t iostat = cf::err_handled | cf::end_handled;

kit::Connection unformatted(const std::string &path) {
    return {.name = path, .formatted = false, .recl = 132, .rectype = 4, .recl_default = true};
}

int32_t read(int32_t unit, kit::Items &items, uint64_t flags = iostat) {
    kit::IoBlock blk;
    return for_read_seq(blk, unit, flags, items.items(), items.args());
}

std::string word(int32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); }

TEST(UnformattedReadErrors, FormattedUnitsAndFormattedModesAreRefused) {
    kit::TempDir dir;
    kit::write_file(dir.file("f"), "text\n");
    kit::write_file(dir.file("u"), word(1) + "x" + word(1));
    ASSERT_NE(kit::connect_unit(10, {.name = dir.file("f"), .recl = 132}), nullptr);
    ASSERT_NE(kit::connect_unit(11, unformatted(dir.file("u"))), nullptr);
    char c = 0;
    kit::Items it;
    it.chars(&c, 1).end();
    // Unit 10 was connected as formatted, the default of the kit, so the unformatted READ is
    // refused.
    EXPECT_EQ(read(10, it), 31) << "256 returns IOSTAT 31";
    // BLANK= belongs to formatted transfer, so either value gets 114. Unit 11 holds a single
    // record, and its x can still be read below because the refused statements did not move the
    // file.
    for (const char *blank : {"NULL", "ZERO"}) {
        kit::TransferKeys keys;
        keys.blank(blank);
        kit::IoBlock blk;
        EXPECT_EQ(for_read_seq(blk, 11, kit::flags({iostat, cf::has_key_list}), it.items(), it.args(), keys.desc(),
                               keys.args()),
                  114)
            << blank;
    }
    ASSERT_EQ(read(11, it), 0) << "the refused statements read nothing";
    EXPECT_EQ(c, 'x');
}

TEST(UnformattedReadErrors, TheEndOfTheFileWithoutAHandlerEndsTheRun) {
    kit::TempDir dir;
    const std::string path = dir.file("empty.dat");
    kit::write_file(path, "");
    const kit::ChildResult r = kit::run_child([&] {
        kit::connect_unit(10, unformatted(path));
        int32_t i = 0;
        kit::Items it;
        it.ref(tc_int4, &i).end();
        read(10, it, 0);
        // Reached only if the READ returns, so status 24 shows that the run ended inside it.
        _exit(0);
    });
    EXPECT_TRUE(r.exited && r.status == 24) << describe(r);
    EXPECT_NE(r.err.find("viruvi: severe (24): end-of-file during read, unit 10, file " + path), std::string::npos)
        << describe(r);
}

TEST(UnformattedReadErrors, AVaxReservedOperandIsReportedAndTheReadSucceeds) {
    kit::TempDir dir;
    const std::string path = dir.file("vax.dat");
    // VAX F stores its 16-bit words low byte first: 00 80 gives 0x8000, a sign bit with a zero
    // exponent, which is the reserved operand; 80 40 gives 0x4080, which is 1.0.
    kit::write_file(path, word(8) + "\0\x80\0\0" "\x80\x40\0\0"s + word(8));
    const kit::ChildResult r = kit::run_child([&] {
        LUB *u = kit::connect_unit(10, unformatted(path));
        u->lub_convert = 2;   // VAX F/D
        u->lub_convert_active = 1;
        float bad = 0, one = 0;
        kit::Items it;
        it.ref(tc_real4, &bad).ref(tc_real4, &one).end();
        const int32_t status = read(10, it, 0);
        // The failed item must not stop the list: the status is 0 and the value after it is still
        // converted.
        _exit(status == 0 && one == 1.0f ? 0 : 1);
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_NE(r.err.find("info (95): floating point conversion failed"), std::string::npos) << describe(r);
}

TEST(UnformattedReadErrors, ForeignArraysAreConvertedElementByElement) {
    kit::TempDir dir;
    const std::string path = dir.file("ibm.dat");
    // IBM short 1.0 and -2.0, stored big-endian.
    kit::write_file(path, "\0\0\0\x10"s "\x41\x10\0\0" "\xc1\x20\0\0" "\x41\x10\0\0" "\xc1\x20\0\0"s "\0\0\0\x10"s);
    kit::Connection c = unformatted(path);
    c.big_endian = true;
    LUB *u = kit::connect_unit(10, c);
    ASSERT_NE(u, nullptr);
    u->lub_convert = 3;
    u->lub_convert_active = 1;
    float z[4] = {};
    kit::Items it;
    // Two complex elements 8 bytes apart are four reals, and the parts must be swapped and
    // converted one by one. IBM 0x41100000 has exponent 0x41 - 64 = 1 and fraction 1/16, so 16 *
    // 1/16 = 1.0.
    it.array(tc_complex4, z, {{1, 2, 8}}).end();
    ASSERT_EQ(read(10, it), 0);
    EXPECT_EQ(z[0], 1.0f);
    EXPECT_EQ(z[1], -2.0f);
    EXPECT_EQ(z[2], 1.0f);
    EXPECT_EQ(z[3], -2.0f);
}

TEST(UnformattedReadErrors, AFailedSkipOfALongRecordIsAReadError) {
    kit::TempDir dir;
    // A long record of two subrecords whose file ends after the first.
    const std::string path = dir.file("cut.dat");
    // The negative leading word says that another subrecord follows, but the file ends after this
    // one. The item gets its byte from the first 20, and the failure comes when the READ passes
    // over the rest of the record.
    kit::write_file(path, word(-20) + std::string(20, 'a') + word(20));
    LUB *u = kit::connect_unit(10, unformatted(path));
    ASSERT_NE(u, nullptr);
    u->lub_blocksize = 8;
    char c = 0;
    kit::Items it;
    it.chars(&c, 1).end();
    EXPECT_EQ(read(10, it), 39);
    EXPECT_EQ(c, 'a');
    EXPECT_EQ(u->lub_stmt_active, 0) << "released";
}

TEST(UnformattedReadErrors, ALongRecordShorterThanTheList) {
    kit::TempDir dir;
    const std::string path = dir.file("l.dat");
    // The first record is 10 + 5 = 15 bytes in two subrecords; a negative leading word marks a
    // successor, a negative trailing one a predecessor. Asking for 16 gives 67 with 15 bytes
    // delivered, and the next READ must start at the z record, past the failed one.
    kit::write_file(path, word(-10) + "0123456789" + word(10) + word(5) + "abcde" + word(-5) + word(1) + "z" + word(1));
    LUB *u = kit::connect_unit(10, unformatted(path));
    ASSERT_NE(u, nullptr);
    u->lub_blocksize = 8;
    std::string all(16, '\0');
    char z = 0;
    kit::Items it, one;
    it.chars(all.data(), 16).end();
    one.chars(&z, 1).end();
    EXPECT_EQ(read(10, it), 67);
    EXPECT_EQ(all.substr(0, 15), "0123456789abcde");
    ASSERT_EQ(read(10, one), 0);
    EXPECT_EQ(z, 'z');
}

TEST(UnformattedReadErrors, AnEndOfFileRecordEndsTheFile) {
    kit::TempDir dir;
    const std::string path = dir.file("z.dat");
    // A record holding just the byte 0x1a returns -1 like an end of file, yet it is consumed: the
    // second READ goes on with the x record.
    kit::write_file(path, word(1) + "\x1a" + word(1) + word(1) + "x" + word(1));
    ASSERT_NE(kit::connect_unit(10, unformatted(path)), nullptr);
    char c = 0;
    kit::Items it;
    it.chars(&c, 1).end();
    EXPECT_EQ(read(10, it), -1);
    ASSERT_EQ(read(10, it), 0) << "the record after the mark";
    EXPECT_EQ(c, 'x');
}

TEST(UnformattedReadErrors, APipeCannotBePositionedOutsideItsBuffer) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "abcdef", 6), 6);
    // With the write end closed the reader sees the end after six bytes instead of waiting for
    // more.
    close(fds[1]);
    ASSERT_NE(kit::connect_unit(10, {.name = "pipe", .fd = fds[0], .formatted = false, .recl = 132, .rectype = 5,
                                     .stream = true}),
              nullptr);
    char two[2] = {};
    kit::Items it;
    it.chars(two, 2).end();
    ASSERT_EQ(read(10, it), 0);
    auto at = [&](int64_t pos) {
        kit::TransferKeys keys;
        keys.pos(pos);
        kit::IoBlock blk;
        return for_read_seq(blk, 10, kit::flags({iostat, cf::has_key_list}), it.items(), it.args(), keys.desc(),
                            keys.args());
    };
    // Positions count from 1, so 5 means the bytes ef. Going back to 1 works because the buffer
    // still holds the input; 40 lies beyond the six bytes and gives 111, since a pipe cannot seek.
    EXPECT_EQ(at(5), 0) << "inside the bytes the buffer holds";
    EXPECT_EQ(std::string(two, 2), "ef");
    EXPECT_EQ(at(1), 0);
    EXPECT_EQ(std::string(two, 2), "ab");
    EXPECT_EQ(at(40), 111);
}

}  // namespace

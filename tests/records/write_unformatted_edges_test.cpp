// Unformatted sequential WRITE at its edges: failed conversions, devices
// that refuse bytes, units that cannot seek, positions of stream units and
// items that the statement refuses.

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "kestle/cvt_foreign.h"
#include "kestle/records.h"
#include "kestle/types/lub.h"
#include "records/wseq.h"
#include "tests/kit/child.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/transfer_keys.h"
#include "tests/kit/units.h"

namespace {

using namespace std::string_literals;

// The tests connect a unit by hand, build a list with kit::Items, hand it to for_write_seq
// directly or through write(), and compare the status and the raw bytes that reached the file or
// pipe with expected ones. Conversion settings go into the LUB after connecting and before the
// statement, since they must be in place when the items are written. Two tests run in a child
// process: one has its error text read, the other keeps its timer and signal handler out of the
// test process. The subrecord limit is shared by the whole process, so the test that lowers it
// sets it back.
kit::Connection unformatted(const std::string &path) {
    return {.name = path, .formatted = false, .recl = 132, .rectype = 4, .recl_default = true};
}

constexpr uint64_t iostat = kestle::cf::err_handled;

// The list must be closed with end(), because the IoBlock dies on return and no later call could
// continue the statement. With the default flags an error comes back as the return value, which
// the tests compare with numbers such as 38 or 48.
int32_t write(int32_t unit, kit::Items &items, uint64_t flags = kit::flags({iostat})) {
    kit::IoBlock blk;
    return for_write_seq(blk, unit, flags, items.items(), items.args());
}

// Gives the four bytes in host order, which on a little-endian machine is what a record mark looks
// like: word(4) is 04 00 00 00 and word(-1000) is 18 FC FF FF.
std::string word(int32_t v) {
    std::string s(4, '\0');
    memcpy(s.data(), &v, 4);
    return s;
}

TEST(UnformattedWriteEdges, AFailedConversionIsReportedAndTheStatementSucceeds) {
    kit::TempDir dir;
    const std::string path = dir.file("vaxd.dat");
    const kit::ChildResult r = kit::run_child([&] {
        LUB *u = kit::connect_unit(10, unformatted(path));
        u->lub_convert = 2;   // VAX F/D
        u->lub_convert_active = 1;
        // VAX F and D numbers end near 1.7e38, so 1.0e300 has no representation there and the
        // conversion has to fail.
        double big = 1.0e300;
        kit::Items it;
        it.ref(tc_real8, &big).end();
        kit::IoBlock blk;
        // The flags are 0, so the statement claims no error handling and must still return 0.
        // Leaving through _exit runs no exit handlers, so the bytes counted below must have
        // reached the file during the statement itself.
        _exit(for_write_seq(blk, 10, 0, it.items(), it.args()) == 0 ? 0 : 1);
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_NE(r.err.find("info (95): floating point conversion failed"), std::string::npos) << describe(r);
    // Two length words of 4 bytes around one 8-byte element make 16.
    EXPECT_EQ(kit::read_file(path).size(), 16u);   // the routine's result went out
}

TEST(UnformattedWriteEdges, VaxGComplexPartsAndQuadOnIbmUnits) {
    kit::TempDir dir;
    LUB *g = kit::connect_unit(10, unformatted(dir.file("g")));
    g->lub_convert = 1;   // VAX F/G
    g->lub_convert_active = 1;
    double z[2] = {1.5, -2.25};
    kit::Items it;
    it.ref(tc_complex8, z).end();
    ASSERT_EQ(write(10, it), 0);
    // The expected parts come from the library's own converter. The test therefore pins how the
    // statement uses it, once per half of the complex value and in order, rather than the G format
    // itself.
    std::string parts(16, '\0');
    ASSERT_EQ(cvt_ieee_double_to_vax_g(&z[0], 0, parts.data()), 0);
    ASSERT_EQ(cvt_ieee_double_to_vax_g(&z[1], 0, parts.data() + 8), 0);
    EXPECT_EQ(kit::read_file(dir.file("g")), word(16) + parts + word(16));

    kit::Connection c = unformatted(dir.file("ibm"));
    c.big_endian = true;
    LUB *ibm = kit::connect_unit(11, c);
    ibm->lub_convert = 3;
    ibm->lub_convert_active = 1;
    // This conversion kind leaves a 16-byte real in IEEE form and only reverses its bytes. The
    // value 1 has the biased exponent 0x3fff and a zero fraction, hence 3f ff and 14 zero bytes
    // between two big-endian words of 16.
    __float128 q = 1;
    kit::Items iq;
    iq.ref(tc_real16, &q).end();
    ASSERT_EQ(write(11, iq), 0);
    EXPECT_EQ(kit::read_file(dir.file("ibm")), "\0\0\0\x10\x3f\xff"s + std::string(14, '\0') + "\0\0\0\x10"s);
}

TEST(UnformattedWriteEdges, AFullDeviceGives38WithItsErrno) {
    // Linux lets this device be opened for writing, but a write to it fails with ENOSPC. The error
    // must surface from the statement, not at some later close.
    const int fd = open("/dev/full", O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "no /dev/full on this machine";
    kit::Connection c = unformatted("/dev/full");
    c.fd = fd;
    ASSERT_NE(kit::connect_unit(10, c), nullptr);
    int32_t i = 1;
    kit::Items it;
    it.ref(tc_int4, &i).end();
    EXPECT_EQ(write(10, it), 38);
    EXPECT_EQ(for__static_threadstor_private.last_error.sys_errno, ENOSPC);
}

TEST(UnformattedWriteEdges, RefusedItemsAndSpecifiers) {
    kit::TempDir dir;
    const std::string path = dir.file("r.dat");
    ASSERT_NE(kit::connect_unit(10, unformatted(path)), nullptr);
    int32_t i = 5, dt = 0;
    kit::Items first, udio;
    first.ref(tc_int4, &i).end();
    // The same integer is marked as a user-defined I/O item here, which an unformatted sequential
    // WRITE on this unit answers with 48 before any byte of a new record goes out.
    udio.ref(tc_int4, &i).udio(nullptr, &dt).end();
    ASSERT_EQ(write(10, first), 0);
    EXPECT_EQ(write(10, udio), 48);
    EXPECT_EQ(kit::read_file(path), word(4) + word(5) + word(4));   // the earlier record stays
    kit::TransferKeys keys;
    keys.delim("QUOTE");
    kit::IoBlock blk;
    // The flag has_key_list goes together with the two extra arguments that carry the keywords.
    // DELIM= is refused with 114 although the item list is the one that was written successfully
    // above.
    EXPECT_EQ(for_write_seq(blk, 10, kit::flags({iostat, kestle::cf::has_key_list}), first.items(), first.args(),
                            keys.desc(), keys.args()),
              114);
}

TEST(UnformattedWriteEdges, PosOfAStreamUnitRewritesOnlyItsBytes) {
    kit::TempDir dir;
    const std::string path = dir.file("s.dat");
    kit::write_file(path, "123456");
    ASSERT_NE(kit::connect_unit(10, {.name = path, .formatted = false, .recl = 132, .rectype = 5, .stream = true,
                                     .recl_default = true}),
              nullptr);
    kit::Items it;
    it.chars("ab", 2).end();
    kit::TransferKeys keys;
    // Positions count from 1, so 3 is the byte at offset 2. The two characters replace "34", no
    // length words are added, and the file is not cut off after the last byte written.
    keys.pos(3);
    kit::IoBlock blk;
    ASSERT_EQ(for_write_seq(blk, 10, kit::flags({iostat, kestle::cf::has_key_list}), it.items(), it.args(),
                            keys.desc(), keys.args()),
              0);
    EXPECT_EQ(kit::read_file(path), "12ab56");
}

TEST(UnformattedWriteEdges, BigEndianFixedRecordOfOneArrayIsReversedPerElement) {
    kit::TempDir dir;
    const std::string path = dir.file("f.dat");
    kit::Connection c{.name = path, .formatted = false, .recl = 8, .rectype = 1, .big_endian = true};
    ASSERT_NE(kit::connect_unit(10, c), nullptr);
    int16_t a[4] = {1, 2, 0x0102, -1};
    kit::Items it;
    // Four elements of 2 bytes fill the 8-byte record exactly, so the file holds neither padding
    // nor length words. Reversal works within an element: 0x0102 becomes 01 02, and the elements
    // keep their order.
    it.array(tc_int2, a, {{1, 4, 2}}).end();
    ASSERT_EQ(write(10, it), 0);
    EXPECT_EQ(kit::read_file(path), "\0\x01\0\x02\x01\x02\xff\xff"s);
    // The swap must happen on a copy, since the item belongs to the program.
    EXPECT_EQ(a[2], 0x0102);
}

// A unit on a pipe: every length word goes out with its final value.
std::string through_pipe(int32_t unit, const std::function<void(int32_t)> &writes) {
    int fds[2];
    // The function returns a value, so the fatal ASSERT macros, which need a void function, cannot
    // be used here.
    EXPECT_EQ(pipe(fds), 0);
    std::string got;
    // The pipe must be drained while the statement runs: a record of 1 MiB exceeds a pipe's
    // default capacity, and without a reader the write would block forever.
    std::thread reader([&] {
        char buf[65536];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    });
    kit::Connection c{.name = "pipe", .fd = fds[1], .formatted = false, .recl = 132, .rectype = 4,
                      .recl_default = true};
    // The unit keeps the descriptor: closed here, it would be closed again
    // when the unit is reconnected.
    LUB *u = kit::connect_unit(unit, c);
    EXPECT_FALSE(u->lub_seekable);
    writes(unit);
    // The order matters. The reader sees end of file only once the write end is closed, so joining
    // first would hang, and the string may be used only after the join.
    close(fds[1]);
    u->lub_fd = -1;
    reader.join();
    close(fds[0]);
    return got;
}

TEST(UnformattedWriteEdges, AUnitThatCannotSeekWritesFinalLengthWords) {
    std::vector<double> big(131072, 2.0);   // 1 MiB
    int32_t i = 9;
    const std::string one_record = through_pipe(10, [&](int32_t unit) {
        kit::Items it;
        // The leading word has to count both items, 1048576 + 4 = 1048580, before the first data
        // byte goes out, because nothing can be patched in a pipe.
        it.run(tc_real8, big.data(), 1048576).ref(tc_int4, &i).end();
        EXPECT_EQ(write(unit, it), 0);
    });
    const std::string data(reinterpret_cast<const char *>(big.data()), 1048576);
    EXPECT_EQ(one_record, word(1048580) + data + word(9) + word(1048580));

    std::string item(3000, 'q');
    kestle_seam_subrecord_limit(1000);
    const std::string sole = through_pipe(11, [&](int32_t unit) {
        kit::Items it;
        it.chars(item.data(), 3000).end();
        EXPECT_EQ(write(unit, it), 0);
    });
    kestle_seam_subrecord_limit(0);
    const std::string d(1000, 'q');
    // A negative leading word says that another subrecord follows, a negative trailing word that
    // one came before. So 3000 bytes at a limit of 1000 give the pairs -1000/1000, -1000/-1000 and
    // 1000/-1000.
    EXPECT_EQ(sole, word(-1000) + d + word(1000) + word(-1000) + d + word(-1000) + word(1000) + d + word(-1000));
}

// Atomic because a signal handler increments it. It shows afterwards that the timer really fired.
std::atomic<int> interruptions{0};

// A timer without SA_RESTART fires while records go into a pipe that a slow
// reader drains: write(2) returns short or fails with EINTR, and no byte of
// a record written straight from its item, or built whole, is lost.
TEST(UnformattedWriteEdges, WritesInterruptedBySignalsLoseNoByte) {
    const auto r = kit::run_child([] {
        int p[2];
        if (pipe(p) != 0) _exit(2);
        std::string received;
        sigset_t alarm_only;
        sigemptyset(&alarm_only);
        sigaddset(&alarm_only, SIGALRM);
        // A new thread inherits the signal mask. Blocking SIGALRM before the reader starts and
        // unblocking it afterwards sends the alarms to the writing thread only.
        pthread_sigmask(SIG_BLOCK, &alarm_only, nullptr);
        std::thread reader([&] {
            char chunk[4096];
            for (ssize_t got; (got = read(p[0], chunk, sizeof chunk)) != 0;) {
                if (got < 0) continue;
                received.append(chunk, static_cast<size_t>(got));
                // The pause comes when the total lands exactly on a multiple of 256 KiB, which
                // gives the pipe time to fill and the writer time to block.
                if (received.size() % (256 << 10) == 0) usleep(1000);
            }
        });
        pthread_sigmask(SIG_UNBLOCK, &alarm_only, nullptr);
        struct sigaction sa {};
        sa.sa_handler = [](int) { interruptions.fetch_add(1); };
        sigaction(SIGALRM, &sa, nullptr);
        // The fields are seconds and microseconds, so the timer fires first after 500 microseconds
        // and then at that same interval.
        const itimerval every_ms{{0, 500}, {0, 500}};
        setitimer(ITIMER_REAL, &every_ms, nullptr);

        kit::Connection c{.name = "pipe", .fd = p[1], .formatted = false, .recl = 132, .rectype = 4,
                          .recl_default = true};
        kit::connect_unit(10, c);
        const int64_t size = 4 << 20;
        std::string text(size, ' ');
        // As 7 and 26 share no factor, the text runs through all 26 letters (a, h, o, ...) before
        // it repeats, so a lost or doubled byte shifts everything behind it visibly.
        for (int64_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7) % 26);
        int32_t n = 7;
        kit::Items sole, two;
        sole.chars(text.data(), size).end();
        two.chars(text.data(), size).ref(tc_int4, &n).end();
        const int32_t r1 = write(10, sole), r2 = write(10, two);
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        close(p[1]);
        reader.join();
        const std::string expected = word(size) + text + word(size) + word(size + 4) + text + word(7) + word(size + 4);
        // The last word guards against a hollow pass: if no signal had arrived, the comparison
        // would prove nothing about interrupted writes.
        printf("%d %d %s %s\n", r1, r2, received == expected ? "same" : "different",
               interruptions.load() > 0 ? "interrupted" : "quiet");
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "0 0 same interrupted\n");
}

}  // namespace

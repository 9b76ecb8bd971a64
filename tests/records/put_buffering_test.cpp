// The write road under the record writers: buffered records, flush calls,
// truncate after write, write failures and interrupted writes, buffer
// growth and read-ahead given back.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <string>
#include <thread>

#include "kestle/records.h"
#include "kestle/types/file_entry.h"
#include "kestle/types/lub.h"
#include "tests/kit/child.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/units.h"

namespace {

using namespace std::string_literals;

// Drives the writers for__put_sf, for__put_su and for__put_d, and beneath them for__write_output,
// for__adjust_buffer and for__flush_readahead, checking after each step what has reached the file.
// A record is first built in the unit's buffer; a writer then ends it and either writes it or
// leaves it held. The LUB carries the held output, the read-ahead and the file position, and
// several tests set these by hand to stand for an earlier statement. Held output must go out
// before later bytes, and read-ahead must be given back before a write.
TEST(BufferedOutput, RecordsWaitUntilFewerThanTwoMoreFit) {
    kit::TempDir dir;
    const std::string path = dir.file("fixed.dat");
    LUB *u = kit::connect_unit(10, {.name = path, .formatted = false, .recl = 100, .buffer = 1000, .rectype = 1,
                                    .buffered = true});
    for (int k = 1; k <= 8; ++k) {
        kit::build_record(u, std::string(k, static_cast<char>('0' + k)));
        ASSERT_EQ(for__put_su(u), 0) << k;
        // Seven records leave the file empty; the eighth sends all 800 bytes at once, although 200
        // bytes of the buffer are still free.
        EXPECT_EQ(kit::read_file(path).size(), k < 8 ? 0u : 800u) << "after record " << k;
    }
    std::string expected;
    // A short fixed record is filled with zero bytes: the third is "333" and 97 zeros.
    for (int k = 1; k <= 8; ++k) expected += std::string(k, static_cast<char>('0' + k)) + std::string(100 - k, '\0');
    EXPECT_EQ(kit::read_file(path), expected);
    EXPECT_EQ(u->lub_file_pos, 800);
    EXPECT_EQ(for__write_output(u, nullptr, 0), 1) << "a flush call with nothing held";
    EXPECT_EQ(kit::read_file(path).size(), 800u);
}

TEST(BufferedOutput, HeldRecordsReachTheFileBeforeAnythingAfterThem) {
    kit::TempDir dir;
    const std::string path = dir.file("lines.txt");
    LUB *u = kit::connect_unit(10, {.name = path, .recl = 10, .buffer = 100, .rectype = 6, .buffered = true});
    for (const char *line : {"a", "b"}) {
        kit::build_record(u, line);
        ASSERT_EQ(for__put_sf(u), 0);
    }
    EXPECT_EQ(kit::read_file(path), "");
    // lub_file_pos is where the next byte will land, not the size of the file, which is still 0.
    EXPECT_EQ(u->lub_file_pos, 4) << "kept records count in the file position";
    // A call with data writes what is held first, so "Z" cannot overtake the two lines.
    EXPECT_EQ(for__write_output(u, "Z", 1), 0);
    EXPECT_EQ(kit::read_file(path), "a\nb\nZ");
    kit::build_record(u, "c");
    ASSERT_EQ(for__put_sf(u), 0);
    EXPECT_EQ(for__write_output(u, nullptr, 0), 0);
    EXPECT_EQ(kit::read_file(path), "a\nb\nZc\n");
    // 4 bytes for two lines, 1 for "Z" and 2 for the last line.
    EXPECT_EQ(u->lub_file_pos, 7);
    EXPECT_EQ(for__write_output(u, nullptr, 0), 1);
}

TEST(BufferedOutput, AFlushCallWritesTheOpenRecordOfItsOwnNonAdvancingWrite) {
    kit::TempDir dir;
    const std::string path = dir.file("open.txt");
    LUB *u = kit::connect_unit(10, {.name = path, .recl = 8, .rectype = 6});
    // The duplicated descriptor shares its file offset with the first, so a wrong write through
    // this unit would show up in the same file.
    LUB *other = kit::connect_unit(11, {.name = path, .fd = dup(u->lub_fd), .recl = 8, .rectype = 6});
    kit::build_record(u, "abc");
    for_file_entry *e = u->lub_a_file_entry;
    e->pending = 1;
    e->holder = u;
    EXPECT_EQ(for__write_output(other, nullptr, 0), 1) << "another unit's open record is not its own";
    EXPECT_EQ(for__write_output(u, nullptr, 0), 0);
    EXPECT_EQ(kit::read_file(path), "abc");
    EXPECT_EQ(u->lub_a_cur, u->lub_a_buf);
    // The record area is blank again, so nothing of "abc" can leak into the part that follows.
    EXPECT_EQ(std::string(u->lub_a_buf, 8), std::string(8, ' '));
    // The statement that continues the record ends it later.
    kit::build_record(u, "de");
    // With the mark cleared, for__put_sf ends the record: only "de" and the LF are added.
    e->pending = 0;
    ASSERT_EQ(for__put_sf(u), 0);
    EXPECT_EQ(kit::read_file(path), "abcde\n");
}

// Record writers of both forms, for the behaviours they share.
struct Writer {
    const char *what;
    kit::Connection connection;
    std::function<int32_t(LUB *)> end_record;
    std::string record_of_x;   // the file bytes of the record "x"
};

// The s suffix keeps the zero bytes of the length words; a plain literal would be cut after its
// first byte.
std::vector<Writer> writers(const std::string &path) {
    return {
        {"formatted", {.name = path, .rectype = 6}, for__put_sf, "x\n"},
        {"unformatted", {.name = path, .formatted = false, .rectype = 4}, for__put_su, "\x01\0\0\0x\x01\0\0\0"s},
    };
}

TEST(TruncateAfterWrite, TheFirstRecordAfterRewindingCutsTheFile) {
    kit::TempDir dir;
    int unit = 10;
    for (Writer w : writers(dir.file("t"))) {
        w.connection.name += std::to_string(unit);
        LUB *u = kit::connect_unit(unit++, w.connection);
        for (int k = 0; k < 3; ++k) {
            kit::build_record(u, "x");
            ASSERT_EQ(w.end_record(u), 0);
        }
        // What rewinding does to the unit.
        lseek(u->lub_fd, 0, SEEK_SET);
        // The descriptor's offset and both positions in the unit have to agree, or the cut would
        // be made at the wrong place.
        u->lub_file_pos = u->lub_buf_file_pos = 0;
        u->lub_truncate_after_write = 1;
        kit::build_record(u, "x");
        ASSERT_EQ(w.end_record(u), 0);
        // Of three records just one remains: 2 bytes in the formatted file, 9 in the unformatted
        // one.
        EXPECT_EQ(kit::read_file(w.connection.name), w.record_of_x) << w.what;
        // The mark holds for one write only; left set, it would make later records cut the file
        // too.
        EXPECT_EQ(u->lub_truncate_after_write, 0) << w.what;
    }
}

TEST(WriteFailures, AFullDeviceIsAWriteErrorWithItsErrno) {
    int unit = 10;
    for (Writer w : writers("/dev/full")) {
        // Writes to this Linux device fail with ENOSPC, so the error path runs without filling a
        // disk.
        w.connection.fd = open("/dev/full", O_WRONLY);
        LUB *u = kit::connect_unit(unit++, w.connection);
        kit::build_record(u, "x");
        EXPECT_EQ(w.end_record(u), 38) << w.what;
        EXPECT_EQ(u->lub_errno, ENOSPC) << w.what;
    }
    LUB *d = kit::connect_unit(unit, {.name = "/dev/full", .fd = open("/dev/full", O_WRONLY), .formatted = false,
                                      .recl = 4, .rectype = 1, .direct = true});
    kit::build_record(d, "x");
    EXPECT_EQ(for__put_d(d), 38);
    EXPECT_EQ(d->lub_errno, ENOSPC);
}

// A signal handler here is a plain function and its lambda cannot capture, so the count lives
// outside the test. It is atomic because the handler can run at any moment.
std::atomic<int> interruptions{0};

TEST(WriteFailures, AWriteInterruptedBySignalsLosesNoByte) {
    // A timer without SA_RESTART fires while a large record goes into a pipe
    // that a slow reader drains: write(2) returns short or fails with EINTR.
    const auto r = kit::run_child([] {
        int p[2];
        if (pipe(p) != 0) _exit(2);
        // 8 MiB is far more than a pipe holds, so the writer blocks many times and the timer has
        // its chance to interrupt it.
        const int64_t size = 8 << 20;
        std::string received;
        sigset_t alarm_only;
        sigemptyset(&alarm_only);
        sigaddset(&alarm_only, SIGALRM);
        // A new thread inherits the signal mask. Blocking the alarm before the thread is created
        // and unblocking it afterwards steers the signals to the writing thread.
        pthread_sigmask(SIG_BLOCK, &alarm_only, nullptr);   // the reader, created now, keeps it blocked
        std::thread reader([&] {
            char chunk[4096];
            for (ssize_t got; (got = read(p[0], chunk, sizeof chunk)) != 0;) {
                if (got < 0) continue;
                received.append(chunk, static_cast<size_t>(got));
                // A pause of 1 ms whenever the total is a multiple of 256 KiB keeps the pipe full
                // and the writer waiting.
                if (received.size() % (256 << 10) == 0) usleep(1000);
            }
        });
        pthread_sigmask(SIG_UNBLOCK, &alarm_only, nullptr);
        struct sigaction sa {};
        sa.sa_handler = [](int) { interruptions.fetch_add(1); };
        sigaction(SIGALRM, &sa, nullptr);
        // The fields are seconds and microseconds: the timer fires every 500 microseconds.
        const itimerval every_ms{{0, 500}, {0, 500}};
        setitimer(ITIMER_REAL, &every_ms, nullptr);

        LUB *u = kit::connect_unit(10, {.name = "pipe", .fd = p[1], .recl = size, .rectype = 5, .carriage = 3});
        std::string text(size, ' ');
        // 7 and 26 share no factor, so all 26 letters appear in turn and a lost or doubled byte
        // shifts everything behind it.
        for (int64_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7) % 26);
        kit::build_record(u, text);
        const int32_t rc = for__put_sf(u);
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        // The reader stops only at the end of the file, so the join below would hang if the write
        // end stayed open.
        close(p[1]);
        reader.join();
        // The second answer guards the test itself: without a signal during the run, equal data
        // would prove nothing.
        printf("%d %s %s\n", rc, received == text ? "same" : "different",
               interruptions.load() > 0 ? "interrupted" : "quiet");
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "0 same interrupted\n");
}

TEST(BufferGrowth, ARecordOfADefaultedRECLGrowsAndKeepsTheGuardAfterTheBuffer) {
    kit::TempDir dir;
    LUB *u = kit::connect_unit(10, {.name = dir.file("g.txt"), .recl = 16, .buffer = 20, .rectype = 6,
                                    .recl_default = true});
    u->lub_a_rec_start = u->lub_a_buf + 4;   // a record after 4 bytes of held output
    u->lub_output_pending = 1;
    kit::build_record(u, "0123456789");
    u->lub_a_line_start = u->lub_a_buf + 4;
    u->lub_a_buf_limit = u->lub_a_buf + 20;
    // At least 30 bytes are needed and 512 are offered as the step; the buffer, the record length
    // and the limit all grow by the full 512.
    ASSERT_EQ(for__adjust_buffer(u, 30, 512), 0);
    EXPECT_EQ(u->lub_buf_size, 20 + 512);
    EXPECT_TRUE(kit::guard_intact(u));
    EXPECT_EQ(u->lub_recl, 16 + 512);
    EXPECT_EQ(u->lub_a_buf_limit, u->lub_a_buf + 20 + 512);
    EXPECT_EQ(u->lub_a_rec_start, u->lub_a_buf + 4) << "positions keep their offsets";
    EXPECT_EQ(u->lub_a_line_start, u->lub_a_buf + 4);
    // The record starts at offset 4 and has 10 bytes, which puts the position at 14 in the new
    // buffer too.
    EXPECT_EQ(u->lub_a_cur, u->lub_a_buf + 14);
    // Adding the buffer's displacement blindly would turn null into a stray address.
    EXPECT_EQ(u->lub_a_next_rec, nullptr) << "a null position stays null";
    EXPECT_EQ(std::string(u->lub_a_buf + 4, 10), "0123456789");
    EXPECT_EQ(std::string(u->lub_a_cur, 20 + 512 - 14), std::string(20 + 512 - 14, ' ')) << "the new room is blank";

    // Growth within the buffer moves only the limit.
    const char *buf = u->lub_a_buf;
    u->lub_a_buf_limit = u->lub_a_buf + 100;
    // The buffer already has 532 bytes and the limit moves to 140, so nothing needs to be
    // reallocated.
    ASSERT_EQ(for__adjust_buffer(u, 10, 40), 0);
    EXPECT_EQ(u->lub_a_buf, buf);
    EXPECT_EQ(u->lub_a_buf_limit, u->lub_a_buf + 140);
}

TEST(BufferGrowth, ARecordMayNotGrowPastWhatItsUnitAllows) {
    struct Case {
        const char *what;
        uint8_t rectype;
        bool recl_default, virtual_recl;
        // A maximum of 100 cuts the step of 512 to 84, since 16 + 84 = 100. With 20 even the 10
        // bytes needed do not fit, since 16 + 10 = 26, and the call gives 66.
        int64_t data_length;   // the data length given at OPEN; 0: none
        int32_t result;
    } const cases[] = {
        {"fixed records", 1, true, false, 0, 41},
        {"segmented records", 3, true, false, 0, 41},
        {"RECL given at OPEN", 6, false, false, 0, 41},
        {"growing buffer within its maximum", 6, false, true, 100, 0},
        {"growing buffer past its maximum", 6, false, true, 20, 66},
    };
    kit::TempDir dir;
    int unit = 10;
    for (const Case &c : cases) {
        const std::string path = dir.file(std::to_string(unit));
        LUB *u = kit::connect_unit(unit++, {.name = path, .recl = 16, .rectype = c.rectype,
                                            .recl_default = c.recl_default});
        u->lub_virtual_recl = c.virtual_recl;
        u->lub_recl_bytes = c.data_length;
        const int64_t size = u->lub_buf_size;
        EXPECT_EQ(for__adjust_buffer(u, 10, 512), c.result) << c.what;
        if (c.result != 0) {
            // A refused growth must leave the buffer as it was.
            EXPECT_EQ(u->lub_buf_size, size) << c.what;
        } else {
            EXPECT_EQ(u->lub_recl, 100) << c.what << ": the growth is cut at the maximum";
        }
    }
}

TEST(ReadAhead, AWriteAfterReadingLandsWhereReadingStopped) {
    // The reader took the whole file into the buffer and handed out its
    // first line; the second line starts at the next-record mark.
    kit::TempDir dir;
    const std::string path = dir.file("r.txt");
    kit::write_file(path, "abc\ndef\nghi\n");
    LUB *u = kit::connect_unit(10, {.name = path, .rectype = 6, .truncate_after_write = true});
    // Reading directly moves the descriptor to 12 behind the unit's back; the fields below then
    // describe the state a record reader would leave.
    ASSERT_EQ(read(u->lub_fd, u->lub_a_buf, 12), 12);
    u->lub_a_cur = u->lub_a_buf;
    u->lub_a_buf_limit = u->lub_a_buf + 3;
    u->lub_a_next_rec = u->lub_a_buf + 4;
    u->lub_a_data_end = u->lub_a_buf + 12;
    // Two fields with nearly the same name: this one counts the bytes read, the next one is the
    // mark that read-ahead exists.
    u->lub_readahead = 12;
    u->lub_read_ahead = 1;
    u->lub_buf_file_pos = 0;
    ASSERT_EQ(for__flush_readahead(u, 0), 0);
    // 12 bytes were read and 8 of them, from offset 4 on, were not handed out, so the descriptor
    // goes back to 4.
    EXPECT_EQ(lseek(u->lub_fd, 0, SEEK_CUR), 4);
    EXPECT_EQ(u->lub_file_pos, 4);
    EXPECT_EQ(u->lub_read_ahead, 0);
    EXPECT_EQ(u->lub_readahead, 0);
    kit::build_record(u, "XY");
    ASSERT_EQ(for__put_sf(u), 0);
    // The new line ends at 7 and the file is cut there; without the cut the old LF and "ghi" would
    // follow.
    EXPECT_EQ(kit::read_file(path), "abc\nXY\n");
    EXPECT_EQ(for__flush_readahead(u, 0), 0) << "nothing read ahead: nothing moves";
    EXPECT_EQ(lseek(u->lub_fd, 0, SEEK_CUR), 7);
}

TEST(ReadAhead, AnUnseekableUnitDropsItsReadAhead) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    LUB *u = kit::connect_unit(10, {.name = "pipe", .fd = p[0], .rectype = 6});
    u->lub_a_next_rec = u->lub_a_buf + 4;
    u->lub_a_data_end = u->lub_a_buf + 12;
    u->lub_readahead = 12;
    u->lub_read_ahead = 1;
    EXPECT_EQ(for__flush_readahead(u, 0), 0);
    EXPECT_EQ(u->lub_read_ahead, 0);
    // A pipe cannot take bytes back, so the unconsumed ones are dropped and the buffer counts as
    // empty.
    EXPECT_EQ(u->lub_a_next_rec, nullptr);
    EXPECT_EQ(u->lub_a_buf_limit, u->lub_a_buf);
    close(p[1]);
}

TEST(ReadAhead, TheBufferAnalysisFindsWhereTheUnconsumedBytesEnd) {
    kit::TempDir dir;
    LUB *u = kit::connect_unit(10, {.name = dir.file("a.txt"), .rectype = 6});
    memcpy(u->lub_a_buf, "abc\ndef\n", 8);
    u->lub_a_cur = u->lub_a_buf;
    u->lub_a_buf_limit = u->lub_a_buf + 3;
    u->lub_a_next_rec = u->lub_a_buf + 4;
    u->lub_a_data_end = u->lub_a_buf + 8;
    u->lub_readahead = 8;
    int32_t f[8];
    char *end = nullptr;
    EXPECT_EQ(for__characterize_LUB_buffer(u, 0, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &end), 0);
    const int32_t expected[8] = {1, 1, 0, 0, 0, 1, 1, 1};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(f[i], expected[i]) << "answer " << i + 1;
    EXPECT_EQ(end, u->lub_a_buf + 8);

    u->lub_a_data_end = u->lub_a_buf + u->lub_buf_size + 1;   // past the buffer
    // The answers may be null when just the verdict is wanted: 1 for a state that does not hold
    // together.
    EXPECT_EQ(for__characterize_LUB_buffer(u, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr),
              1);
    // The end is put right again, so the next refusal can come only from the count.
    u->lub_a_data_end = u->lub_a_buf + 8;
    u->lub_readahead = 16777215;
    EXPECT_EQ(for__characterize_LUB_buffer(u, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr),
              1);
}

}  // namespace

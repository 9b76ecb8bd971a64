// Unformatted READ of files that gfortran wrote, from the file and through
// a FIFO.  Skipped when gfortran is absent.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kestle/records.h"
#include "kestle/types/lub.h"
#include "tests/kit/fortran_peer.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/units.h"

namespace {

constexpr uint64_t iostat = kestle::cf::err_handled | kestle::cf::end_handled;

// A macro because GTEST_SKIP returns from the function it stands in; in a helper it would leave
// the helper and let the test go on.
#define NEED_PEER()                                                                           \
    if (kit::fortran_compiler().empty()) GTEST_SKIP() << "gfortran is not installed: no peer"

kit::Connection unformatted(const std::string &path, int fd = -1) {
    return {.name = path, .fd = fd, .formatted = false, .recl = 132, .rectype = 4, .recl_default = true};
}

int32_t read(int32_t unit, kit::Items &items) {
    kit::IoBlock blk;
    return for_read_seq(blk, unit, iostat, items.items(), items.args());
}

// Runs a program that gfortran compiled in dir; false when it did not compile.
bool peer_writes(const kit::TempDir &dir, const std::string &source, const std::string &options = "") {
    const std::string exe = kit::compile_fortran(dir, "peer", source, options);
    if (exe.empty()) return false;
    kit::run_fortran(dir, exe);
    return true;
}

// Comparing bytes asks for the exact value and tells 0.0 from -0.0, which == would not.
template <class T>
bool same_bits(const T &a, const T &b) {
    return memcmp(&a, &b, sizeof(T)) == 0;
}

TEST(UnformattedReadPeer, MixedRecordsInBothByteOrders) {
    NEED_PEER();
    kit::TempDir dir;
    ASSERT_TRUE(peer_writes(dir, R"(
program mixed
  integer :: i = -7
  real(8) :: d = 0.1d0
  complex(8) :: z = (1.5d0, -2.25d0)
  real(16) :: q = 1.0_16 / 3.0_16
  character(len=5) :: c = 'hello'
  open(10, file='le', form='unformatted', access='sequential', status='replace')
  write(10) i, d, z, q, c
  write(10)
  close(10)
  open(11, file='be', form='unformatted', access='sequential', status='replace', convert='big_endian')
  write(11) i, d, z, q, c
  write(11)
  write(11) char(26)
  write(11) 5
  close(11)
end program
)"));
    // The quotient is formed in 128 bits, as in the Fortran program; a third computed as a double
    // would fail the bit comparison.
    const __float128 third = static_cast<__float128>(1) / 3;
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const int32_t unit = big ? 11 : 10;
        kit::Connection c = unformatted(dir.file(big ? "be" : "le"));
        c.big_endian = big;
        LUB *u = kit::connect_unit(unit, c);
        ASSERT_NE(u, nullptr);
        u->lub_convert_active = big;
        int32_t i = 0;
        double d = 0, z[2] = {};
        __float128 q = 0;
        char text[5] = {};
        kit::Items it, empty;
        // The items match the WRITE in order and type: 4 + 8 + 16 + 16 + 5 = 49 bytes, with the
        // complex value going into the two doubles of z.
        it.ref(tc_int4, &i).ref(tc_real8, &d).ref(tc_complex8, z).ref(tc_real16, &q).chars(text, 5).end();
        empty.end();
        ASSERT_EQ(read(unit, it), 0);
        EXPECT_EQ(i, -7);
        EXPECT_TRUE(same_bits(d, 0.1));
        EXPECT_TRUE(same_bits(z[0], 1.5) && same_bits(z[1], -2.25));
        EXPECT_TRUE(same_bits(q, third));
        EXPECT_EQ(std::string(text, 5), "hello");
        // An empty list still uses up a record, here the empty one. The little-endian file has no
        // third record, so the same READ again gives -1.
        EXPECT_EQ(read(unit, empty), 0);
        if (!big) {
            EXPECT_EQ(read(unit, empty), -1);
            continue;
        }
        // A record of the one byte ctrl-Z is the old end-of-file mark.
        kit::Items mark, after;
        mark.chars(text, 1).end();
        after.ref(tc_int4, &i).end();
        EXPECT_EQ(read(unit, mark), -1);
        ASSERT_EQ(read(unit, after), 0) << "the record after the mark";
        EXPECT_EQ(i, 5);
    }
}

TEST(UnformattedReadPeer, AOneMiBRecordIntoOneArray) {
    NEED_PEER();
    kit::TempDir dir;
    ASSERT_TRUE(peer_writes(dir, R"(
program big
  integer :: a(262144), k
  a = [(k * 3 - 1, k = 1, 262144)]
  open(10, file='big', form='unformatted', access='sequential', status='replace')
  write(10) a
  write(10) 42
  close(10)
end program
)"));
    ASSERT_NE(kit::connect_unit(10, unformatted(dir.file("big"))), nullptr);
    std::vector<int32_t> a(262144);
    int32_t n = 0;
    kit::Items it, next;
    it.array(tc_int4, a.data(), {{1, 262144, 4}}).end();
    next.ref(tc_int4, &n).end();
    ASSERT_EQ(read(10, it), 0);
    // The array is 262144 * 4 bytes, 1 MiB. Steps of 4099 test 64 elements and end at 258238, so
    // the last one is tested apart. Reading 42 next shows that the READ stopped at the record's
    // end.
    for (int32_t k = 1; k <= 262144; k += 4099) EXPECT_EQ(a[static_cast<size_t>(k - 1)], k * 3 - 1) << k;
    EXPECT_EQ(a.back(), 262144 * 3 - 1);
    ASSERT_EQ(read(10, next), 0);
    EXPECT_EQ(n, 42);
}

TEST(UnformattedReadPeer, SubrecordsOfALoweredLimit) {
    NEED_PEER();
    kit::TempDir dir;
    ASSERT_TRUE(peer_writes(dir, R"(
program sub
  integer :: a(10), k
  a = [(k, k = 1, 10)]
  open(10, file='sub', form='unformatted', access='sequential', status='replace')
  write(10) a
  write(10) 77
  write(10) a
  write(10) 78
  write(10) repeat('z', 16) // char(26)
  write(10) 79
  close(10)
end program
)", "-fmax-subrecord-length=16"));
    auto w = [](int32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); };
    const std::string bytes = kit::read_file(dir.file("sub"));
    // The limit cuts 40 bytes into 16 + 16 + 8, and a subrecord takes 8 more for its length words:
    // the first spans offsets 0 to 23, the second begins at 24 and the third at 48. A leading word
    // is negative when another subrecord follows, a trailing one when another came before. If the
    // peer had not split the record, the test would stop here instead of reading an ordinary one.
    ASSERT_EQ(bytes.substr(0, 4), w(-16));
    ASSERT_EQ(bytes.substr(20, 8), w(16) + w(-16));
    ASSERT_EQ(bytes.substr(44, 8), w(-16) + w(8));
    ASSERT_EQ(bytes.substr(60, 4), w(-8));
    ASSERT_NE(kit::connect_unit(10, unformatted(dir.file("sub"))), nullptr);
    int32_t a[10] = {}, n = 0;
    char first[10] = {};
    kit::Items whole, shorter, one;
    whole.array(tc_int4, a, {{1, 10, 4}}).end();
    shorter.chars(first, 10).end();
    one.ref(tc_int4, &n).end();
    ASSERT_EQ(read(10, whole), 0);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(a[k], k + 1);
    ASSERT_EQ(read(10, one), 0);
    EXPECT_EQ(n, 77);
    ASSERT_EQ(read(10, shorter), 0);
    // Byte 4 is the low byte of the second integer, 2 in little-endian order. The ten bytes end
    // inside the first subrecord, so the READ must skip its rest and two more.
    EXPECT_EQ(first[4], 2);
    ASSERT_EQ(read(10, one), 0) << "the record's later subrecords were passed over";
    EXPECT_EQ(n, 78);
    // A last subrecord of the one byte ctrl-Z is data, not the end-of-file mark.
    char text[17] = {};
    kit::Items seventeen;
    seventeen.chars(text, 17).end();
    // The 17 characters split as 16 + 1, which leaves ctrl-Z alone in the second subrecord.
    ASSERT_EQ(read(10, seventeen), 0);
    EXPECT_EQ(std::string(text, 17), std::string(16, 'z') + "\x1a");
    ASSERT_EQ(read(10, one), 0);
    EXPECT_EQ(n, 79);
}

// A FIFO fed by cat: records arrive in the pieces the pipe gives.
class FifoRead : public ::testing::Test {
protected:
    void feed(const std::string &file) {
        fifo_ = dir_.file("fifo");
        ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
        const std::string cmd = "cat '" + file + "' > '" + fifo_ + "'";
        // The writer must be started before the open below: opening a FIFO for reading waits until
        // a writer opens it. The command is captured by value because the thread can outlive this
        // call.
        feeder_ = std::thread([cmd] { (void)std::system(cmd.c_str()); });
        fd_ = open(fifo_.c_str(), O_RDONLY);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override {
        // A skipped test has no thread to wait for. Otherwise the thread must be joined, since
        // destroying a joinable std::thread terminates the program, and a join without draining
        // the FIFO could hang on a cat blocked in its write.
        if (feeder_.joinable()) {
            // Whatever is left is read to the end, so that cat finishes.
            char sink[65536];
            while (fd_ >= 0 && ::read(fd_, sink, sizeof sink) > 0) {}
            feeder_.join();
        }
    }
    kit::TempDir dir_;
    std::string fifo_;
    std::thread feeder_;
    // Stays -1 until feed opens the FIFO; TearDown checks this before it reads.
    int fd_ = -1;
};

TEST_F(FifoRead, LongRecordsArePassedOverAndShortOnesReadWhole) {
    NEED_PEER();
    ASSERT_TRUE(peer_writes(dir_, R"(
program fifo
  real(8) :: a(131072), b(12500)
  integer :: k
  a = [(dble(k), k = 1, 131072)]
  b = [(-dble(k), k = 1, 12500)]
  open(10, file='data', form='unformatted', access='sequential', status='replace')
  write(10) a
  write(10) 42
  write(10) a
  write(10) b
  write(10) a
  write(10) 43
  close(10)
end program
)"));
    feed(dir_.file("data"));
    // A FIFO cannot seek, so what a READ passes over must be read and dropped. The long records
    // are 131072 * 8 bytes, 1 MiB, and b is 12500 * 8 = 100000.
    ASSERT_NE(kit::connect_unit(10, unformatted(fifo_, fd_)), nullptr);
    double first = 0;
    std::vector<double> b(12500);
    int32_t n = 0;
    kit::Items head, one, empty, whole;
    head.ref(tc_real8, &first).end();
    one.ref(tc_int4, &n).end();
    empty.end();
    whole.array(tc_real8, b.data(), {{1, 12500, 8}}).end();
    ASSERT_EQ(read(10, head), 0) << "the first item of a 1 MiB record";
    EXPECT_EQ(first, 1.0);
    // The 42 comes out right only if the 1048568 bytes left of the first record and its trailing
    // word were consumed exactly.
    ASSERT_EQ(read(10, one), 0);
    EXPECT_EQ(n, 42);
    ASSERT_EQ(read(10, empty), 0) << "an empty READ passes over a record";
    ASSERT_EQ(read(10, whole), 0) << "100000 bytes in several pieces of the pipe";
    EXPECT_EQ(b[0], -1.0);
    EXPECT_EQ(b[12499], -12500.0);
    std::vector<double> a(131072);
    kit::Items all;
    all.array(tc_real8, a.data(), {{1, 131072, 8}}).end();
    ASSERT_EQ(read(10, all), 0) << "a long record straight from the pipe";
    for (size_t k = 0; k < a.size(); k += 4097) EXPECT_EQ(a[k], static_cast<double>(k + 1)) << k;
    EXPECT_EQ(a.back(), 131072.0);
    ASSERT_EQ(read(10, one), 0);
    EXPECT_EQ(n, 43);
    // With its last record sent, cat closes its end, so the drained FIFO reads as end of file.
    EXPECT_EQ(read(10, one), -1);
}

}  // namespace

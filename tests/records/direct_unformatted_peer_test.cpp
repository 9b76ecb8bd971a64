// Unformatted direct files exchanged with gfortran, whose RECL counts
// bytes where ours counts 4-byte units, in both byte orders.  Skipped when
// gfortran is absent.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/kit/fortran_peer.h"
#include "tests/kit/temp_dir.h"
#include "tests/records/direct_units.h"

namespace {

using namespace direct_test;

// A macro rather than a function because GTEST_SKIP returns from the function it expands in, which
// has to be the test body itself. It ends in a bare if, so no else may follow it.
#define NEED_PEER()                                                                           \
    if (kit::fortran_compiler().empty()) GTEST_SKIP() << "gfortran is not installed: no peer"

// The compiler may pad between i and d, so the struct is not the 12-byte image of a record; the
// tests pass the two fields as separate items of 4 + 8 bytes.
struct Record {
    int32_t i;
    double d;
};
// Element r stands for record r + 1. 0.1 and 1/3 have no exact binary form, so their low bytes are
// non-zero and a misplaced byte shows.
const Record records[3] = {{-7, 0.1}, {123456789, 1.0 / 3.0}, {0, -2.5e300}};

bool same_bits(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

std::string hex_of(double d) {
    uint64_t bits;
    memcpy(&bits, &d, 8);
    char text[32];
    snprintf(text, sizeof text, "%016" PRIX64, bits);
    return text;
}

const char *const peer_writer = R"(
program writer
  open (1, file='peer.dat', access='direct', form='unformatted', recl=12, status='replace')
  write (1, rec=3) 0, -2.5d300
  write (1, rec=1) -7, 0.1d0
  write (1, rec=2) 123456789, 1d0/3d0
  close (1)
end program
)";

const char *const peer_reader = R"(
program reader
  integer :: i, r
  real(8) :: d
  open (1, file='ours.dat', access='direct', form='unformatted', recl=12, status='old')
  do r = 1, 3
    read (1, rec=r) i, d
    write (*, '(i0,1x,z16.16)') i, transfer(d, 0_8)
  end do
  close (1)
end program
)";

TEST(DirectPeer, FilesGfortranWroteReadBackBitExact) {
    NEED_PEER();
    for (const bool big : {false, true}) {
        kit::TempDir dir;
        const std::string exe = kit::compile_fortran(dir, "writer", peer_writer, big ? "-fconvert=big-endian" : "");
        ASSERT_FALSE(exe.empty());
        kit::run_fortran(dir, exe);
        // Three records of 4 + 8 bytes, with no length markers between them.
        ASSERT_EQ(file_size(dir.file("peer.dat")), 36);
        ASSERT_EQ(open_unit(10, {.file = dir.file("peer.dat"), .recl = 3, .convert = big ? "BIG_ENDIAN" : nullptr}), 0);
        for (int r = 0; r < 3; ++r) {
            Record got{};
            kit::Items it;
            it.ref(tc_int4, &got.i).ref(tc_real8, &got.d).end();
            ASSERT_EQ(read_rec(10, 3 - r, it), 0);
            EXPECT_EQ(got.i, records[2 - r].i) << big;
            EXPECT_TRUE(same_bits(got.d, records[2 - r].d)) << big << " record " << 3 - r;
        }
        ASSERT_EQ(close_unit(10), 0);
    }
}

TEST(DirectPeer, GfortranReadsOurFilesBack) {
    NEED_PEER();
    for (const bool big : {false, true}) {
        kit::TempDir dir;
        ASSERT_EQ(open_unit(10, {.file = dir.file("ours.dat"), .recl = 3, .convert = big ? "BIG_ENDIAN" : nullptr}),
                  0);
        std::string expected;
        for (int r : {2, 0, 1}) {
            Record v = records[r];
            kit::Items it;
            it.ref(tc_int4, &v.i).ref(tc_real8, &v.d).end();
            ASSERT_EQ(write_rec(10, r + 1, it), 0);
        }
        // In record order, as the peer reads 1 to 3, although the records were written 3, 1, 2.
        for (const Record &v : records) expected += std::to_string(v.i) + " " + hex_of(v.d) + "\n";
        // CLOSE comes before the peer runs, so that nothing is still held by the unit when the
        // other process reads the file.
        ASSERT_EQ(close_unit(10), 0);
        const std::string exe = kit::compile_fortran(dir, "reader", peer_reader, big ? "-fconvert=big-endian" : "");
        ASSERT_FALSE(exe.empty());
        EXPECT_EQ(kit::run_fortran(dir, exe), expected) << big;
    }
}

}  // namespace

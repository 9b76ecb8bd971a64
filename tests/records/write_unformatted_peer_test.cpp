// Unformatted WRITE against gfortran as a peer: its files byte for byte,
// and ours read back by its programs.  Skipped when gfortran is absent.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kestle/records.h"
#include "kestle/types/lub.h"
#include "records/wseq.h"
#include "tests/kit/fortran_peer.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/units.h"

namespace {

// The same values are written by for_write_seq and by small Fortran programs compiled on the spot
// with gfortran, and the two sides must agree. Two tests compare whole files; the third lets a
// Fortran program read a record written here and checks what it prints. Both sides work in one
// temporary directory, where the programs use relative file names. The files are read while the
// units here are still connected, so a finished statement must already have put its record into
// the file.
kit::Connection unformatted(const std::string &path) {
    return {.name = path, .formatted = false, .recl = 132, .rectype = 4, .recl_default = true};
}

// Each call is one complete statement with its own IoBlock, so the list must be closed with end().
int32_t write(int32_t unit, kit::Items &items) {
    kit::IoBlock blk;
    return for_write_seq(blk, unit, kit::flags({kestle::cf::err_handled}), items.items(), items.args());
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, and from a helper it
// would leave the test itself running.
#define NEED_PEER()                                                                           \
    if (kit::fortran_compiler().empty()) GTEST_SKIP() << "gfortran is not installed: no peer"

TEST(UnformattedWritePeer, ItsReferenceFilesByteForByte) {
    NEED_PEER();
    kit::TempDir dir;
    const std::string exe = kit::compile_fortran(dir, "ref", R"(
program ref
  integer :: i = 1
  real :: x = 1.0
  real(8) :: d = 1.0d0
  complex(8) :: z = (1.0d0, -2.0d0)
  real(16) :: q = 1.0_16
  character(len=1) :: big(3000) = 'z'
  open(10, file='le.ref', form='unformatted', access='sequential', status='replace')
  write(10) i, x
  close(10)
  open(11, file='be.ref', form='unformatted', access='sequential', status='replace', convert='big_endian')
  write(11) i, x, d, z, q
  close(11)
  open(12, file='st.ref', form='unformatted', access='stream', status='replace')
  write(12) i, d
  close(12)
end program
)");
    ASSERT_FALSE(exe.empty()) << "gfortran did not compile the reference program";
    kit::run_fortran(dir, exe);
    int32_t i = 1;
    float x = 1.0f;
    // The complex value is two adjacent doubles, real part first, just as the Fortran program
    // holds it.
    double d = 1.0, z[2] = {1.0, -2.0};
    __float128 q = 1;
    ASSERT_NE(kit::connect_unit(10, unformatted(dir.file("le.dat"))), nullptr);
    kit::Connection be = unformatted(dir.file("be.dat"));
    be.big_endian = true;
    ASSERT_NE(kit::connect_unit(11, be), nullptr);
    ASSERT_NE(kit::connect_unit(12, {.name = dir.file("st.dat"), .formatted = false, .recl = 132, .rectype = 5,
                                     .stream = true, .recl_default = true}),
              nullptr);
    kit::Items le, bei, st;
    le.ref(tc_int4, &i).ref(tc_real4, &x).end();
    // The payload is 4 + 4 + 8 + 16 + 16 = 48 bytes, so with two length words the file has 56. The
    // byte order applies to the words and to every item, with the two halves of the complex value
    // reversed separately.
    bei.ref(tc_int4, &i).ref(tc_real4, &x).ref(tc_real8, &d).ref(tc_complex8, z).ref(tc_real16, &q).end();
    st.ref(tc_int4, &i).ref(tc_real8, &d).end();
    ASSERT_EQ(write(10, le), 0);
    ASSERT_EQ(write(11, bei), 0);
    ASSERT_EQ(write(12, st), 0);
    EXPECT_EQ(kit::read_file(dir.file("le.dat")), kit::read_file(dir.file("le.ref")));
    EXPECT_EQ(kit::read_file(dir.file("be.dat")), kit::read_file(dir.file("be.ref")));
    // The stream file holds 4 + 8 = 12 bytes and no length words.
    EXPECT_EQ(kit::read_file(dir.file("st.dat")), kit::read_file(dir.file("st.ref")));
}

TEST(UnformattedWritePeer, SubrecordsAsItsLoweredLimitWritesThem) {
    NEED_PEER();
    kit::TempDir dir;
    const std::string exe = kit::compile_fortran(dir, "sub", R"(
program sub
  character(len=1) :: c(3000) = 'z'
  open(10, file='sub.ref', form='unformatted', access='sequential', status='replace')
  write(10) c
  close(10)
end program
)", "-fmax-subrecord-length=1000");
    ASSERT_FALSE(exe.empty());
    kit::run_fortran(dir, exe);
    LUB *u = kit::connect_unit(10, unformatted(dir.file("sub.dat")));
    ASSERT_NE(u, nullptr);
    // The item is much longer than this block size, so the subrecord split is tested on an item
    // that does not fit into one block.
    u->lub_blocksize = 512;
    std::string c(3000, 'z');
    kit::Items it;
    it.chars(c.data(), 3000).end();
    kestle_seam_subrecord_limit(1000);
    // The status is kept and checked only after the limit is set back, because a failing ASSERT
    // leaves the test at once and the lowered limit would carry over into later tests.
    const int32_t r = write(10, it);
    kestle_seam_subrecord_limit(0);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(kit::read_file(dir.file("sub.dat")), kit::read_file(dir.file("sub.ref")));
}

TEST(UnformattedWritePeer, ItReadsBackALongRecordOfThreeItems) {
    NEED_PEER();
    kit::TempDir dir;
    std::vector<double> a(65536), b(65536);
    for (size_t k = 0; k < a.size(); ++k) {
        a[k] = static_cast<double>(k);
        b[k] = -static_cast<double>(k) / 4;
    }
    int32_t n = 12345;
    ASSERT_NE(kit::connect_unit(10, unformatted(dir.file("ours"))), nullptr);
    kit::Items it;
    // The byte counts are 65536 * 8 = 524288 for each array, and with the integer the record is
    // 1048580 bytes long. The Fortran side reads it with a single READ, so both length words must
    // be right.
    it.run(tc_real8, a.data(), 524288).run(tc_real8, b.data(), 524288).ref(tc_int4, &n).end();
    ASSERT_EQ(write(10, it), 0);
    const std::string exe = kit::compile_fortran(dir, "rd", R"(
program rd
  real(8) :: a(65536), b(65536)
  integer :: n
  open(10, file='ours', form='unformatted', access='sequential', status='old')
  read(10) a, b, n
  print '(z16.16,1x,z16.16,1x,i0)', a(65536), b(65536), n
end program
)");
    ASSERT_FALSE(exe.empty());
    // Hexadecimal output compares the bits without any decimal rounding. The last elements are
    // 65535, which is 40EFFFE000000000, and -65535 / 4 = -16383.75, which has the same fraction
    // bits, an exponent lower by two and the sign bit set.
    EXPECT_EQ(kit::run_fortran(dir, exe), "40EFFFE000000000 C0CFFFE000000000 12345\n");
}

}  // namespace

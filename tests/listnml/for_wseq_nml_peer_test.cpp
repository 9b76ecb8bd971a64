// What namelist WRITE writes in standard-semantics mode is read back by a
// peer runtime: a small Fortran program, compiled here into the test's
// directory when gfortran is installed, reads the group from an external
// file we wrote and from the records of an internal file we wrote, and
// checks every value.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kestle/records.h"
#include "kestle/types/items.h"
#include "tests/kit/temp_dir.h"
#include "tests/listnml/nml_unit.h"

namespace {

using nml_test::standard;

// The names and shapes in namelist g have to agree with objects(), and the constants in check()
// with Variables. Each read starts from clear(), so a value left over from the external file
// cannot hide one missing in the internal file. Reals are compared exactly, which works because
// values such as 0.5 and -2.25 have exact binary forms. A mismatch prints the variable and stops
// with a nonzero status; "ok" appears only after both reads passed.
constexpr char peer_source[] = R"(program peer
  implicit none
  type :: pt
    integer :: a
    real :: b
  end type
  integer :: n(3), k(5)
  logical :: l(3)
  real :: x, r(4)
  complex :: c
  character(len=5) :: s(2)
  type(pt) :: t(2), ts
  character(len=80) :: lines(12)
  namelist /g/ n, k, l, x, r, c, s, t, ts
  integer :: u, i
  call clear()
  open (newunit=u, file='external.nml', status='old', action='read')
  read (u, nml=g)
  close (u)
  call check('external')
  call clear()
  open (newunit=u, file='internal.txt', status='old', action='read')
  do i = 1, size(lines)
    read (u, '(a)') lines(i)
  end do
  close (u)
  read (lines, nml=g)
  call check('internal')
  print '(a)', 'ok'
contains
  subroutine clear()
    n = 0; k = 0; l = .false.; x = 0; r = 0; c = 0; s = ''
    t = pt(0, 0.0); ts = pt(0, 0.0)
  end subroutine
  subroutine check(file)
    character(*), intent(in) :: file
    if (any(n /= [1, 1, 2])) call fail(file, 'n')
    if (any(k /= 7)) call fail(file, 'k')
    if (any(l .neqv. [.true., .true., .false.])) call fail(file, 'l')
    if (x /= 0.5) call fail(file, 'x')
    if (any(r /= [1.0, 1.0, -2.25, 1024.0])) call fail(file, 'r')
    if (c /= (1.0, -2.5)) call fail(file, 'c')
    if (s(1) /= "it's " .or. s(2) /= "a'b'c") call fail(file, 's')
    if (t(1)%a /= 1 .or. t(1)%b /= 0.5 .or. t(2)%a /= 2 .or. t(2)%b /= -1.5) call fail(file, 't')
    if (ts%a /= 7 .or. ts%b /= 0.25) call fail(file, 'ts')
  end subroutine
  subroutine fail(file, what)
    character(*), intent(in) :: file, what
    print '(4a)', file, ': wrong ', what
    error stop 1
  end subroutine
end program
)";

struct Pt {
    int32_t a;
    float b;
};

// The group's variables, as a compiled program holds them.
struct Variables {
    // A change to any value here needs the same change in check() of the Fortran source.
    int32_t n[3] = {1, 1, 2};
    int32_t k[5] = {7, 7, 7, 7, 7};
    // -1 stands for true and 0 for false in this logical type, so the peer has to find T, T, F.
    int32_t l[3] = {-1, -1, 0};
    float x = 0.5f;
    float r[4] = {1.0f, 1.0f, -2.25f, 1024.0f};
    float c[2] = {1.0f, -2.5f};
    // Five characters each with no terminating null, as a CHARACTER(5) array is stored. The
    // apostrophes have to be doubled on output, and the trailing blank of the first string has to
    // survive.
    char s[2][5] = {{'i', 't', '\'', 's', ' '}, {'a', '\'', 'b', '\'', 'c'}};
    Pt t[2] = {{1, 0.5f}, {2, -1.5f}};
    Pt ts = {7, 0.25f};
};

// Shared by both statements so that they write the same group. The items refer to v, which
// therefore has to live until the write is done. Components of T give the address in t[0], and the
// stride leads to t[1].
void objects(kit::Group &g, const Variables &v) {
    g.array("N", tc_int4, v.n, {{1, 3, 4}})
        .array("K", tc_int4, v.k, {{1, 5, 4}})
        .array("L", tc_log4b, v.l, {{1, 3, 4}})
        .ref("X", tc_real4, &v.x)
        .array("R", tc_real4, v.r, {{1, 4, 4}})
        .ref("C", tc_complex4, v.c)
        .array_len("S", tc_char, v.s, 5, {{1, 2, 5}})
        .derived_array("T", v.t, sizeof(Pt), {{1, 2, sizeof(Pt)}})
        .ref("A", tc_int4, &v.t[0].a)
        .ref("B", tc_real4, &v.t[0].b)
        .end_type()
        .derived("TS", &v.ts, sizeof(Pt))
        .ref("A", tc_int4, &v.ts.a)
        .ref("B", tc_real4, &v.ts.b)
        .end_type()
        .end();
}

// The shell's command -v exits with 0 only if it finds the program.
bool have_gfortran() { return std::system("command -v gfortran > /dev/null 2>&1") == 0; }

// Returns the exit code of the command, or -1 if it did not exit normally, for example when a
// signal ended it; callers expect 0, so both kinds of failure show.
int shell(const std::string &command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(NamelistWritePeer, AFortranProgramReadsTheGroupBack) {
    if (!have_gfortran()) GTEST_SKIP() << "gfortran is not installed: the peer check is skipped";
    kit::TempDir dir;
    kit::write_file(dir.file("peer.f90"), peer_source);
    // The compiler's messages go to a log in the test's directory, which is printed if the build
    // fails.
    ASSERT_EQ(shell("cd " + dir.path() + " && gfortran -o peer peer.f90 > build.log 2>&1"), 0)
        << kit::read_file(dir.file("build.log"));

    const Variables v;
    {
        LUB *u = lis_test::open_unit(10, dir.file("external.nml"), {.options = standard});
        kit::Group g("G");
        objects(g, v);
        kit::TransferKeys keys;
        // Without a delimiter the strings of S would be run together with no separators, and the
        // peer could not tell where one ends.
        keys.delim("APOSTROPHE");
        kit::IoBlock blk;
        ASSERT_EQ(nml_test::write(blk, 10, standard, g, keys), 0);
        // Puts the records still held by the unit into the file before the peer opens it.
        for__write_output(u, nullptr, 0);
    }
    {
        // Same shape as lines(12) of length 80 in the peer.
        char lines[12][80];
        // Elements after the end of the group are not written by the statement, so they must
        // already be blank before they are copied to the text file.
        memset(lines, ' ', sizeof lines);
        kit::Group g = kit::Group::internal(lines[0], 80, 12, "G");
        objects(g, v);
        kit::TransferKeys keys;
        keys.delim("APOSTROPHE");
        kit::IoBlock blk;
        ASSERT_EQ(nml_test::write_internal(blk, standard, g, keys), 0);
        std::string text;
        // Elements carry no line end, so one is added to each. All twelve are written, since the
        // peer reads exactly that many lines.
        for (const auto &line : lines) text += std::string(line, 80) + "\n";
        kit::write_file(dir.file("internal.txt"), text);
    }
    // On failure the peer's output is shown together with both files it read.
    EXPECT_EQ(shell("cd " + dir.path() + " && ./peer > run.log 2>&1"), 0) << kit::read_file(dir.file("run.log"))
                                                                          << kit::read_file(dir.file("external.nml"))
                                                                          << kit::read_file(dir.file("internal.txt"));
    // The whole log is compared, so an extra message from the peer also fails the test.
    EXPECT_EQ(kit::read_file(dir.file("run.log")), "ok\n");
}

}  // namespace

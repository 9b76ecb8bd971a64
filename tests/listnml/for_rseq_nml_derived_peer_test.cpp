// Standard-conforming namelist input of derived-type objects read by a peer
// runtime and by our entries in standard-semantics mode must give the same
// values: a small Fortran program, compiled here when gfortran is
// installed, reads each input and prints every component; our side prints
// the same from what our READ stored.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kestle/types/items.h"
#include "tests/kit/fortran_peer.h"
#include "tests/listnml/nml_read.h"

namespace {

using nml_read::standard;

// The program prints T, TA and S in a fixed order and layout, and our side has to build the same
// text byte for byte. The default initialisers decide what a component prints when an input does
// not name it.
constexpr char peer_source[] = R"(program peer
  implicit none
  type tt
    integer :: i = 0, j = 0, k = 0
  end type
  type st
    type(tt) :: t
    character(len=4) :: c = 'abcd'
  end type
  type(tt) :: t, ta(3)
  type(st) :: s
  character(len=200) :: fname
  integer :: u
  namelist /g/ t, ta, s
  call get_command_argument(1, fname)
  open (newunit=u, file=trim(fname), status='old', action='read')
  read (u, nml=g)
  close (u)
  write (*, '(a,3(1x,i0))') 't', t
  write (*, '(a,9(1x,i0))') 'ta', ta
  write (*, '(a,3(1x,i0),1x,a)') 's', s%t, s%c
end program
)";

// These initial zeros mirror the Fortran type's defaults, so components that an input leaves alone
// still compare equal.
struct TT {
    int32_t i = 0, j = 0, k = 0;
};
struct ST {
    TT t;
    char c[4] = {'a', 'b', 'c', 'd'};
};

// Describes the peer's group over local objects, reads the file through unit 10 and formats the
// result like the peer's WRITE statements. A failed read gives "status N" instead, which cannot
// equal the peer's output, so the mismatch shows the number.
std::string ours(const std::string &path) {
    TT t, ta[3];
    ST s;
    kit::Group g("G");
    const auto type_tt = [&](TT *p) {
        g.ref("I", tc_int4, &p->i).ref("J", tc_int4, &p->j).ref("K", tc_int4, &p->k).end_type();
    };
    g.derived("T", &t, sizeof t);
    type_tt(&t);
    // Components are described once, at their addresses in ta[0]; the stride sizeof(TT) leads from
    // there to the other elements.
    g.derived_array("TA", ta, sizeof(TT), {{1, 3, sizeof(TT)}});
    type_tt(&ta[0]);
    g.derived("S", &s, sizeof s).derived("T", &s.t, sizeof(TT));
    type_tt(&s.t);
    g.chars("C", s.c, 4).end_type().end();
    lis_test::open_unit(10, path, {.options = standard});
    if (const int32_t r = nml_read::read(standard, g)) return "status " + std::to_string(r);
    const auto three = [](const TT &x) {
        return " " + std::to_string(x.i) + " " + std::to_string(x.j) + " " + std::to_string(x.k);
    };
    return "t" + three(t) + "\nta" + three(ta[0]) + three(ta[1]) + three(ta[2]) + "\ns" + three(s.t) + " " +
           std::string(s.c, 4) + "\n";
}

TEST(NamelistReadDerivedPeer, StandardInputsGiveThePeersValues) {
    kit::TempDir dir;
    const std::string exe = kit::compile_fortran(dir, "peer", peer_source);
    if (exe.empty()) GTEST_SKIP() << "gfortran is not installed: the peer check is skipped";
    // Between them the inputs cover short value lists, single components, sections over elements,
    // substrings and nulls. In the last one, "s%t = 1, , 3" leaves the middle component at its
    // default, so S prints as "s 1 0 3 wxyz".
    const char *const inputs[] = {
        "&g t = 1, 2 /\n",
        "&g t%j = 5 /\n",
        "&g ta%i = 1, 2, 3 /\n",
        "&g ta(2)%j = 7 /\n",
        "&g ta = 1, 2, 3, 4, 5, 6 /\n",
        "&g s%t%i = 4 /\n",
        "&g s%c(2:3) = 'xy' /\n",
        "&g t%k = 3, ta(3)%i = 9\n s%t = 1, , 3 s%c = 'wxyz' /\n",
    };
    for (const char *text : inputs) {
        // The same file is rewritten for each input, so both sides must have read it before the
        // next turn.
        const std::string path = dir.file("in.nml");
        kit::write_file(path, text);
        EXPECT_EQ(ours(path), kit::run_fortran(dir, exe, "'" + path + "'")) << text;
    }
}

}  // namespace

// Standard-conforming namelist input read by a peer runtime and by our
// entries in standard-semantics mode must give the same values: a small
// Fortran program, compiled here when gfortran is installed, reads each
// input from an external file and from the records of an internal file and
// prints every variable (reals as their bits); our side prints the same
// from what our READs stored.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kestle/types/items.h"
#include "tests/kit/fortran_peer.h"
#include "tests/listnml/nml_read.h"

namespace {

using nml_read::standard;

// These must equal the extent and the length of the array called lines in the Fortran source
// below; otherwise the two internal files would be cut into different records.
constexpr int lines = 20, line_len = 80;

// The program reads both groups twice: first from the external file, then from a character array
// holding the file's records. It prints after each round and clears the variables in between, so
// the second dump owes nothing to the first. transfer prints reals as integers, which keeps
// differences in real formatting out of the comparison.
constexpr char peer_source[] = R"(program peer
  implicit none
  integer :: i, a(5), k, m(2,3), u, j
  real :: x
  real(8) :: d
  complex :: c(2)
  logical :: l(4)
  character(len=8) :: s, t(3)
  character(len=80) :: lines(20)
  character(len=200) :: fname
  character(len=10) :: dec
  namelist /g1/ i, a, x, d, c, l, s, t
  namelist /g2/ k, m
  call get_command_argument(1, fname)
  call get_command_argument(2, dec)
  call clear()
  open (newunit=u, file=trim(fname), status='old', action='read', decimal=trim(dec))
  read (u, nml=g1)
  read (u, nml=g2)
  close (u)
  call dump()
  call clear()
  lines = ' '
  open (newunit=u, file=trim(fname), status='old', action='read')
  do j = 1, 20
    read (u, '(a)', end=10) lines(j)
  end do
10 close (u)
  read (lines, nml=g1, decimal=trim(dec))
  read (lines, nml=g2, decimal=trim(dec))
  call dump()
contains
  subroutine clear()
    i = 0; a = 0; k = 0; m = 0; x = 0; d = 0; c = 0; l = .false.; s = ' '; t = ' '
  end subroutine
  subroutine dump()
    write (*, '(a,1x,i0)') 'i', i
    write (*, '(a,5(1x,i0))') 'a', a
    write (*, '(a,1x,i0)') 'x', transfer(x, 0)
    write (*, '(a,1x,i0)') 'd', transfer(d, 0_8)
    write (*, '(a,4(1x,i0))') 'c', transfer(c, [0, 0, 0, 0])
    write (*, '(a,4(1x,l1))') 'l', l
    write (*, '(a)') 's [' // s // ']'
    write (*, '(a)') 't [' // t(1) // '][' // t(2) // '][' // t(3) // ']'
    write (*, '(a,1x,i0)') 'k', k
    write (*, '(a,6(1x,i0))') 'm', m
  end subroutine
end program
)";

// Holds the peer's variables in Fortran's storage order. The start values match those set by
// clear() in the peer, since an element that an input skips is printed too.
struct Vars {
    int32_t i = 0, a[5] = {}, k = 0, m[6] = {};
    float x = 0;
    double d = 0;
    // Two complex values lie here as four floats, real part before imaginary part, which is why g1
    // gives C a stride of 8 bytes.
    float c[4] = {};
    int32_t l[4] = {};
    char s[8], t[3][8];
    // The character variables start as blanks, not zero bytes, to agree with the peer's clear().
    Vars() {
        memset(s, ' ', sizeof s);
        memset(t, ' ', sizeof t);
    }
    void g1(kit::Group &g) {
        g.ref("I", tc_int4, &i)
            .array("A", tc_int4, a, {{1, 5, 4}})
            .ref("X", tc_real4, &x)
            .ref("D", tc_real8, &d)
            .array("C", tc_complex4, c, {{1, 2, 8}})
            .array("L", tc_log4b, l, {{1, 4, 4}})
            .chars("S", s, 8)
            .array_len("T", tc_char, t, 8, {{1, 3, 8}})
            .end();
    }
    // The strides 4 and 8 describe M(2,3) by columns. M(1,2) is m[2], and "m(2,:) = 7 8 9" goes to
    // m[1], m[3] and m[5].
    void g2(kit::Group &g) { g.ref("K", tc_int4, &k).array("M", tc_int4, m, {{1, 2, 4}, {1, 3, 8}}).end(); }

    // Builds the same lines in the same order as the peer's dump(). A change to a format on one
    // side needs the same change on the other.
    std::string dump() const {
        std::string o;
        char b[64];
        // Takes 64-bit integers so that one helper prints plain integers, the bits of a single and
        // the bits of a double.
        const auto put = [&](const char *name, const int64_t *v, int n) {
            o += name;
            for (int j = 0; j < n; ++j) {
                snprintf(b, sizeof b, " %lld", static_cast<long long>(v[j]));
                o += b;
            }
            o += "\n";
        };
        int64_t v[6];
        v[0] = i;
        put("i", v, 1);
        for (int j = 0; j < 5; ++j) v[j] = a[j];
        put("a", v, 5);
        // The bits go through a signed 32-bit integer before they are widened. A negative real
        // such as -3.4028235e38 has its top bit set and must print as a negative number, as the
        // peer's default integer does.
        int32_t xb;
        memcpy(&xb, &x, 4);
        v[0] = xb;
        put("x", v, 1);
        memcpy(&v[0], &d, 8);
        put("d", v, 1);
        for (int j = 0; j < 4; ++j) {
            int32_t w;
            memcpy(&w, &c[j], 4);
            v[j] = w;
        }
        put("c", v, 4);
        o += "l";
        // Any nonzero value counts as true here; the comparison is about the logical value and not
        // its stored bits.
        for (int32_t e : l) o += e != 0 ? " T" : " F";
        o += "\ns [" + std::string(s, 8) + "]\nt [";
        o += std::string(t[0], 8) + "][" + std::string(t[1], 8) + "][" + std::string(t[2], 8) + "]\n";
        v[0] = k;
        put("k", v, 1);
        for (int j = 0; j < 6; ++j) v[j] = m[j];
        put("m", v, 6);
        return o;
    }
};

// Our READs of the two groups: from the file, then from its records as an internal file.
std::string ours(const std::string &path, const std::string &text, const char *decimal) {
    std::string out;
    {
        // This block ends the life of the first variables, so the internal reads below begin with
        // cleared ones, like the peer after its second clear().
        Vars v;
        lis_test::open_unit(10, path, {.options = standard});
        // The unit stays open between the two reads, and G2 is looked for after the place where G1
        // ended. The input texts therefore have to hold the groups in this order.
        for (int n = 0; n < 2; ++n) {
            kit::Group g(n == 0 ? "G1" : "G2");
            n == 0 ? v.g1(g) : v.g2(g);
            kit::TransferKeys keys;
            // The decimal mode is given on the READ here, while the peer sets it when it opens the
            // file; both must lead to the same values.
            keys.decimal(decimal);
            if (const int32_t r = nml_read::read(standard, g, keys)) return "external status " + std::to_string(r);
        }
        out += v.dump();
    }
    char file[lines][line_len];
    // Blank records fill the array after the last line of the text, just as the peer sets its
    // array to blanks before reading the file into it.
    memset(file, ' ', sizeof file);
    size_t at = 0;
    for (int j = 0; j < lines && at < text.size(); ++j) {
        // A text without a final newline is handled as well: its last line then runs to the end
        // and stops the loop.
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Lines are cut at 80 characters, as the peer's '(a)' read into an 80-character element
        // does.
        memcpy(file[j], line.data(), line.size() < line_len ? line.size() : line_len);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    Vars v;
    // Unlike the unit above, an internal file has no position that lasts between statements. Each
    // READ starts at the first record, so the one for G2 has to pass over G1.
    for (int n = 0; n < 2; ++n) {
        kit::Group g = kit::Group::internal(&file[0][0], line_len, lines, n == 0 ? "G1" : "G2");
        n == 0 ? v.g1(g) : v.g2(g);
        kit::TransferKeys keys;
        keys.decimal(decimal);
        kit::IoBlock blk;
        const int32_t r = for_read_int_nml(blk, standard | kit::flags({kestle::cf::has_key_list}), g.items(),
                                           g.args(), keys.desc(), keys.args());
        // The external dump stays in front of the status, so the difference reported by the test
        // begins where the internal read failed.
        if (r != 0) return out + "internal status " + std::to_string(r);
    }
    return out + v.dump();
}

TEST(NamelistReadPeer, StandardInputsGiveThePeersValues) {
    kit::TempDir dir;
    const std::string exe = kit::compile_fortran(dir, "peer", peer_source);
    if (exe.empty()) GTEST_SKIP() << "gfortran is not installed: the peer check is skipped";
    // decimal is "POINT" unless a case sets it. Under "COMMA" the text "x = 1,5; d = 2,25" means
    // 1.5 and 2.25, with the semicolon as separator. Nulls keep the cleared values: "a = 2*7, , 9"
    // gives 7 7 0 9 0.
    struct Case {
        const char *what;
        const char *text;
        const char *decimal = "POINT";
    } const cases[] = {
        {"several groups, names in any case",
         "&other q = 1 /\n&G1 I = 3, a = 1, 2, X = 0.5, d = -1.25d0 /\n&g2 K = 4 /\n"},
        {"repeat counts and nulls", "&g1 a = 2*7, , 9 i = 1 /\n&g2 m = 3*1 2*2 /\n"},
        {"nulls after = and at the ends of records", "&g1 a = , 5,\n, 6 /\n&g2 m = 1 ,, 3 /\n"},
        {"comments", "&g1 ! a comment\n i = 5 ! another one\n x = 1.5e1 /\n&g2 k = -3 /\n"},
        {"quoted strings, also across records",
         "&g1 s = 'ab''c' t = \"long\nstr\", 'x\"y' /\n&g2 /\n"},
        {"complex values", "&g1 c = (1.0, 2.0), ( 3.5 , -4.5 ) /\n&g2 /\n"},
        {"complex values over records", "&g1 c = (1.0,\n 2.0) /\n&g2 /\n"},
        {"logicals in every form", "&g1 l = .true., F, .f., t /\n&g2 /\n"},
        {"logicals with trailing letters", "&g1 l = .TRUE., .false., .Tx, F /\n&g2 /\n"},
        {"the decimal comma", "&g1 x = 1,5; d = 2,25; i = 3; c = (0,5; -1,5) /\n&g2 m = 1; 2 /\n", "COMMA"},
        {"sections and substrings",
         "&g1 a(2:4) = 3*6, s(2:3) = 'xy', t(2)(1:2) = 'zz' /\n&g2 m(1,2) = 5, m(2,:) = 7 8 9 /\n"},
        {"a section with a stride", "&g1 a(1:5:2) = 1, 2, 3 /\n&g2 m(:,3) = 4, 4 /\n"},
        {"values of every size", "&g1 x = -3.4028235e38, d = 4.9e-324, i = -2147483648 /\n&g2 k = 2147483647 /\n"},
        {"the end marker on its own record", "&g1\n i = 2\n/\n&g2\n k = 1\n/\n"},
    };
    for (const Case &c : cases) {
        const std::string path = dir.file("in.nml");
        kit::write_file(path, c.text);
        // The quoted path and the decimal mode become the peer's first and second command
        // arguments.
        const std::string peer =
            kit::run_fortran(dir, exe, "'" + path + "' " + c.decimal);
        EXPECT_EQ(ours(path, c.text, c.decimal), peer) << c.what << "\n" << c.text;
    }
}

}  // namespace

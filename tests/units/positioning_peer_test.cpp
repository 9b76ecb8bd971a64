// BACKSPACE and REWIND against gfortran as a peer: each sequence of
// statements runs once as a small Fortran program and once through our
// entries, on the same starting file; the files must end byte for byte
// alike and the READs must give the same values.  Skipped without gfortran.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/kit/fortran_peer.h"
#include "tests/units/positioning_driver.h"

namespace {

using open_driver::Fixture;
using pos::chars;
using pos::integer;
using pos::Spec;

#define NEED_PEER() \
    if (kit::fortran_compiler().empty()) GTEST_SKIP() << "gfortran is not installed: no peer"

// One statement of a sequence: W text (a formatted WRITE), R (a READ of
// one line), B (BACKSPACE), N (REWIND).
struct Step {
    char op;
    const char *text = "";
};

struct Sequence {
    const char *name;
    const char *start;    // the file before the OPEN; null: no file
    const char *opening;  // "replace", "old" or "append"
    std::vector<Step> steps;
};

std::string fortran_program(const Sequence &s) {
    const std::string how = std::string(s.opening) == "append" ? "status='old', position='append'"
                            : std::string(s.opening) == "old"  ? "status='old'"
                                                               : "status='replace'";
    std::string p = "program seq\n  character(len=80) :: line\n  integer :: ios\n";
    p += "  open(10, file='f', " + how + ")\n";
    for (const Step &st : s.steps) {
        switch (st.op) {
        case 'W': p += "  write(10, '(a)') '" + std::string(st.text) + "'\n"; break;
        case 'R':
            p += "  read(10, '(a)', iostat=ios) line\n"
                 "  if (ios == 0) then\n    print '(a)', trim(line)\n"
                 "  else\n    print '(a,i0)', 'IOSTAT ', ios\n  end if\n";
            break;
        case 'B': p += "  backspace(10)\n"; break;
        case 'N': p += "  rewind(10)\n"; break;
        }
    }
    return p + "  close(10)\nend program\n";
}

// The same statements through our entries: what the READs printed.
std::string our_run(const Sequence &s, const std::string &name) {
    std::vector<Spec> how;
    if (std::string(s.opening) == "append") how = {chars(kw_status, "OLD"), chars(kw_position, "APPEND")};
    else if (std::string(s.opening) == "old") how = {chars(kw_status, "OLD")};
    else how = {chars(kw_status, "REPLACE")};
    std::string out;
    if (pos::open(10, name, how) != 0) return "OPEN failed";
    for (const Step &st : s.steps) {
        switch (st.op) {
        case 'W': if (pos::write(10, st.text) != 0) out += "WRITE failed\n"; break;
        case 'R': out += pos::read(10) + "\n"; break;
        case 'B': if (pos::backspace(10) != 0) out += "BACKSPACE failed\n"; break;
        case 'N': if (pos::rewind(10) != 0) out += "REWIND failed\n"; break;
        }
    }
    pos::close(10);
    return out;
}

using PositioningPeer = Fixture;

TEST_F(PositioningPeer, FormattedSequencesEndAlike) {
    NEED_PEER();
    const Sequence sequences[] = {
        {"three records, REWIND, one WRITE", nullptr, "replace",
         {{'W', "one"}, {'W', "two"}, {'W', "three"}, {'N'}, {'W', "x"}}},
        {"three records, BACKSPACE, WRITE", nullptr, "replace",
         {{'W', "one"}, {'W', "two"}, {'W', "three"}, {'B'}, {'W', "x"}}},
        {"three records read, BACKSPACE, WRITE", "one\ntwo\nthree\n", "old",
         {{'R'}, {'R'}, {'R'}, {'B'}, {'W', "x"}}},
        {"the end of file met, BACKSPACE, READ, BACKSPACE, WRITE", "one\ntwo\n", "old",
         {{'R'}, {'R'}, {'R'}, {'B'}, {'R'}, {'B'}, {'W', "three"}}},
        {"appended, two BACKSPACEs, READ", "one\ntwo\n", "append", {{'B'}, {'B'}, {'R'}, {'R'}}},
        {"three of five read, BACKSPACE, READ", "1\n2\n3\n4\n5\n", "old",
         {{'R'}, {'R'}, {'R'}, {'B'}, {'R'}, {'R'}}},
        {"BACKSPACE at the first record", "a\nb\n", "old", {{'B'}, {'R'}, {'B'}, {'R'}, {'R'}, {'B'}, {'B'}, {'R'}}},
        {"written, stepped back twice, read, written", nullptr, "replace",
         {{'W', "a"}, {'W', "b"}, {'W', "c"}, {'B'}, {'B'}, {'R'}, {'W', "d"}}},
        {"read, REWIND, read", "a\nb\n", "old", {{'R'}, {'R'}, {'N'}, {'R'}}},
    };
    int k = 0;
    for (const Sequence &s : sequences) {
        kit::TempDir peer_dir;
        const std::string ours = file("ours" + std::to_string(k++));
        if (s.start != nullptr) {
            kit::write_file(peer_dir.file("f"), s.start);
            kit::write_file(ours, s.start);
        }
        const std::string exe = kit::compile_fortran(peer_dir, "seq", fortran_program(s));
        ASSERT_FALSE(exe.empty()) << s.name << ": gfortran did not compile the sequence";
        const std::string peer_values = kit::run_fortran(peer_dir, exe);
        EXPECT_EQ(our_run(s, ours), peer_values) << s.name;
        EXPECT_EQ(kit::read_file(ours), kit::read_file(peer_dir.file("f"))) << s.name;
    }
}

// The peer's records 7, then 1..5 in three subrecords of at most 8 bytes
// (length words -8/8, -8/-8, 4/-4), then 9: two BACKSPACEs from the end
// and a WRITE leave the same file as the peer's own.
const char *subrecord_program = R"(
program sub
  integer :: a(5) = [1, 2, 3, 4, 5]
  character(len=5) :: f
  integer :: k
  do k = 1, 2
    f = merge('u.dat', 'u.ref', k == 1)
    open(10, file=f, form='unformatted', status='replace')
    write(10) 7
    write(10) a
    write(10) 9
    close(10)
  end do
  open(10, file='u.ref', form='unformatted', status='old', position='append')
  backspace(10)
  backspace(10)
  write(10) 42
  close(10)
end program
)";

TEST_F(PositioningPeer, SubrecordsOfThePeerAreSteppedOverWhole) {
    NEED_PEER();
    kit::TempDir dir;
    const std::string exe = kit::compile_fortran(dir, "sub", subrecord_program, "-fmax-subrecord-length=8");
    ASSERT_FALSE(exe.empty());
    kit::run_fortran(dir, exe);
    const std::vector<int32_t> middle = {-8, 1, 2, 8, -8, 3, 4, -8, 4, 5, -4};
    ASSERT_EQ(kit::read_file(dir.file("u.dat")).substr(12, 44), pos::bytes_of(middle));
    ASSERT_EQ(pos::open(10, dir.file("u.dat"), {chars(kw_form, "UNFORMATTED"), chars(kw_position, "APPEND")}), 0);
    EXPECT_EQ(pos::backspace(10), 0);
    EXPECT_EQ(pos::backspace(10), 0);
    EXPECT_EQ(pos::write_ints(10, {42}), 0);
    EXPECT_EQ(pos::close(10), 0);
    EXPECT_EQ(kit::read_file(dir.file("u.dat")), kit::read_file(dir.file("u.ref")));
}

TEST_F(PositioningPeer, SubrecordsOfThePeerReadAgain) {
    NEED_PEER();
    kit::TempDir dir;
    const std::string exe = kit::compile_fortran(dir, "sub", subrecord_program, "-fmax-subrecord-length=8");
    ASSERT_FALSE(exe.empty());
    kit::run_fortran(dir, exe);
    ASSERT_EQ(pos::open(10, dir.file("u.dat"), {chars(kw_form, "UNFORMATTED"), chars(kw_status, "OLD")}), 0);
    pos::expect_middle_record_again(10);
}

}  // namespace

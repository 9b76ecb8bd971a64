// ENDFILE and FLUSH against gfortran as a peer: the same statements run as
// a small Fortran program and through our entries on the same starting
// file, and the files must end byte for byte alike.  Skipped without
// gfortran.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/kit/fortran_peer.h"
#include "tests/units/file_statements_driver.h"

namespace {

using open_driver::Fixture;
using pos::chars;
namespace fsd = fs_driver;

#define NEED_PEER() \
    if (kit::fortran_compiler().empty()) GTEST_SKIP() << "gfortran is not installed: no peer"

// One statement: R (a READ of one line), W text (a WRITE), E (ENDFILE),
// B (BACKSPACE), N (REWIND), F (FLUSH, then the file copied as the peer
// sees it through another descriptor: "seen").
struct Step {
    char op;
    const char *text = "";
};

struct Sequence {
    const char *name;
    const char *start;   // null: no file, STATUS='REPLACE'
    std::vector<Step> steps;
};

std::string fortran_program(const Sequence &s) {
    std::string p = "program seq\n  character(len=80) :: line\n  integer :: ios\n";
    p += std::string("  open(10, file='f', ") + (s.start != nullptr ? "status='old'" : "status='replace'") + ")\n";
    for (const Step &st : s.steps) {
        switch (st.op) {
        case 'R': p += "  read(10, '(a)', iostat=ios) line\n  print '(i0)', ios\n"; break;
        case 'W': p += "  write(10, '(a)') '" + std::string(st.text) + "'\n"; break;
        case 'E': p += "  endfile(10)\n"; break;
        case 'B': p += "  backspace(10)\n"; break;
        case 'N': p += "  rewind(10)\n"; break;
        case 'F': p += "  flush(10)\n  call execute_command_line('cp f seen')\n"; break;
        }
    }
    return p + "  close(10)\nend program\n";
}

// Our run: the READ statuses printed as the program prints them.
std::string our_run(const Sequence &s, const kit::TempDir &dir) {
    std::vector<pos::Spec> how = {chars(kw_status, s.start != nullptr ? "OLD" : "REPLACE"),
                                  chars(kw_buffered, "YES")};
    if (pos::open(10, dir.file("f"), how) != 0) return "OPEN failed";
    std::string out;
    for (const Step &st : s.steps) {
        std::string line;
        switch (st.op) {
        case 'R': out += std::to_string(pos::read(10, &line)) + "\n"; break;
        case 'W': if (pos::write(10, st.text) != 0) out += "WRITE failed\n"; break;
        case 'E': if (fsd::endfile(10) != 0) out += "ENDFILE failed\n"; break;
        case 'B': if (pos::backspace(10) != 0) out += "BACKSPACE failed\n"; break;
        case 'N': if (pos::rewind(10) != 0) out += "REWIND failed\n"; break;
        case 'F':
            if (fsd::flush(10) != 0) out += "FLUSH failed\n";
            kit::write_file(dir.file("seen"), kit::read_file(dir.file("f")));
            break;
        }
    }
    pos::close(10);
    return out;
}

using EndfilePeer = Fixture;

TEST_F(EndfilePeer, FilesEndAlike) {
    NEED_PEER();
    const Sequence sequences[] = {
        {"five records, two read, ENDFILE", "1\n2\n3\n4\n5\n", {{'R'}, {'R'}, {'E'}}},
        {"ENDFILE at the start", "1\n2\n", {{'E'}}},
        {"ENDFILE at the end", "1\n2\n", {{'R'}, {'R'}, {'R'}, {'B'}, {'E'}}},
        {"written, rewound, one read, ENDFILE", nullptr,
         {{'W', "a"}, {'W', "b"}, {'W', "c"}, {'N'}, {'R'}, {'E'}}},
        {"three records held, FLUSH", nullptr, {{'W', "one"}, {'W', "two"}, {'W', "three"}, {'F'}}},
        {"one read, FLUSH, one written", "1\n2\n3\n", {{'R'}, {'F'}, {'W', "x"}}},
    };
    int k = 0;
    for (const Sequence &s : sequences) {
        kit::TempDir peer, ours;
        if (s.start != nullptr) {
            kit::write_file(peer.file("f"), s.start);
            kit::write_file(ours.file("f"), s.start);
        }
        const std::string exe = kit::compile_fortran(peer, "seq" + std::to_string(k++), fortran_program(s));
        ASSERT_FALSE(exe.empty()) << s.name << ": gfortran did not compile the sequence";
        const std::string peer_out = kit::run_fortran(peer, exe);
        EXPECT_EQ(our_run(s, ours), peer_out) << s.name;
        EXPECT_EQ(kit::read_file(ours.file("f")), kit::read_file(peer.file("f"))) << s.name;
        EXPECT_EQ(kit::read_file(ours.file("seen")), kit::read_file(peer.file("seen"))) << s.name;
    }
}

}  // namespace

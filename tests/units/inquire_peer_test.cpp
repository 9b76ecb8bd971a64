// INQUIRE against gfortran as a peer: the same connections inquired by a
// small Fortran program and by our entries in standard-semantics mode give
// the same standard answers.  Skipped when gfortran is absent.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kestle/types/control_flags.h"
#include "kestle/types/stmt_kind.h"
#include "tests/kit/fortran_peer.h"
#include "tests/kit/temp_dir.h"
#include "tests/units/inquire_driver.h"
#include "tests/units/open_proc_driver.h"

namespace {

using namespace inquire_driver;

// The peer's program: the connections, each inquired by one subroutine
// that prints "tag SPECIFIER value" lines.
const char *const peer_source = R"(
program peer
  implicit none
  open(10, file='seq.txt', status='replace')
  write(10, *) 'hello'
  call show_unit(10, 'seq')
  open(11, file='dir.bin', form='unformatted', access='direct', recl=16, status='replace')
  write(11, rec=3) 1, 2
  call show_unit(11, 'dir')
  open(12, file='str.bin', form='unformatted', access='stream', status='replace')
  write(12) 1_8
  call show_unit(12, 'str')
  open(13, file='app.txt', status='old', position='append')
  call show_unit(13, 'app')
  call show_unit(77, 'none')
  call show_file('seq.txt', 'fconn')
  call show_file('x.txt', 'fnot')
  call show_file('missing.txt', 'fmiss')
contains
  subroutine out_s(tag, spec, v)
    character(*) :: tag, spec, v
    write(*, '(a,1x,a,1x,a)') tag, spec, trim(v)
  end subroutine
  subroutine out_l(tag, spec, v)
    character(*) :: tag, spec
    logical :: v
    write(*, '(a,1x,a,1x,l1)') tag, spec, v
  end subroutine
  subroutine out_i(tag, spec, v)
    character(*) :: tag, spec
    integer(8) :: v
    write(*, '(a,1x,a,1x,i0)') tag, spec, v
  end subroutine
  subroutine show_unit(u, tag)
    integer :: u
    character(*) :: tag
    logical :: ex, op, nd
    integer :: num, nr, rl
    integer(8) :: sz, ps
    character(20) :: acc, frm, act, sq, dr, st, fm, uf, as, dl, sg, dc
    inquire(unit=u, exist=ex, opened=op, number=num, named=nd, access=acc, form=frm, action=act, &
      sequential=sq, direct=dr, stream=st, formatted=fm, unformatted=uf, nextrec=nr, pos=ps, recl=rl, &
      size=sz, asynchronous=as, delim=dl, sign=sg, decimal=dc)
    call out_l(tag, 'EXIST', ex); call out_l(tag, 'OPENED', op); call out_i(tag, 'NUMBER', int(num, 8))
    call out_l(tag, 'NAMED', nd); call out_s(tag, 'ACCESS', acc); call out_s(tag, 'FORM', frm)
    call out_s(tag, 'ACTION', act); call out_s(tag, 'SEQUENTIAL', sq); call out_s(tag, 'DIRECT', dr)
    call out_s(tag, 'STREAM', st); call out_s(tag, 'FORMATTED', fm); call out_s(tag, 'UNFORMATTED', uf)
    call out_i(tag, 'NEXTREC', int(nr, 8)); call out_i(tag, 'POS', ps); call out_i(tag, 'RECL', int(rl, 8))
    call out_i(tag, 'SIZE', sz); call out_s(tag, 'ASYNCHRONOUS', as); call out_s(tag, 'DELIM', dl)
    call out_s(tag, 'SIGN', sg); call out_s(tag, 'DECIMAL', dc)
  end subroutine
  subroutine show_file(f, tag)
    character(*) :: f, tag
    logical :: ex, op, nd
    integer :: num, nr
    integer(8) :: sz
    character(20) :: acc, frm, sq, dr, st, fm, uf
    inquire(file=f, exist=ex, opened=op, number=num, named=nd, access=acc, form=frm, &
      sequential=sq, direct=dr, stream=st, formatted=fm, unformatted=uf, nextrec=nr, size=sz)
    call out_l(tag, 'EXIST', ex); call out_l(tag, 'OPENED', op); call out_i(tag, 'NUMBER', int(num, 8))
    call out_l(tag, 'NAMED', nd); call out_s(tag, 'ACCESS', acc); call out_s(tag, 'FORM', frm)
    call out_s(tag, 'SEQUENTIAL', sq); call out_s(tag, 'DIRECT', dr)
    call out_s(tag, 'STREAM', st); call out_s(tag, 'FORMATTED', fm); call out_s(tag, 'UNFORMATTED', uf)
    call out_i(tag, 'NEXTREC', int(nr, 8)); call out_i(tag, 'SIZE', sz)
  end subroutine
end program
)";

// The specifiers compared for each connection: what the peer defines for
// it, less the answers this library gives differently on purpose
// (SEQUENTIAL= of a stream unit, POS= off stream units, RECL= of
// sequential units).
const std::map<std::string, std::set<std::string>> compared = {
    {"seq", {"EXIST", "OPENED", "NUMBER", "NAMED", "ACCESS", "FORM", "ACTION", "SEQUENTIAL", "DIRECT", "STREAM",
             "FORMATTED", "UNFORMATTED", "NEXTREC", "SIZE", "ASYNCHRONOUS", "DELIM", "SIGN", "DECIMAL"}},
    {"dir", {"EXIST", "OPENED", "NUMBER", "NAMED", "ACCESS", "FORM", "ACTION", "SEQUENTIAL", "DIRECT", "STREAM",
             "FORMATTED", "UNFORMATTED", "NEXTREC", "RECL", "SIZE", "ASYNCHRONOUS"}},
    {"str", {"EXIST", "OPENED", "NUMBER", "NAMED", "ACCESS", "FORM", "ACTION", "DIRECT", "STREAM", "FORMATTED",
             "UNFORMATTED", "NEXTREC", "POS", "RECL", "SIZE", "ASYNCHRONOUS"}},
    {"app", {"EXIST", "OPENED", "NUMBER", "NAMED", "ACCESS", "FORM", "ACTION", "SEQUENTIAL", "DIRECT", "STREAM",
             "FORMATTED", "UNFORMATTED", "NEXTREC", "SIZE", "ASYNCHRONOUS", "DELIM", "SIGN", "DECIMAL"}},
    {"none", {"EXIST", "OPENED", "NUMBER", "NAMED", "ACCESS", "FORM", "ACTION", "SEQUENTIAL", "DIRECT", "STREAM",
              "FORMATTED", "UNFORMATTED", "NEXTREC", "POS", "RECL", "SIZE", "ASYNCHRONOUS"}},
    {"fconn", {"EXIST", "OPENED", "NUMBER", "NAMED", "ACCESS", "FORM", "SEQUENTIAL", "DIRECT", "STREAM",
               "FORMATTED", "UNFORMATTED", "NEXTREC", "SIZE"}},
    {"fnot", {"EXIST", "OPENED", "NUMBER", "NAMED", "ACCESS", "FORM", "SEQUENTIAL", "DIRECT", "STREAM",
              "FORMATTED", "UNFORMATTED", "NEXTREC", "SIZE"}},
    {"fmiss", {"EXIST", "OPENED", "NUMBER", "NAMED", "ACCESS", "FORM", "SEQUENTIAL", "DIRECT", "STREAM",
               "FORMATTED", "UNFORMATTED", "NEXTREC", "SIZE"}},
};

using answers = std::map<std::string, std::string>;   // "tag SPECIFIER" -> value

// Splits each line into tag, specifier and the rest, so "seq ACCESS SEQUENTIAL" is stored as "seq
// ACCESS" -> "SEQUENTIAL". If a key came twice, the later line would win.
answers parse(const std::string &out) {
    answers a;
    std::istringstream in(out);
    // Reading a word skips the white space before it, and the loop ends when no further pair of
    // words can be read.
    for (std::string tag, spec, value; in >> tag >> spec;) {
        // The value is taken to the end of the line, not as a word, so it may be empty or hold
        // blanks. Read as a word, an empty value would swallow the tag of the next line.
        std::getline(in, value);
        // Drops the blank left between specifier and value. With nothing but blanks,
        // find_first_not_of gives npos and the erase empties the string.
        value.erase(0, value.find_first_not_of(' '));
        a[tag + " " + spec] = value;
    }
    return a;
}

// The two flags choose both the variable handed to INQUIRE and the notation of its answer: text, T
// or F, or, when neither is set, a decimal integer.
struct spec_row {
    const char *name;
    uint8_t code;
    bool logical, character;
};

// The names must be spelled as the peer prints them, since they form the keys by which both sides
// are matched. The whole table is asked in file inquiries too, where the peer asks less; the
// compared table leaves the surplus out.
constexpr spec_row unit_specs[] = {
    {"EXIST", kw::exist, true, false},          {"OPENED", kw::opened, true, false},
    {"NUMBER", kw::number, false, false},       {"NAMED", kw::named, true, false},
    {"ACCESS", kw_access, false, true},         {"FORM", kw_form, false, true},
    {"ACTION", kw_action, false, true},         {"SEQUENTIAL", kw::sequential, false, true},
    {"DIRECT", kw::direct, false, true},        {"STREAM", kw::stream, false, true},
    {"FORMATTED", kw::formatted, false, true},  {"UNFORMATTED", kw::unformatted, false, true},
    {"NEXTREC", kw::nextrec, false, false},     {"POS", kw_pos, false, false},
    {"RECL", kw::recl_87, false, false},        {"SIZE", kw::size, false, false},
    {"ASYNCHRONOUS", kw_asynchronous, false, true}, {"DELIM", kw_delim, false, true},
    {"SIGN", kw_sign, false, true},             {"DECIMAL", kw_decimal, false, true},
};

// Our answers for one inquiry, in the peer's notation.
void inquire_ours(answers &a, const std::string &tag, int32_t unit, const std::string &file_name) {
    // The answers are written into variables that q owns, so it has to live until they have been
    // read back. An empty file_name makes this an inquiry by unit.
    Ask q;
    if (!file_name.empty()) q.file(file_name);
    for (const spec_row &s : unit_specs) {
        // 20 characters is the length of the peer's own variables, so a longer answer would have
        // the same room on both sides.
        if (s.character) q.chars(s.code, 20);
        else q.number(s.code, s.logical ? tc_log8 : tc_int8);
    }
    // A failure returns from this function only, and the caller goes on with its next connection.
    // The tag then has no answers, which the comparison reports as missing keys.
    ASSERT_EQ(q.run(unit, standard), 0) << tag;
    for (const spec_row &s : unit_specs) {
        const std::string key = tag + " " + s.name;
        // Trailing blanks are removed as the peer's trim does. A logical counts as true for any
        // nonzero value, and integers are printed without padding, like the peer's i0 format.
        if (s.character) a[key] = q.str(s.code);
        else if (s.logical) a[key] = q.num(s.code) != 0 ? "T" : "F";
        else a[key] = std::to_string(q.num(s.code));
    }
}

// Record 3 of the direct unit, as the direct WRITE statement ends it: the
// record layer writes the record at its number, then the count moves on.
void write_direct_record_3(int32_t unit) {
    // Nothing is held if the acquire fails, so returning at once is right there. From then on the
    // unit must be given back at the end.
    LUB *u = nullptr;
    ASSERT_EQ(for__acquire_lun(unit, &u, nullptr, sk_write), 0);
    // The record number has to be set before for__put_d, which takes no number as an argument.
    u->lub_recnum = 3;
    // Without a record start the data goes to the beginning of the unit's buffer.
    char *start = u->lub_a_rec_start != nullptr ? u->lub_a_rec_start : u->lub_a_buf;
    const int32_t values[2] = {1, 2};
    std::memcpy(start, values, sizeof values);
    // The current position marks where the data ends: 8 bytes for two INTEGER(4) values, half of
    // the 16-byte record.
    u->lub_a_cur = start + sizeof values;
    // An EXPECT, not an ASSERT, so that the unit is released even when the write fails.
    EXPECT_EQ(for__put_d(u), 0);
    // After record 3 the next one is 4, the value NEXTREC= has to give to agree with the peer.
    u->lub_recnum = 4;
    for__release_lun(unit);
}

// Follows the peer program step by step, with the same units and tags. The units stay open
// throughout, because the "fconn" inquiry needs seq.txt to be still connected to unit 10 when it
// asks by name.
answers inquire_our_connections(const kit::TempDir &dir) {
    answers a;
    auto in = [&](const char *name) { return dir.file(name); };
    // ASSERT cannot be used directly in a function that returns a value, so a failed OPEN is
    // recorded and the remaining connections are still made and inquired.
    auto opened = [&](int32_t unit, auto &&add) { EXPECT_EQ(open_unit(unit, add, standard), 0) << unit; };
    opened(10, [&](kit::Keys &k) { k.chars(kw_file, in("seq.txt")).chars(kw_status, "REPLACE"); });
    // List-directed output starts the record with a blank, so the file holds 7 bytes with the
    // newline, and SIZE= is compared on that.
    EXPECT_EQ(inquire_driver::write_text(10, "hello", standard), 0);
    inquire_ours(a, "seq", 10, "");
    // RECL counted in bytes, as the peer counts it.
    opened(11, [&](kit::Keys &k) {
        k.chars(kw_file, in("dir.bin")).chars(kw_form, "UNFORMATTED").chars(kw_access, "DIRECT")
            .value(kw_recl_bytes, tc_int4, 16).chars(kw_status, "REPLACE");
    });
    // Comes before the inquiry because NEXTREC= is among the compared answers and the peer has
    // also written record 3 by then.
    write_direct_record_3(11);
    inquire_ours(a, "dir", 11, "");
    opened(12, [&](kit::Keys &k) {
        k.chars(kw_file, in("str.bin")).chars(kw_form, "UNFORMATTED").chars(kw_access, "STREAM")
            .chars(kw_status, "REPLACE");
    });
    // A stream file has no record marks, so the 8 bytes written leave the next position at 9,
    // counted from 1.
    EXPECT_EQ(inquire_driver::write_int8(12, 1), 0);
    inquire_ours(a, "str", 12, "");
    opened(13, [&](kit::Keys &k) {
        // STATUS=OLD needs app.txt to exist, so prepare_files must have run on this directory
        // first.
        k.chars(kw_file, in("app.txt")).chars(kw_status, "OLD").chars(kw_position, "APPEND");
    });
    inquire_ours(a, "app", 13, "");
    // No unit 77 is opened on either side, so this shows the answers for a unit without a
    // connection.
    inquire_ours(a, "none", 77, "");
    // In the three inquiries by name the file decides and the unit is passed as 0. They cover a
    // connected file, one that exists but is not connected, and one that does not exist.
    inquire_ours(a, "fconn", 0, in("seq.txt"));
    inquire_ours(a, "fnot", 0, in("x.txt"));
    inquire_ours(a, "fmiss", 0, in("missing.txt"));
    return a;
}

// Both sides must start from the same bytes, 6 in x.txt and 4 in app.txt, or their SIZE= answers
// would differ. The name missing.txt must not be added here, since its inquiry expects no such
// file.
void prepare_files(const kit::TempDir &dir) {
    kit::write_file(dir.file("x.txt"), "12345\n");
    kit::write_file(dir.file("app.txt"), "abc\n");
}

TEST(InquirePeer, StandardAnswersAgree) {
    if (kit::fortran_compiler().empty()) GTEST_SKIP() << "gfortran is not installed: no peer";
    open_driver::clean_environment();
    // Both sides create files of the same names, so each has its own directory and neither can see
    // or replace the other's.
    kit::TempDir peer_dir, our_dir;
    // The option lifts the compiler's limit on the length of free-form source lines.
    const std::string exe = kit::compile_fortran(peer_dir, "peer", peer_source, "-ffree-line-length-none");
    // A missing compiler skips the test, but a compiler that rejects the program fails it.
    ASSERT_FALSE(exe.empty()) << "gfortran did not compile the peer program";
    prepare_files(peer_dir);
    const answers theirs = parse(kit::run_fortran(peer_dir, exe));
    prepare_files(our_dir);
    const answers ours = inquire_our_connections(our_dir);
    // The table names 124 answers in all. The final check on this count keeps the test from
    // passing when the table has lost much of its content.
    int compared_count = 0;
    for (const auto &[tag, specs] : compared) {
        for (const std::string &spec : specs) {
            const std::string key = tag + " " + spec;
            // Both keys are checked before at() is called, which throws on a missing one. A
            // missing answer ends the test, while a differing one is reported and the rest are
            // still compared.
            ASSERT_TRUE(theirs.count(key)) << "the peer did not answer " << key;
            ASSERT_TRUE(ours.count(key)) << key;
            EXPECT_EQ(ours.at(key), theirs.at(key)) << key;
            ++compared_count;
        }
    }
    EXPECT_GT(compared_count, 100);
}

}  // namespace

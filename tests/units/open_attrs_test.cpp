// The record attributes a new connection gets from its OPEN: record type,
// carriage control, RECL and its framing, layout, buffering, block and
// buffer sizes, the formatted ISB, the growing buffer, and the specifier
// combinations that are refused before any file is touched.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kestle/types/control_flags.h"
#include "kestle/types/isb.h"
#include "kestle/types/keywords.h"
#include "kestle/units.h"
#include "tests/kit/child.h"
#include "tests/kit/temp_dir.h"
#include "tests/units/open_proc_driver.h"

namespace {

namespace cf = kestle::cf;
namespace oa = kestle::oa;
using namespace open_driver;

// Fifteen characters and the closing NUL make the 16 bytes that are compared.
constexpr char guard[] = "@#3#5#7#9#0#3#5";
// The offset is the buffer's size, so the mark must start at the first byte behind the buffer. The
// allocation has to be at least 16 bytes longer than lub_buf_size for this read to stay inside it.
bool guard_after(const LUB *u, int64_t at) { return memcmp(u->lub_a_buf + at, guard, 16) == 0; }

class OpenAttrs : public Fixture {};

// One OPEN and the record attributes it must lead to. The rows fill the members by position, so
// their order here matters.
struct Shape {
    const char *what;
    // Added after FILE=, which the loop supplies itself.
    std::vector<Spec> specs;
    uint64_t flags;
    int rectype, carriage;
    // Here recl is the length with framing, recl_spec the value in the specifier's own unit, and
    // recl_bytes that value in bytes, 0 when no RECL= was given. RECL=100 on an unformatted unit
    // counts 4-byte words: 100, then 400 bytes, then 408 with 8 bytes of framing.
    int64_t recl, recl_spec, recl_bytes, layout, width, buffer;
};

// Some rows differ by a few bytes only. FORTRAN carriage control adds 5 to both length and width,
// from 134 to 139 and from 80 to 85. A segmented RECL=10 stays at 40 bytes, of which 9 words count
// as data. STREAM_CRLF makes 12 out of 10. Direct units without buffering get a buffer of exactly
// one record.
TEST_F(OpenAttrs, RecordShapeByForm) {
    const Shape cases[] = {
        // 133 bytes and a terminator, RECL 132, width 80, one 8192-byte unit.
        {"formatted", {}, 0, 6, 2, 134, 132, 0, 3, 80, 8192},
        {"FORTRAN carriage control keeps 5 bytes of room", {chars(kw_carriage, "FORTRAN")}, 0, 6, 1, 139, 132, 0, 3, 85, 8192},
        {"unformatted", {chars(kw_form, "UNFORMATTED")}, 0, 4, 3, 2048, 510, 0, 11, 80, 8192},
        {"unformatted RECL counts words", {chars(kw_form, "UNFORMATTED"), integer(kw_recl, 100)}, 0, 4, 3, 408, 100, 400, 11, 408, 8192},
        {"unformatted RECL in bytes", {chars(kw_form, "UNFORMATTED"), integer(kw_recl_bytes, 100)}, 0, 4, 3, 108, 100, 100, 11, 108, 8192},
        {"direct formatted", {chars(kw_access, "DIRECT"), chars(kw_form, "FORMATTED"), integer(kw_recl, 80)}, 0, 1, 3, 80, 80, 80, 2, 80, 80},
        {"direct unformatted", {chars(kw_access, "DIRECT"), integer(kw_recl, 10)}, 0, 1, 3, 40, 10, 40, 6, 40, 40},
        {"binary ignores RECL", {chars(kw_form, "BINARY"), integer(kw_recl, 500)}, 0, 5, 3, 1024, 65536, 500, 5, 80, 8192},
        {"formatted stream", {chars(kw_access, "STREAM"), chars(kw_form, "FORMATTED")}, 0, 6, 2, 1026, 1024, 0, 3, 80, 8192},
        {"unformatted stream", {chars(kw_access, "STREAM")}, 0, 5, 3, 1024, 65536, 0, 11, 80, 8192},
        {"segmented: RECL includes the control bytes", {chars(kw_form, "UNFORMATTED"), chars(kw_recordtype, "SEGMENTED"), integer(kw_recl, 10)}, 0, 3, 3, 40, 9, 40, 11, 40, 8192},
        {"variable formatted is stored as 4", {chars(kw_recordtype, "VARIABLE")}, 0, 4, 3, 133, 132, 0, 3, 80, 8192},
        {"a stream terminator given: NONE, counted in RECL", {chars(kw_recordtype, "STREAM_CRLF"), integer(kw_recl, 10)}, 0, 8, 3, 12, 10, 10, 3, 12, 8192},
        {"length-byte-blocked", {chars(kw_form, "UNFORMATTED")}, cf::length_byte_blocked, 5, 3, 1024, 65536, 0, 7, 80, 8192},
        {"dialect formatted", {}, cf::compat_dialect, 6, 2, 1025, 1024, 0, 3, 79, 8192},
        // The dialect's direct records end in CR LF, and it never buffers them.
        {"dialect direct formatted", {chars(kw_access, "DIRECT"), chars(kw_form, "FORMATTED"), integer(kw_recl, 80), chars(kw_buffered, "YES")}, cf::compat_dialect, 1, 2, 82, 80, 80, 2, 82, 82},
    };
    // Counts up so that each row has its own unit and its own file name, f10, f11 and so on.
    int32_t unit = 10;
    for (const Shape &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = file("f" + std::to_string(unit));
        std::vector<Spec> specs = {chars(kw_file, name)};
        specs.insert(specs.end(), c.specs.begin(), c.specs.end());
        const auto o = open_unit(unit, specs, c.flags);
        // The fields below mean something only for a connected unit, so the test stops here on a
        // failed OPEN.
        ASSERT_EQ(o.result, 0);
        const LUB *u = o.lub;
        EXPECT_EQ(u->lub_rectype, c.rectype);
        EXPECT_EQ(u->lub_carriage, c.carriage);
        EXPECT_EQ(u->lub_recl, c.recl);
        EXPECT_EQ(u->lub_recl_spec, c.recl_spec);
        EXPECT_EQ(u->lub_recl_bytes, c.recl_bytes);
        EXPECT_EQ(u->lub_layout, c.layout);
        EXPECT_EQ(u->lub_line_width, c.width);
        EXPECT_EQ(u->lub_buf_size, c.buffer);
        EXPECT_TRUE(guard_after(u, c.buffer));
        // The limit follows the record length and not the buffer size: a default formatted unit
        // stops at 134 although its buffer holds 8192 bytes.
        EXPECT_EQ(u->lub_a_buf_limit, u->lub_a_buf + c.recl);
        EXPECT_EQ(u->lub_a_cur, u->lub_a_buf);
        EXPECT_EQ(u->lub_connected, 1);
        // Closing is part of the check, and it leaves no earlier unit connected while the next row
        // runs.
        EXPECT_EQ(open_driver::close_unit(unit), 0);
        ++unit;
    }
}

TEST_F(OpenAttrs, FormattedUnitsGetOneIsbBlockAndAnOpenFileEntry) {
    const auto f = open_unit(10, {chars(kw_file, file("a"))});
    ASSERT_EQ(f.result, 0);
    const LUB *u = f.lub;
    ASSERT_NE(u->lub_a_fmt_isb, nullptr);
    EXPECT_EQ(static_cast<void *>(u->lub_a_ldir_isb), static_cast<void *>(u->lub_a_fmt_isb));
    EXPECT_EQ(u->lub_a_fmt_isb->isb_a_lub, u);
    const auto *bytes = reinterpret_cast<const unsigned char *>(u->lub_a_fmt_isb);
    // The bytes are counted instead of checked one by one, so a failure reports how many were left
    // over. The back pointer in front is skipped because it is not zero.
    size_t nonzero = 0;
    for (size_t i = sizeof(LUB *); i < kestle::isb::block_size; ++i) nonzero += bytes[i] != 0;
    EXPECT_EQ(nonzero, 0u) << "the block is zeroed over its whole size";
    EXPECT_EQ(u->lub_blank_null, 1);
    EXPECT_EQ(u->lub_pad_yes, 0) << "PAD=YES follows standard semantics";
    EXPECT_EQ(u->lub_truncate_after_write, 1);
    EXPECT_EQ(u->lub_no_record, 1);
    EXPECT_EQ(u->lub_recnum, 1);
    EXPECT_EQ(for__l_exit_hand_decl, 1);
    struct stat st {};
    ASSERT_EQ(fstat(u->lub_fd, &st), 0);
    // The file's preferred block size depends on the file system, so it is asked for here. With
    // 4096 the result is 131072; only a larger preference than that is taken over.
    EXPECT_EQ(u->lub_blocksize, st.st_blksize > 131072 ? st.st_blksize : 131072);

    // A second formatted unit on the file shares its entry; an unformatted one has none.
    ASSERT_NE(u->lub_a_file_entry, nullptr);
    // The first OPEN has created the file, so STATUS=OLD finds it.
    const auto g = open_unit(11, {chars(kw_file, file("a")), chars(kw_status, "OLD")});
    ASSERT_EQ(g.result, 0);
    EXPECT_EQ(g.lub->lub_a_file_entry, u->lub_a_file_entry);
    EXPECT_EQ(u->lub_a_file_entry->units, 2);
    const auto h = open_unit(12, {chars(kw_file, file("a")), chars(kw_status, "OLD"), chars(kw_form, "UNFORMATTED")});
    ASSERT_EQ(h.result, 0);
    // The open-file table and the ISB belong to formatted units, so the third unit on this file
    // must have neither, though the two others share an entry.
    EXPECT_EQ(h.lub->lub_a_file_entry, nullptr);
    EXPECT_EQ(h.lub->lub_a_fmt_isb, nullptr);
}

// Many conflicts are listed twice because the dialect answers with codes of its own: DIRECT
// without RECL gives 37 or 577, and RECL=-1 gives 769 or 581. The huge RECL counts 4-byte words:
// INT64_MAX / 4 of them are 2^63 - 4 bytes, and 8 bytes of framing on top no longer fit in 64
// bits, so the answer must be 41 and not a wrapped size.
TEST_F(OpenAttrs, SpecifierConflictsAreRefusedBeforeTheFileIsTouched) {
    struct Case {
        const char *what;
        std::vector<Spec> specs;
        // Zero, or the dialect flag that selects the other set of error codes.
        uint64_t flags;
        int32_t result;
    } const cases[] = {
        {"DIRECT without RECL", {chars(kw_access, "DIRECT")}, 0, 37},
        {"DIRECT without RECL, dialect", {chars(kw_access, "DIRECT")}, cf::compat_dialect, 577},
        {"STREAM with RECL", {chars(kw_access, "STREAM"), integer(kw_recl, 10)}, 0, 112},
        {"SEGMENTED formatted", {chars(kw_form, "FORMATTED"), chars(kw_recordtype, "SEGMENTED")}, 0, 46},
        {"SEGMENTED of 4 bytes", {chars(kw_form, "UNFORMATTED"), chars(kw_recordtype, "SEGMENTED"), integer(kw_recl, 1)}, 0, 531},
        {"VARIABLE with FORTRAN", {chars(kw_recordtype, "VARIABLE"), chars(kw_carriage, "FORTRAN")}, 0, 46},
        {"FIXED on a stream", {chars(kw_access, "STREAM"), chars(kw_recordtype, "FIXED")}, 0, 46},
        {"FORTRAN on a stream", {chars(kw_access, "STREAM"), chars(kw_carriage, "FORTRAN")}, 0, 46},
        {"length-byte-blocked VARIABLE", {chars(kw_form, "UNFORMATTED"), chars(kw_recordtype, "VARIABLE")}, cf::length_byte_blocked, 46},
        {"INDEXED direct", {chars(kw_access, "DIRECT"), integer(kw_recl, 10), chars(kw_organization, "INDEXED")}, 0, 46},
        {"SEQUENTIAL keyed", {chars(kw_access, "KEYED"), chars(kw_organization, "SEQUENTIAL")}, 0, 46},
        {"RECL=-1", {integer(kw_recl, -1)}, 0, 769},
        {"RECL=-1, dialect", {integer(kw_recl, -1)}, cf::compat_dialect, 581},
        {"RECL past the dialect's limit", {integer(kw_recl, 4294967291LL)}, cf::compat_dialect, 581},
        {"a RECL no buffer can hold", {chars(kw_form, "UNFORMATTED"), integer(kw_recl, INT64_MAX / 4)}, 0, 41},
        {"DELIM unformatted", {chars(kw_form, "UNFORMATTED"), chars(kw_delim, "QUOTE")}, 0, 46},
        {"DELIM unformatted, dialect", {chars(kw_form, "UNFORMATTED"), chars(kw_delim, "QUOTE")}, cf::compat_dialect, 750},
        {"PAD unformatted, dialect", {chars(kw_form, "BINARY"), chars(kw_pad, "NO")}, cf::compat_dialect, 752},
        {"ROUND unformatted, dialect", {chars(kw_form, "UNFORMATTED"), chars(kw_round, "UP")}, cf::compat_dialect, 46},
        {"POSITION on direct", {chars(kw_access, "DIRECT"), integer(kw_recl, 10), chars(kw_position, "APPEND")}, 0, 46},
        {"ACTION=READ, MODE=READWRITE", {chars(kw_action, "READ"), chars(kw_mode, "READWRITE")}, 0, 46},
        {"ACTION=WRITE, MODE=READ", {chars(kw_action, "WRITE"), chars(kw_mode, "READ")}, 0, 46},
        {"READONLY with APPEND", {flag(kw_readonly), chars(kw_access, "APPEND")}, 0, 46},
        {"NEW with APPEND", {chars(kw_status, "NEW"), chars(kw_access, "APPEND")}, 0, 46},
        {"DISPOSE=DELETE read-only", {flag(kw_readonly), chars(kw_dispose, "DELETE")}, 0, 46},
        {"DENYNONE with NOSHARED", {chars(kw_share, "DENYNONE"), flag(kw_noshared)}, 0, 270},
        {"DENYRW with SHARED", {chars(kw_share, "DENYRW"), flag(kw_shared)}, 0, 270},
        {"SHARE=COMPAT", {chars(kw_share, "COMPAT")}, 0, 48},
        // Value codes outside their tables, as compiled code may pass them.
        {"ACCESS code", {integer(kw_access, 9)}, cf::compat_dialect, 572},
        {"FORM code", {integer(kw_form, 9)}, cf::compat_dialect, 574},
        {"RECORDTYPE code", {integer(kw_recordtype, 9)}, 0, 48},
        {"CARRIAGECONTROL code", {integer(kw_carriage, 9)}, cf::compat_dialect, 754},
        {"BLANK code", {integer(kw_blank, 9)}, cf::compat_dialect, 573},
        {"DELIM code", {integer(kw_delim, 9)}, cf::compat_dialect, 751},
        {"PAD code", {integer(kw_pad, 9)}, cf::compat_dialect, 753},
        {"POSITION code", {integer(kw_position, 9)}, cf::compat_dialect, 748},
        {"ACTION code", {integer(kw_action, 9)}, cf::compat_dialect, 749},
        {"MODE code", {integer(kw_mode, 9)}, cf::compat_dialect, 571},
        {"STATUS code", {integer(kw_status, 9)}, cf::compat_dialect, 570},
        {"DISPOSE code", {integer(kw_dispose, 9)}, 0, 48},
        {"BUFFERED code", {integer(kw_buffered, 9)}, 0, 48},
        {"ORGANIZATION code", {integer(kw_organization, 9)}, 0, 48},
    };
    // The rows can share unit 10 and one file name because each OPEN is expected to fail, which
    // leaves nothing to close.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Spec> specs = {chars(kw_file, file("never"))};
        specs.insert(specs.end(), c.specs.begin(), c.specs.end());
        const auto o = open_unit(10, specs, c.flags);
        EXPECT_EQ(o.result, c.result);
        // The code must reach the caller both as the return value and through the status variable.
        EXPECT_EQ(o.iostat, c.result);
        // An OPEN that created the file before it found the conflict would fail this check, in its
        // own row and in the rows after it.
        EXPECT_FALSE(std::filesystem::exists(file("never")));
        EXPECT_EQ(o.lub->lub_connected, 0);
        // The unit block can still be read after the failure, but the parts set up before it must
        // be gone again.
        EXPECT_EQ(o.lub->lub_a_buf, nullptr) << "the half-built unit is discarded";
    }
}

// A child prints what for__open_proc did under the environment.
std::string in_child(const kit::EnvList &env, const std::function<void()> &body) {
    // Each body gets a process of its own, so its environment, its connected units and the
    // defaults read from the environment do not carry over to the next row.
    const auto r = kit::run_child([&] {
        // The defaults have to be read before the body opens a unit, and in the child, where the
        // row's environment is in force.
        for__default_io_sizes_env_init();
        body();
    }, kit::with_env(env));
    // A crash would otherwise show up only as missing output, so the exit state is checked first
    // and described on failure.
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    return r.out;
}

// The buffer size is the count times a unit of 8192 bytes: BUFFERCOUNT=3 gives 24576. A given
// block size replaces that unit after rounding up, so 1000 becomes 1024 and 4000 becomes 4096. A
// value that is not a number makes the OPEN fail, but only where the variable is used:
// FORT_FMT_RECL=abc does not disturb an unformatted unit.
TEST_F(OpenAttrs, EnvironmentDefaults) {
    const std::string f = file("e");
    struct Case {
        const char *what;
        kit::EnvList env;
        std::vector<Spec> specs;
        const char *out;   // result, RECL slot, record length, block size slot, buffer count slot, buffer size
    } const cases[] = {
        {"FORT_FMT_RECL", {{"FORT_FMT_RECL", "200"}}, {}, "0 200 201 D 1 8192"},
        {"FORT_FMT_RECL=abc", {{"FORT_FMT_RECL", "abc"}}, {}, "99"},
        {"FORT_UFMT_RECL=abc", {{"FORT_UFMT_RECL", "abc"}}, {chars(kw_form, "UNFORMATTED")}, "100"},
        {"FORT_FMT_RECL=abc is not read for unformatted", {{"FORT_FMT_RECL", "abc"}}, {chars(kw_form, "UNFORMATTED")}, "0 0 2048 D 1 8192"},
        {"FORT_BLOCKSIZE", {{"FORT_BLOCKSIZE", "4000"}}, {}, "0 0 134 4096 1 4096"},
        {"FORT_BLOCKSIZE=abc", {{"FORT_BLOCKSIZE", "abc"}}, {}, "106"},
        {"FORT_BUFFERCOUNT", {{"FORT_BUFFERCOUNT", "2"}}, {}, "0 0 134 D 2 16384"},
        {"FORT_BUFFERCOUNT=abc", {{"FORT_BUFFERCOUNT", "abc"}}, {}, "107"},
        {"BLOCKSIZE= rounds up", {}, {integer(kw_blocksize, 1000)}, "0 0 134 1024 1 1024"},
        {"BUFFERCOUNT= multiplies the unit", {}, {integer(kw_buffercount, 3)}, "0 0 134 D 3 24576"},
        {"FORT_BUFFERING_THRESHOLD=0 buffered", {{"FORT_BUFFERING_THRESHOLD", "0"}}, {chars(kw_buffered, "YES")}, "119"},
        {"FORT_BUFFERING_THRESHOLD is not read unbuffered", {{"FORT_BUFFERING_THRESHOLD", "0"}}, {}, "0 0 134 D 1 8192"},
    };
    for (const Case &c : cases) {
        const std::string out = in_child(c.env, [&] {
            // The rows share one file that an earlier child may have left behind, and REPLACE
            // accepts it either way.
            std::vector<Spec> specs = {chars(kw_file, f), chars(kw_status, "REPLACE")};
            specs.insert(specs.end(), c.specs.begin(), c.specs.end());
            const auto o = open_unit(10, specs);
            // After a failure the sizes have no meaning, so only the error code is printed. That
            // is why some rows expect a single number.
            if (o.result != 0) return (void)printf("%d", o.result);
            struct stat st {};
            fstat(o.lub->lub_fd, &st);
            // D: the default block size, the larger of 131072 and the file's preferred block.
            const int64_t block = o.block.slot[oa::blocksize];
            // The default varies with the file system, so it is printed as the letter D and the
            // expected strings hold on other machines too.
            const bool is_default = block == (st.st_blksize > 131072 ? st.st_blksize : 131072);
            printf("%d %lld %lld %s %lld %lld", o.result, (long long)o.block.slot[oa::recl], (long long)o.lub->lub_recl,
                   is_default ? "D" : std::to_string(block).c_str(), (long long)o.block.slot[oa::buffercount],
                   (long long)o.lub->lub_buf_size);
        });
        EXPECT_EQ(out, c.out) << c.what;
    }
}

// Two units double the whole-record size: 2 * 8100 is 16200. A record longer than the unit still
// has to fit, so RECL=10000 gives a buffer of 10000. The dialect's formatted record of 1025 bytes
// is longer than its block of 1024 and gets 1029, the record and 4 bytes more.
TEST_F(OpenAttrs, BlockAndBufferSizesOfDirectAndDialectUnits) {
    struct Case {
        const char *what;
        std::vector<Spec> specs;
        uint64_t flags;
        // A buffer of -1 marks a row whose OPEN must fail with 41 because the count times the unit
        // size does not fit in 64 bits.
        int64_t blocksize, buffer;
        bool buffered;
    } const cases[] = {
        // The buffer holds whole records: 81 of 100 bytes fit in 8192.
        {"buffered direct", {chars(kw_access, "DIRECT"), chars(kw_form, "FORMATTED"), integer(kw_recl, 100), chars(kw_buffered, "YES")}, 0, 131072, 8100, true},
        {"buffered direct, two units", {chars(kw_access, "DIRECT"), chars(kw_form, "FORMATTED"), integer(kw_recl, 100), chars(kw_buffered, "YES"), integer(kw_buffercount, 2)}, 0, 131072, 16200, true},
        {"a record above the unit", {chars(kw_access, "DIRECT"), chars(kw_form, "FORMATTED"), integer(kw_recl, 10000), chars(kw_buffered, "YES")}, 0, 131072, 10000, true},
        {"unbuffered direct", {chars(kw_access, "DIRECT"), chars(kw_form, "FORMATTED"), integer(kw_recl, 100)}, 0, 131072, 100, false},
        {"dialect", {}, cf::compat_dialect, 1024, 8192, false},
        {"dialect BLOCKSIZE: a record above the unit", {integer(kw_blocksize, 1000)}, cf::compat_dialect, 1024, 1029, false},
        {"a BUFFERCOUNT no buffer can hold", {integer(kw_buffercount, INT64_MAX / 2)}, 0, 0, -1, false},
    };
    int32_t unit = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Spec> specs = {chars(kw_file, file("d" + std::to_string(unit)))};
        specs.insert(specs.end(), c.specs.begin(), c.specs.end());
        const auto o = open_unit(unit, specs, c.flags);
        if (c.buffer < 0) {
            EXPECT_EQ(o.result, 41);
            // The unit number is not used up, since the failed OPEN left nothing connected.
            continue;
        }
        ASSERT_EQ(o.result, 0);
        EXPECT_EQ(o.lub->lub_blocksize, c.blocksize);
        EXPECT_EQ(o.lub->lub_buf_size, c.buffer);
        // Only a BUFFERED=YES that is given turns this on here; the default rows stay unbuffered
        // although they have a buffer too.
        EXPECT_EQ(o.lub->lub_write_buffered, c.buffered);
        EXPECT_EQ(open_driver::close_unit(unit), 0);
        ++unit;
    }
}

// A BUFFERED= in the OPEN outranks FORT_BUFFERED, so NO wins over yes. The threshold is read with
// its blanks left out: " 4 096" is 4096. Standard output has its own switch, which sets buffering
// but not the mark for requested buffering, and which does nothing for unit 10.
TEST_F(OpenAttrs, Buffering) {
    struct Case {
        const char *what;
        kit::EnvList env;
        int32_t unit;            // 6 has no FILE=: the child's standard output
        std::vector<Spec> specs;
        uint64_t flags;
        // Requested buffering is listed apart from actual buffering because the two differ on
        // standard output: 0 1 0 means buffered without a request.
        const char *out;         // result, buffered, requested buffering, threshold given, threshold
    } const cases[] = {
        {"default", {}, 10, {}, 0, "0 0 0 0 0"},
        {"FORT_BUFFERED", {{"FORT_BUFFERED", "yes"}}, 10, {}, 0, "0 1 1 0 0"},
        {"the buffered option", {}, 10, {}, cf::unit_option_33 | cf::upper_valid, "0 1 1 0 0"},
        {"BUFFERED=NO wins", {{"FORT_BUFFERED", "yes"}}, 10, {chars(kw_buffered, "NO")}, 0, "0 0 0 0 0"},
        {"BUFFERED=YES with a threshold", {{"FORT_BUFFERING_THRESHOLD", " 4 096"}}, 10, {chars(kw_buffered, "YES")}, 0, "0 1 1 1 4096"},
        {"standard output is never buffered on request", {}, 6, {chars(kw_buffered, "YES")}, 0, "0 0 0 0 0"},
        {"FORT_BUFFER_STDOUT keeps its records", {{"FORT_BUFFER_STDOUT", "1"}}, 6, {}, 0, "0 1 0 0 0"},
        {"the buffer-stdout option", {}, 6, {}, cf::unit_option_41 | cf::upper_valid, "0 1 0 0 0"},
        {"FORT_BUFFER_STDOUT on another unit", {{"FORT_BUFFER_STDOUT", "1"}}, 10, {}, 0, "0 0 0 0 0"},
    };
    const std::string f = file("b");
    for (const Case &c : cases) {
        const std::string out = in_child(c.env, [&] {
            std::vector<Spec> specs;
            // Without FILE= unit 6 goes to the child's standard output, the same stream the result
            // is printed to. Nothing is written through the unit, so the captured text holds the
            // printed numbers only.
            if (c.unit != 6) specs = {chars(kw_file, f), chars(kw_status, "REPLACE")};
            specs.insert(specs.end(), c.specs.begin(), c.specs.end());
            const auto o = open_unit(c.unit, specs, c.flags);
            const LUB *u = o.lub;
            // The status comes first and is not checked separately: a failed OPEN makes the string
            // differ from the expected one.
            printf("%d %d %d %d %lld", o.result, u->lub_write_buffered, u->lub_buffered, u->lub_threshold_given,
                   (long long)u->lub_buffering_threshold);
        });
        EXPECT_EQ(out, c.out) << c.what;
    }
}

// A growing buffer starts small: a limit of 100 and one byte for the terminator give 101 for both
// record and buffer. A given RECL=100000 is allocated in full, 100001 with the terminator and
// 100005 for the buffer. The zeros in front of 100 leave its value alone, so those two rows differ
// in text length only: 96 + 3 characters are accepted and 97 + 3 are not.
TEST_F(OpenAttrs, GrowingBuffer) {
    const std::string f = file("g");
    // Expected in front of the numbers in the captured output. The OPEN still succeeds after this
    // message, with the sizes of a unit that does not grow.
    const std::string message = "FOR_CONTROL_VIRTUAL_RECL must be defined as a number; zero turns off virtualization.\n";
    struct Case {
        const char *what;
        // Optional because one row runs without a limit.
        std::optional<std::string> limit;
        std::vector<Spec> specs;
        std::string out;   // growing, RECL bytes, record length, buffer size, guard
    } const cases[] = {
        // The buffer starts at the limit and the terminator.
        {"a defaulted RECL above the limit", "100", {}, "1 68451041280 101 101 G"},
        {"99 characters are read", std::string(96, '0') + "100", {}, "1 68451041280 101 101 G"},
        {"100 characters are not", std::string(97, '0') + "100", {}, message + "0 0 134 8192 G"},
        {"not a number", "abc", {}, message + "0 0 134 8192 G"},
        {"0 turns it off", "0", {integer(kw_recl, 1000000)}, "0 1000000 1000001 1000005 G"},
        // The limit is raised to the width, which a given RECL sets to the record length.
        {"a given RECL is never grown", std::nullopt, {integer(kw_recl, 100000)}, "0 100000 100001 100005 G"},
        {"nor a fixed record", "10", {chars(kw_recordtype, "FIXED"), integer(kw_recl, 100)}, "0 100 100 8192 G"},
    };
    for (const Case &c : cases) {
        const std::string out = in_child({{"FOR_CONTROL_VIRTUAL_RECL", c.limit}}, [&] {
            // REPLACE again lets the rows reuse one file.
            std::vector<Spec> specs = {chars(kw_file, f), chars(kw_status, "REPLACE")};
            specs.insert(specs.end(), c.specs.begin(), c.specs.end());
            const auto o = open_unit(10, specs);
            if (o.result != 0) return (void)printf("%d", o.result);
            const LUB *u = o.lub;
            // The mark is looked up at the unit's own buffer size, so a growing buffer of 101
            // bytes must have it right behind those 101 and not at its possible final size.
            printf("%d %lld %lld %lld %s", u->lub_virtual_recl, (long long)u->lub_recl_bytes, (long long)u->lub_recl,
                   (long long)u->lub_buf_size, guard_after(u, u->lub_buf_size) ? "G" : "-");
        });
        EXPECT_EQ(out, c.out) << c.what;
    }
}

// The rows share one child and one environment, so a difference between two of them comes from the
// unit number or the specifiers. Unit 12 shows it best: the same bad FORT_CONVERT12 is harmless
// for the formatted OPEN and gives 46 for the unformatted one.
TEST_F(OpenAttrs, FormattedUnitsIgnoreByteOrderAndTakeTheTerminatorOption) {
    const std::string out = in_child({{"FOR_FMT_TERMINATOR", "CRLF"},
                                      {"F_UFMTENDIAN", "big"},
                                      {"FORT_CONVERT10", "LITTLE_ENDIAN"},
                                      {"FORT_CONVERT12", "junk"}},
                                     [&] {
        struct Row {
            int32_t unit;
            std::vector<Spec> specs;
        } const rows[] = {
            {10, {chars(kw_file, file("a")), chars(kw_convert, "BIG_ENDIAN")}},
            {11, {chars(kw_file, file("b")), chars(kw_recordtype, "STREAM_LF")}},
            {6, {}},   // standard output
            {12, {chars(kw_file, file("c"))}},
            {13, {chars(kw_file, file("d")), chars(kw_form, "UNFORMATTED")}},
            {10, {chars(kw_file, file("e")), chars(kw_form, "UNFORMATTED")}},
            {12, {chars(kw_file, file("f")), chars(kw_form, "UNFORMATTED")}},
        };
        for (const Row &r : rows) {
            const auto o = open_unit(r.unit, r.specs);
            // After the unit number and status come record type, carriage control and the two
            // byte-order flags. On a failed OPEN the four fields print as 0, as the last row
            // expects.
            printf("%d:%d %d %d %d %d; ", r.unit, o.result, o.lub->lub_rectype, o.lub->lub_carriage,
                   o.lub->lub_big_endian, o.lub->lub_convert_active);
            // Units 10 and 12 appear twice with different files, so the first connection has to
            // end before the second OPEN. Closing unit 6 must leave the child's standard output
            // usable, since the later rows are still printed to it.
            open_driver::close_unit(r.unit);
        }
    });
    EXPECT_EQ(out,
              "10:0 8 3 0 0; "    // CONVERT=, F_UFMTENDIAN, FORT_CONVERT10 ignored; the terminator taken
              "11:0 6 3 0 0; "    // RECORDTYPE= given: no terminator option
              "6:0 6 2 0 0; "     // standard output: no terminator option
              "12:0 8 3 0 0; "    // a bad FORT_CONVERT12 is not even looked at
              "13:0 4 3 1 1; "    // unformatted: F_UFMTENDIAN
              "10:0 4 3 0 0; "    // FORT_CONVERT10 (native order) after F_UFMTENDIAN
              "12:46 0 0 0 0; ");
}

}  // namespace

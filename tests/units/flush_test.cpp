// FLUSH driven as compiled code calls it, on real files: held output made
// visible to other readers of the file, read-ahead given back, failures
// reported.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/kit/child.h"
#include "tests/units/file_statements_driver.h"

namespace {

using pos::chars;
namespace fsd = fs_driver;

using Flush = fs_driver::Fixture;

TEST_F(Flush, AUnitNeverOpenedIsLeftAloneAndNoFileIsMade) {
    const kit::ChildResult r = kit::run_child(
        [] { _exit(fsd::flush(10) == 0 && pos::lub_of(10)->lub_connected == 0 ? 0 : 1); }, in_directory());
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(Flush, HeldRecordsReachTheFile) {
    ASSERT_EQ(pos::open(10, file("f"), {chars(kw_status, "REPLACE"), chars(kw_buffered, "YES")}), 0);
    for (const char *l : {"one", "two", "three"}) ASSERT_EQ(pos::write(10, l), 0);
    ASSERT_EQ(pos::lub_of(10)->lub_output_pending, 1) << "the records are held";
    EXPECT_EQ(kit::read_file(file("f")), "");
    EXPECT_EQ(fsd::flush(10), 0);
    EXPECT_EQ(kit::read_file(file("f")), "one\ntwo\nthree\n");
    EXPECT_EQ(pos::write(10, "four"), 0);
    EXPECT_EQ(pos::close(10), 0);
    EXPECT_EQ(kit::read_file(file("f")), "one\ntwo\nthree\nfour\n");
}

// The read-ahead is given back: the descriptor stands where the program
// does, after record 1, and reading goes on from there.
TEST_F(Flush, ReadAheadIsGivenBack) {
    kit::write_file(file("f"), "one\ntwo\nthree\n");
    ASSERT_EQ(pos::open(10, file("f"), {chars(kw_status, "OLD")}), 0);
    EXPECT_EQ(pos::read(10), "one");
    ASSERT_EQ(fsd::offset(10), 14);
    EXPECT_EQ(fsd::flush(10), 0);
    EXPECT_EQ(fsd::offset(10), 4);
    EXPECT_EQ(pos::read(10), "two");
    EXPECT_EQ(pos::read(10), "three");
    EXPECT_EQ(pos::read(10), "IOSTAT -1");
}

// FLUSH takes the statement's compile-time options, but not those the
// connection keeps from its OPEN: the byte order of its data among them.
TEST_F(Flush, TheConnectionKeepsItsByteOrder) {
    ASSERT_EQ(pos::open(10, file("u"), {chars(kw_form, "UNFORMATTED"), chars(kw_convert, "BIG_ENDIAN")}), 0);
    EXPECT_EQ(pos::write_ints(10, {1}), 0);
    EXPECT_EQ(fsd::flush(10, pos::iostat | kestle::cf::nonzero_true), 0);
    EXPECT_EQ(pos::lub_of(10)->lub_nonzero_true, 1);
    EXPECT_EQ(pos::write_ints(10, {2}), 0);
    EXPECT_EQ(pos::close(10), 0);
    EXPECT_EQ(kit::read_file(file("u")), std::string("\0\0\0\4\0\0\0\1\0\0\0\4\0\0\0\4\0\0\0\2\0\0\0\4", 24));
}

TEST_F(Flush, OutputThatCannotBeWrittenIs38) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this machine";
    for (const uint64_t flags : {pos::iostat, uint64_t{0}}) {
        const kit::ChildResult r = kit::run_child(
            [flags] {
                if (pos::open(10, "/dev/full") != 0) _exit(100);
                if (pos::write(10, "one") != 0 || pos::write(10, "two") != 0) _exit(101);
                if (!pos::lub_of(10)->lub_output_pending) _exit(102);
                _exit(fsd::flush(10, flags));
            },
            in_directory({{"FORT_BUFFERED", "yes"}}));
        EXPECT_EQ(r.status, 38) << describe(r);
        if (flags == 0) {
            EXPECT_NE(r.err.find("error during write"), std::string::npos) << describe(r);
        }
    }
}

}  // namespace

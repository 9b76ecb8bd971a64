// The I/O size defaults as start-up reads them from the environment.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kestle/units.h"
#include "tests/kit/child.h"

namespace {

// The four words after start-up read the given variables.
std::string sizes(const kit::EnvList &env) {
    // The words are kept for the whole process once read, so each reading runs in a child with its
    // own environment. The output gives block size, buffer count, formatted and unformatted record
    // length, in that order.
    const auto r = kit::run_child([] {
        for__default_io_sizes_env_init();
        printf("%d %d %d %d", for__l_blocksize, for__l_buffercount, for__l_fmtrecl, for__l_ufmtrecl);
    }, kit::with_env(env));
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    return r.out;
}

std::string blocksize(const std::string &value) {
    const std::string s = sizes({{"FORT_BLOCKSIZE", value}});
    return s.substr(0, s.find(' '));
}

TEST(IoSizeDefaults, BlockSizeRoundsUpToMultiplesOf512) {
    struct Case {
        const char *value;
        const char *word;
    } const cases[] = {
        {"1", "512"},     {"512", "512"},           {"513", "1024"},        {"1000", "1024"},
        {"0", "0"},       {"64 000", "64000"},       {"2147467264", "2147467264"},
        {"2147467265", "-2"}, {"-5", "-2"},          {"abc", "-2"},          {"99999999999", "-2"},
        {" 1024", "1024"}, {"", "0"},
    };
    // An erroneous value gives -2 and an empty one 0. Blanks are skipped, so "64 000" is 64000,
    // which is 125 times 512. 2147467264 is the largest value accepted: one more gives -2, though
    // the next multiple, 2147467776, would still fit in 32 bits.
    for (const Case &c : cases) EXPECT_EQ(blocksize(c.value), c.word) << "FORT_BLOCKSIZE=\"" << c.value << '"';
}

TEST(IoSizeDefaults, BufferCountAndRecordLengths) {
    EXPECT_EQ(sizes({}), "-1 -1 -1 -1") << "unset variables";
    // 127 is the largest buffer count taken, as 128 gives -2 below. Record lengths are not rounded
    // to 512.
    EXPECT_EQ(sizes({{"FORT_BUFFERCOUNT", "127"}, {"FORT_FMT_RECL", "0"}, {"FORT_UFMT_RECL", "2000000000"}}),
              "-1 127 0 2000000000");
    EXPECT_EQ(sizes({{"FORT_BUFFERCOUNT", "128"}, {"FORT_FMT_RECL", "-1"}, {"FORT_UFMT_RECL", "x"}}), "-1 -2 -2 -2");
    EXPECT_EQ(sizes({{"FORT_BUFFERCOUNT", "0"}}), "-1 0 -1 -1");
}

TEST(IoSizeDefaults, ValuesOf260CharactersOrMoreAreErroneous) {
    EXPECT_EQ(blocksize(std::string(259, ' ')), "0");
    EXPECT_EQ(blocksize(std::string(259, '0')), "0");
    // The length decides here, not the number: 259 zeros are read as 0, and one more zero makes
    // the value erroneous.
    EXPECT_EQ(blocksize(std::string(260, '0')), "-2");
}

TEST(IoSizeDefaults, ReadOnlyWhileAllWordsAreZero) {
    const auto r = kit::run_child([] {
        for__default_io_sizes_env_init();
        setenv("FORT_BLOCKSIZE", "4096", 1);
        for__default_io_sizes_env_init();
        printf("%d ", for__l_blocksize);
        // The first call left 512 and three words of -1, so the second call read nothing. Clearing
        // all four lets the third call see 4096.
        for__l_blocksize = for__l_buffercount = for__l_fmtrecl = for__l_ufmtrecl = 0;
        for__default_io_sizes_env_init();
        printf("%d", for__l_blocksize);
    }, kit::with_env({{"FORT_BLOCKSIZE", "100"}}));
    EXPECT_EQ(r.out, "512 4096") << describe(r);
}

}  // namespace

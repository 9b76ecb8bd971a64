// Variable records longer than one length word can count: split into
// subrecords on the default layout, refused elsewhere.  The records are
// 2 GiB long; their buffers are touched only where the test writes, and the
// bytes go through a pipe to a reader that checks them against the buffer.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kestle/records.h"
#include "kestle/types/lub.h"
#include "tests/kit/units.h"

namespace {

constexpr int64_t subrecord_max = 2147483639;

std::string word(int32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); }

// Reads the pipe to its end and compares it with the expected pieces:
// literal words, or ranges of the record buffer.
struct Piece {
    std::string literal;
    const char *from = nullptr;
    int64_t length = 0;
};

std::string check_stream(int fd, const std::vector<Piece> &expected) {
    std::vector<char> chunk(1 << 20);
    size_t piece = 0;
    int64_t at = 0, total = 0;
    for (;;) {
        const ssize_t got = read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t i = 0; i < got;) {
            if (piece == expected.size()) return "bytes after the record at offset " + std::to_string(total + i);
            const Piece &p = expected[piece];
            const char *want = p.from != nullptr ? p.from : p.literal.data();
            const int64_t len = p.from != nullptr ? p.length : static_cast<int64_t>(p.literal.size());
            const int64_t n = std::min<int64_t>(len - at, got - i);
            if (memcmp(chunk.data() + i, want + at, static_cast<size_t>(n)) != 0)
                return "piece " + std::to_string(piece) + " differs near offset " + std::to_string(total + i);
            i += n;
            at += n;
            if (at == len) {
                ++piece;
                at = 0;
            }
        }
        total += got;
    }
    return piece == expected.size() ? "" : "the stream ended in piece " + std::to_string(piece);
}

TEST(LongRecords, TheDefaultLayoutSplitsARecordIntoSubrecords) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const int64_t data = subrecord_max + 10;
    LUB *u = kit::connect_unit(10, {.name = "pipe", .fd = p[1], .formatted = false, .recl = data + 8, .rectype = 4});
    ASSERT_NE(u, nullptr);
    char *const s = u->lub_a_buf;
    u->lub_a_cur = s + 4 + data;
    // Marks at the ends of both subrecords' data.
    s[4] = 'A';
    s[4 + subrecord_max - 1] = 'B';
    s[4 + subrecord_max] = 'C';
    s[4 + data - 1] = 'D';
    const std::vector<Piece> expected = {
        {word(-static_cast<int32_t>(subrecord_max))}, {{}, s + 4, subrecord_max},
        {word(static_cast<int32_t>(subrecord_max))},  {word(10)},
        {{}, s + 4 + subrecord_max, 10},               {word(-10)},
    };
    std::string verdict;
    std::thread reader([&] { verdict = check_stream(p[0], expected); });
    const int32_t r = for__put_su(u);
    close(p[1]);
    reader.join();
    close(p[0]);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(verdict, "");
    EXPECT_EQ(u->lub_file_pos, data + 16);
}

TEST(LongRecords, ARecordTooLongForItsLengthWordsIsRefused) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const int64_t data = int64_t{1} << 31;
    struct Case {
        uint8_t rectype;
        int64_t layout;
    } const cases[] = {{2, 11}, {4, 3}};
    for (const Case &c : cases) {
        LUB *u = kit::connect_unit(10, {.name = "pipe", .fd = p[1], .formatted = c.layout == 3, .recl = data + 8,
                                        .rectype = c.rectype, .carriage = 3, .layout = c.layout});
        ASSERT_NE(u, nullptr);
        u->lub_a_cur = u->lub_a_buf + 4 + data;
        EXPECT_EQ(c.layout == 3 ? for__put_sf(u) : for__put_su(u), 66) << int(c.rectype);
        EXPECT_EQ(u->lub_file_pos, 0);
        u->lub_fd = -1;   // the pipe stays for the next case
    }
    close(p[1]);
    char byte;
    EXPECT_EQ(read(p[0], &byte, 1), 0) << "nothing was written";
    close(p[0]);
}

}  // namespace

// No character routine reads outside its operands: each operand is placed
// against an unmapped page, after its last byte or before its first, at
// every length up to 40, so a word read past either end faults.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kestle/intrinsics.h"
#include "tests/intrinsics/guarded_page.h"

namespace {

// Texts of each length: blanks, a body ending in blanks, a body alone.
std::vector<std::string> texts() {
    std::vector<std::string> v;
    for (size_t n = 0; n <= 40; ++n) {
        v.push_back(std::string(n, ' '));
        std::string body(n, 'A');
        for (size_t i = n / 2; i < n; ++i) body[i] = ' ';
        v.push_back(body);
        std::string varied(n, 'B');
        if (n > 0) varied[n - 1] = 'C';
        v.push_back(varied);
    }
    return v;
}

int32_t len32(const std::string &s) { return static_cast<int32_t>(s.size()); }

// Runs every family with both operands at one edge of their pages; the
// results themselves are checked elsewhere, here only that nothing faults
// and that the answers do not depend on where the operands lie.
void run_all(const char *a, int32_t na, const char *b, int32_t nb, const std::string &sa, const std::string &sb) {
    SCOPED_TRACE("'" + sa + "' '" + sb + "'");
    EXPECT_EQ(for_cpstr(a, na, b, nb, 2), for_cpstr(sa.data(), na, sb.data(), nb, 2));
    EXPECT_EQ(for_cpstr_ge(a, na, b, nb), for_cpstr_ge(sa.data(), na, sb.data(), nb));
    EXPECT_EQ(for_cpstr_lt(b, nb, a, na), for_cpstr_lt(sb.data(), nb, sa.data(), na));
    EXPECT_EQ(for_llt(a, na, b, nb), for_llt(sa.data(), na, sb.data(), nb));
    EXPECT_EQ(for__strncmp(b, a, nb, na), for__strncmp(sb.data(), sa.data(), nb, na));
    EXPECT_EQ(for_index(a, na, b, nb), for_index(sa.data(), na, sb.data(), nb));
    EXPECT_EQ(for_index_back(a, na, b, nb), for_index_back(sa.data(), na, sb.data(), nb));
    EXPECT_EQ(for_f90_scan(a, na, b, nb, 0), for_f90_scan(sa.data(), na, sb.data(), nb, 0));
    EXPECT_EQ(for_scan_back(a, na, b, nb), for_scan_back(sa.data(), na, sb.data(), nb));
    EXPECT_EQ(for_f90_verify(a, na, b, nb, 1), for_f90_verify(sa.data(), na, sb.data(), nb, 1));
    EXPECT_EQ(for_len_trim(a, na), for_len_trim(sa.data(), na));
    std::string r1(sa.size() + 1, '#'), r2 = r1;
    for_adjustl(r1.data(), na, a, na);
    for_adjustl(r2.data(), na, sa.data(), na);
    EXPECT_EQ(r1, r2);
    for_adjustr(r1.data(), na, a, na);
    for_adjustr(r2.data(), na, sa.data(), na);
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(for_trim(r1.data(), na, a, na), for_trim(r2.data(), na, sa.data(), na));
    for__trim(a, na, r1.data());
    for__trim(sa.data(), na, r2.data());
    EXPECT_STREQ(r1.c_str(), r2.c_str());
}

TEST(CharPageEdges, OperandsEndingAtTheLastReadableByte) {
    fixture::GuardedPage pa, pb;
    ASSERT_TRUE(pa.ok() && pb.ok());
    const auto all = texts();
    for (const std::string &sa : all)
        for (const std::string &sb : {std::string(""), std::string("A"), std::string("  "), std::string("AAAAAAAAA "),
                                      sa, sa.substr(0, sa.size() / 2)}) {
            run_all(pa.at_end(sa), len32(sa), pb.at_end(sb), len32(sb), sa, sb);
            run_all(pa.at_start(sa), len32(sa), pb.at_start(sb), len32(sb), sa, sb);
            if (HasFailure()) return;
        }
}

}  // namespace

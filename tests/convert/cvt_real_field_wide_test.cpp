// Wide fields (w >= 62 or d > 62) take their work buffer from the heap:
// F80.60, E90.70 and their kin of random values against the exact oracle,
// and a heap that refuses the buffer, which leaves the field untouched with
// status 2.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "tests/convert/cvt_real_field_reference.h"
#include "tests/kit/child.h"
#include "tests/kit/cvt_field.h"

namespace {

using namespace real_field_test;

Value random_value(kit::Binary f, std::mt19937_64 &rng) {
    std::string text = (rng() & 1) ? "-0." : "0.";
    const int digits = 1 + static_cast<int>(rng() % 30);
    for (int i = 0; i < digits; ++i) text += static_cast<char>('1' + rng() % 9);
    text += "e" + std::to_string(static_cast<int>(rng() % 41) - 20);
    return nearest(f, text.c_str());
}

TEST(RealFieldWide, AgreesWithExactDigits) {
    struct Shape {
        char form;
        int w, d, e, k;
    };
    const Shape shapes[] = {
        {'F', 80, 60, 0, 0}, {'F', 62, 20, 0, 0}, {'F', 120, 100, 0, -2}, {'F', 61, 61, 0, 0},
        {'E', 90, 70, 0, 0}, {'E', 90, 70, 4, 1}, {'E', 66, 63, 0, -5}, {'S', 100, 80, 0, 0},
        {'G', 70, 50, 0, 0}, {'G', 64, 30, 3, 0},
    };
    std::mt19937_64 rng(62);
    int failures = 0;
    for (kit::Binary f : {kit::Binary::b32, kit::Binary::b64, kit::Binary::b128}) {
        for (int i = 0; i < 60; ++i) {
            const Value v = random_value(f, rng);
            const kit::ExactDecimal x = exact(v);
            for (const Shape &sh : shapes) {
                Desc s{};
                s.form = sh.form;
                s.w = sh.w;
                s.d = sh.d;
                s.e = sh.e;
                s.k = sh.k;
                s.e_given = sh.e != 0;
                s.sp = rng() % 4 == 0;
                s.mode = modes[rng() % 5];
                const std::string want = reference(x, s);
                kit::OutField field(s.w);
                const int32_t got = to_text(v, s.w, s.k, s.d, s.w, s.e, flags_of(s), field.data(), 0, nullptr);
                const int32_t status = want[0] == '*' ? 2 : 0;
                if (got != status || field.text() != want || !field.guards_intact()) {
                    ADD_FAILURE() << describe(v, s) << ": got \"" << field.text() << "\" status " << got
                                  << ", expected \"" << want << "\"";
                    if (++failures > 10) return;
                }
            }
        }
    }
}

// Leaves the child no room for a new mapping of any size worth having.
void limit_address_space() {
    long vm_kb = 0;
    if (FILE *f = fopen("/proc/self/status", "r")) {
        char line[256];
        while (fgets(line, sizeof line, f)) {
            if (sscanf(line, "VmSize: %ld kB", &vm_kb) == 1) break;
        }
        fclose(f);
    }
    const rlim_t limit = static_cast<rlim_t>(vm_kb + 64 * 1024) * 1024;
    const rlimit r{limit, limit};
    if (vm_kb == 0 || setrlimit(RLIMIT_AS, &r) != 0) _exit(90);
}

// d > 62 asks for a buffer of about 2 d bytes: with d near 2^30 a heap that
// has 64 MiB left refuses it.  The field must stay as it was.
TEST(RealFieldWide, RefusedBufferLeavesTheFieldUntouched) {
    const kit::ChildResult r = kit::run_child([] {
        limit_address_space();
        const double x = 3.25;
        const float s = 3.25f;
        const uint64_t q[2] = {0, 0x4000A00000000000ull};   // 3.25
        int code = 0;
        for (uint32_t flags : {0x80000002u, 0x80000001u, 0x80000400u, 0x80000000u}) {
            kit::OutField f1(10), f2(10), f3(10);
            const extended_options ext{4, 0};
            int32_t len = -5;
            if (cvt_ieee_t_to_text_ex(&x, 10, 0, 1 << 30, 10, 0, flags, f1.data(), ext, &len) != 2) code |= 1;
            if (cvt_ieee_s_to_text(&s, 10, 0, 1 << 30, 10, 0, flags, f2.data()) != 2) code |= 2;
            if (cvt_ieee_x_to_text(q, 10, 0, 1 << 30, 10, 0, flags, f3.data()) != 2) code |= 4;
            if (!f1.untouched() || !f2.untouched() || !f3.untouched()) code |= 8;
            if (len != 10) code |= 16;   // out_len is set before the buffer is sought
        }
        // Ordinary fields need no heap at all.
        kit::OutField ok(10);
        if (cvt_ieee_t_to_text(&x, 10, 0, 2, 10, 0, 0x80000002u, ok.data()) != 0 || ok.text() != "      3.25") code |= 32;
        fflush(stdout);
        _exit(code);
    });
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.status, 0) << describe(r);
}

// Without the limit the same request gets its buffer and fails only for
// want of width: asterisks.
TEST(RealFieldWide, GrantedBufferStillTooNarrow) {
    const double x = 3.25;
    kit::expect_output(10, [&](char *f) { return cvt_ieee_t_to_text(&x, 10, 0, 1 << 30, 10, 0, 0x80000002u, f); }, 2,
                       "**********", "F10.(2^30)");
    kit::expect_output(10, [&](char *f) { return cvt_ieee_t_to_text(&x, 10, 0, 1 << 30, 0, 0, 0x80000001u, f); }, 2,
                       "**********", "E10.(2^30)");
    kit::expect_output(10, [&](char *f) { return cvt_ieee_t_to_text(&x, 10, 0, INT32_MAX, 0, 0, 0x80000200u, f); }, 2,
                       "**********", "EN10.(2^31-1)");
}

}  // namespace

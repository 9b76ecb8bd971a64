// The string routines have the meaning of the C functions of their stems.

#include <gtest/gtest.h>

#include <cstring>

#include "kestle/support.h"

namespace {

TEST(SupportStrings, MeanWhatTheCFunctionsMean) {
    const char text[] = "alpha, beta;gamma";
    EXPECT_EQ(__zorva_sse2_strlen(text), strlen(text));
    EXPECT_EQ(__zorva_sse2_strlen(""), 0u);
    EXPECT_EQ(__zorva_sse2_strchr(text, 'b'), text + 7);
    EXPECT_EQ(__zorva_sse2_strchr(text, '\0'), text + strlen(text));
    EXPECT_EQ(__zorva_sse2_strchr(text, 'z'), nullptr);
    EXPECT_EQ(__zorva_sse2_strcspn(text, ";,"), 5u);
    EXPECT_EQ(__zorva_sse2_strcspn(text, "xyz"), strlen(text));

    char work[sizeof text];
    memcpy(work, text, sizeof text);
    const char *t1 = __zorva_sse2_strtok(work, " ,;");
    const char *t2 = __zorva_sse2_strtok(nullptr, " ,;");
    const char *t3 = __zorva_sse2_strtok(nullptr, " ,;");
    ASSERT_TRUE(t1 && t2 && t3);
    EXPECT_STREQ(t1, "alpha");
    EXPECT_STREQ(t2, "beta");
    EXPECT_STREQ(t3, "gamma");
    EXPECT_EQ(__zorva_sse2_strtok(nullptr, " ,;"), nullptr);

    // strncpy pads with NULs up to n and does not terminate a cut copy.
    char to[8];
    memset(to, 'x', sizeof to);
    EXPECT_EQ(__zorva_ssse3_strncpy(to, "ab", 6), to);
    EXPECT_EQ(memcmp(to, "ab\0\0\0\0xx", 8), 0);
    __zorva_ssse3_strncpy(to, "abcdefgh", 3);
    EXPECT_EQ(memcmp(to, "abc\0\0\0xx", 8), 0);
}

}  // namespace

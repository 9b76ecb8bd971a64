// The owner of a run-time compiled format: for__format_free, which the
// status return shares when it discards a half-built unit.  The leak check
// of the sanitizer build confirms that every path frees the block once.

#include <gtest/gtest.h>

#include "kestle/core.h"
#include "kestle/format.h"
#include "tests/format/for_intrp_fmt_statement.h"
#include "tests/kit/temp_dir.h"

namespace {

char *compile(const char *text) {
    kit::CharFormat f(text);
    char *out = nullptr;
    EXPECT_EQ(for__format_compiler(f, &out, 0), 0);
    return out;
}

TEST(FormatFree, FreesOnlyAnOwnedFormat) {
    namespace b = kestle::isb;
    ISB isb{};
    kit::Format mine;
    mine.start().end();
    isb.isb_a_cur_item = mine.data();
    EXPECT_EQ(for__format_free(&isb), 0);
    EXPECT_EQ(isb.isb_a_cur_item, mine.data()) << "a compiled format of compiled code stays";
    EXPECT_EQ(for__format_free(nullptr), 0);

    // Before the interpreter has run: the current item is the format.
    isb.isb_a_cur_item = compile("(I5)");
    isb.isb_item_flags = b::item_owned_format | b::item_vfe_met;
    EXPECT_EQ(for__format_free(&isb), 0);
    EXPECT_EQ(isb.isb_item_flags, b::item_vfe_met);
    EXPECT_EQ(isb.isb_a_cur_item, nullptr);
    EXPECT_EQ(isb.isb_a_fmt_start, nullptr);
}

TEST(FormatFree, AfterTheInterpreterAndAtDisposition2) {
    kit::TempDir dir;
    fmt_test::Statement s(dir.file("out"));
    s.isb->isb_a_cur_item = compile("(I5,I3)");
    s.isb->isb_item_flags |= kestle::isb::item_owned_format;
    ASSERT_EQ(s.next(), 0);
    ASSERT_NE(s.isb->isb_a_cur_item, s.isb->isb_a_fmt_start);
    EXPECT_EQ(for__format_free(s.isb), 0) << "freed through its format start";

    // A unit whose statement failed half-way is discarded with its format.
    s.isb->isb_a_cur_item = compile("(A)");
    s.isb->isb_item_flags |= kestle::isb::item_owned_format;
    s.lub->lub_err_handled = 1;
    EXPECT_EQ(for__io_return(2, 48, 48, s.lub), 48);
    EXPECT_EQ(s.lub->lub_a_fmt_isb, nullptr);
}

}  // namespace

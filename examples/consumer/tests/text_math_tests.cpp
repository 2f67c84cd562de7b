// The tests of text_math. test_runner::main runs them; one fails on purpose
// and stays ignored until hyphens split words.
#include "test_runner/test_runner.hpp"
#include "text_math/text_math.hpp"

using text_math::clamp_add;
using text_math::word_count;

TR_TEST(clamp_add_adds_below_the_limit) {
    TR_ASSERT_EQ(clamp_add(2, 3, 10), 5);
}

TR_TEST(clamp_add_stops_at_the_limit) {
    TR_ASSERT_EQ(clamp_add(8, 5, 10), 10);
    TR_ASSERT_EQ(clamp_add(2147483647, 1, 2147483647), 2147483647);
}

TR_TEST(word_count_splits_at_spaces_and_tabs) {
    TR_ASSERT_EQ(word_count("one two\tthree"), 3);
    TR_ASSERT_EQ(word_count("  padded  "), 1);
}

TR_TEST(word_count_of_blank_text_is_zero) {
    TR_ASSERT_EQ(word_count(""), 0);
    TR_ASSERT_EQ(word_count(" \t "), 0);
}

TR_TEST(word_count_splits_at_hyphens, test_runner::ignored("hyphens do not split words yet")) {
    TR_ASSERT_EQ(word_count("well-known"), 2);
}

// Two small functions for the example's tests to check.
#pragma once

#include <cstddef>
#include <string_view>

namespace text_math {

// a + b, but never more than limit.
int clamp_add(int a, int b, int limit);

// The number of words: runs of characters other than spaces and tabs.
std::size_t word_count(std::string_view text);

}  // namespace text_math

/*
 * Caps a sum from above only, and counts words in a single pass that remembers just whether the
 * previous character was in a word.
 */
#include "text_math/text_math.hpp"

namespace text_math {

int clamp_add(int a, int b, int limit) {
    const long sum = static_cast<long>(a) + b;
    return sum > limit ? limit : static_cast<int>(sum);
}

std::size_t word_count(std::string_view text) {
    std::size_t words = 0;
    bool in_word = false;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\t';
        // Only a word's first character counts, so "  padded  " gives 1.
        if (!blank && !in_word)
            ++words;
        in_word = !blank;
    }
    return words;
}

}  // namespace text_math

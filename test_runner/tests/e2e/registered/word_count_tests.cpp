// A test program made of this one file and the library test_runner_main: a
// small word counter and its tests, one of them failing on purpose.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "test_runner/test_runner.hpp"

namespace {

// Words are runs of characters other than spaces.
std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t space = text.find(' ', start);
        const std::size_t end = space == std::string_view::npos ? text.size() : space;
        if (end > start)
            words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::size_t parse_count(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        throw std::invalid_argument("not a count: " + std::string(text));
    return std::stoul(std::string(text));
}

}  // namespace

TR_TEST(splits_at_spaces) {
    TR_ASSERT_EQ(split_words("two  words"), std::vector<std::string>{"two", "words"});
}

TR_TEST(empty_text_has_no_words) {
    TR_ASSERT_EQ(split_words("").size(), 0);
}

// Fails on purpose: tabs are not word separators.
TR_TEST(tabs_separate_words) {
    TR_ASSERT_EQ(split_words("a\tb").size(), 2);
}

TR_TEST(reads_the_word_list_online, test_runner::ignored("needs network")) {
    test_runner::fail("never runs without --include-ignored");
}

TR_TEST(junk_is_not_a_count, test_runner::should_panic("not a count")) {
    parse_count("12a");
}

TR_TEST(counts_a_whole_book, test_runner::kind(test_runner::TestType::integration)) {
    std::string book;
    for (int i = 0; i < 1000; ++i)
        book += "word ";
    TR_ASSERT_EQ(split_words(book).size(), 1000);
}

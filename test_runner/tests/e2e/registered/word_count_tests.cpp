// A test program made of this one file and the library test_runner_main: a
// small word counter and its tests, two of them failing on purpose.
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

double mean_word_length(std::string_view text) {
    const std::vector<std::string> words = split_words(text);
    if (words.empty())
        throw std::domain_error("no words");
    std::size_t letters = 0;
    for (const std::string& word : words)
        letters += word.size();
    return static_cast<double>(letters) / static_cast<double>(words.size());
}

}  // namespace

TR_TEST(splits_at_spaces) {
    TR_ASSERT_EQ(split_words(" two  words "), {"two", "words"});
}

TR_TEST(empty_text_has_no_words) {
    TR_ASSERT(split_words("").empty());
    TR_ASSERT_THROWS(mean_word_length(""), std::domain_error);
}

TR_TEST(mean_length_of_three_words) {
    TR_ASSERT_NEAR(mean_word_length("one three seven"), 13.0 / 3, 1e-12);
    TR_ASSERT_GT(mean_word_length("a bb"), 1);
}

// Fails on purpose: tabs are not word separators here.
TR_TEST(tabs_separate_words) {
    TR_ASSERT_EQ(split_words("a\tb").size(), 2, "a tab separates words");
}

// Fails on purpose: a fifth is not exact in binary; TR_ASSERT_NEAR is the check
// for such values.
TR_TEST(a_fifth_of_the_mean) {
    TR_ASSERT_EQ(mean_word_length("a bb") * 0.2, 0.3);
}

TR_TEST(reads_the_word_list_online, test_runner::ignored("needs network")) {
    test_runner::fail("runs only with --ignored or --include-ignored");
}

TR_TEST(no_mean_without_words, test_runner::should_panic("no words")) {
    mean_word_length("   ");
}

TR_TEST(counts_a_whole_book, test_runner::kind(test_runner::TestType::integration)) {
    std::string book;
    for (int i = 0; i < 1000; ++i)
        book += "word ";
    TR_ASSERT_EQ(split_words(book).size(), 1000);
}

// The filter of --gtest_filter.
#include "face/gtest_filter.hpp"

#include <cstddef>

namespace test_runner {

namespace {

// Reads a filter text into positive and negative pattern lists and tests names against them. The
// constructor cuts the text at the dash and each part at its colons; matches then needs one hit
// among the positive patterns and none among the negative, which stay empty without a dash.
std::vector<std::string> split_patterns(std::string_view text) {
    std::vector<std::string> patterns;
    while (true) {
        const std::size_t at = text.find(':');
        patterns.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return patterns;
        text.remove_prefix(at + 1);
    }
}

bool matches_any(const std::vector<std::string>& patterns, std::string_view name) {
    for (const std::string& pattern : patterns) {
        if (gtest_pattern_matches(pattern, name))
            return true;
    }
    return false;
}

}  // namespace

bool gtest_pattern_matches(std::string_view pattern, std::string_view name) {
    // Greedy with one point of return: the last '*' seen, and where in the
    // name its match ends so far.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos;
    std::size_t star_end = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_end = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            // The last '*' takes one more character and matching resumes behind it. For "a*c" and
            // "acbc", the 'c' first matches at 1, the pattern ends too early at 'b', and the star
            // grows until 'c' matches at 3.
            p = star + 1;
            n = ++star_end;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

GtestFilter::GtestFilter(std::string_view text) {
    // The first dash divides: "a-b-c" selects "a" and excludes "b-c", so a positive pattern can't
    // contain a dash.
    const std::size_t dash = text.find('-');
    const std::string_view positive = text.substr(0, dash);
    positive_ = split_patterns(positive.empty() ? std::string_view("*") : positive);
    if (dash != std::string_view::npos)
        negative_ = split_patterns(text.substr(dash + 1));
}

bool GtestFilter::matches(std::string_view name) const {
    return matches_any(positive_, name) && !matches_any(negative_, name);
}

}  // namespace test_runner

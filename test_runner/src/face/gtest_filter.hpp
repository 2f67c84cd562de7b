// The filter of --gtest_filter: "POSITIVE[-NEGATIVE]", each a list of patterns
// separated by ':'. A name is selected when it matches a positive pattern (an
// empty positive part stands for "*") and no negative one. In a pattern, '*'
// matches any run of characters, '?' any one character, and every other
// character itself; a pattern matches the whole name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace test_runner {

// Whether the whole name matches the one pattern.
bool gtest_pattern_matches(std::string_view pattern, std::string_view name);

class GtestFilter {
public:
    explicit GtestFilter(std::string_view text = "*");

    bool matches(std::string_view name) const;

private:
    std::vector<std::string> positive_;
    std::vector<std::string> negative_;
};

}  // namespace test_runner

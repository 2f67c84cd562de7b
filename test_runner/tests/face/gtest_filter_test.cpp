/*
 * Checks GoogleTest filter matching at two levels: a single pattern against a whole name, and then
 * a full filter string with its positive and negative lists. Both tests run tables of cases and
 * name the failing case in the message.
 */
#include "face/gtest_filter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_runner {
namespace {

TEST(GtestPattern, MatchesWholeNamesWithStarAndQuestionMark) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // A match must cover the whole name, and '.' is an ordinary character, so "a.*" refuses
    // "ab.c". Some cases need a star to take more than its shortest match: "*x" on "x*x" fails if
    // the star settles for nothing and the first x is used up. "banana" has three a's, so a
    // pattern asking for four fails.
    const std::vector<Case> cases = {
        {"*", "", true},
        {"*", "a.b", true},
        {"", "", true},
        {"", "a", false},
        {"a.b", "a.b", true},
        {"a.b", "a.bc", false},
        {"a.b", "xa.b", false},
        {"a.*", "a.b/c", true},
        {"a.*", "ab.c", false},
        {"*.b", "x.y.b", true},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"?", "", false},
        {"*a*a*", "banana", true},
        {"*a*a*a*a", "banana", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"**", "x", true},
        {"*x", "x*x", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gtest_pattern_matches(c.pattern, c.name), c.matches)
            << "'" << c.pattern << "' on '" << c.name << "'";
    }
}

TEST(GtestFilter, SelectsByPositiveAndNegativePatterns) {
    const std::vector<std::string> names = {"ini.parses", "ini.reads/plain", "ini.DISABLED_slow",
                                            "prog.alone"};
    struct Case {
        const char* filter;
        std::vector<std::string> selected;
    };
    const std::vector<Case> cases = {
        {"*", names},
        {"", names},
        {"-", names},
        {"ini.*", {"ini.parses", "ini.reads/plain", "ini.DISABLED_slow"}},
        {"ini.parses:prog.alone", {"ini.parses", "prog.alone"}},
        {"-ini.*", {"prog.alone"}},
        {"ini.*-*/*:*DISABLED_*", {"ini.parses"}},
        {"*-ini.parses", {"ini.reads/plain", "ini.DISABLED_slow", "prog.alone"}},
        {"nothing.here", {}},
        // Only the first '-' parts the two lists.
        {"ini.*-prog.*-x", {"ini.parses", "ini.reads/plain", "ini.DISABLED_slow"}},
    };
    for (const Case& c : cases) {
        const GtestFilter filter(c.filter);
        std::vector<std::string> selected;
        for (const std::string& name : names) {
            if (filter.matches(name))
                selected.push_back(name);
        }
        EXPECT_EQ(selected, c.selected) << "filter '" << c.filter << "'";
    }
}

}  // namespace
}  // namespace test_runner

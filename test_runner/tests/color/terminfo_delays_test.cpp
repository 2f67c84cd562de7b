// Delay markers are dropped; everything else stays.
#include "color/terminfo_delays.hpp"

#include <gtest/gtest.h>

namespace test_runner {
namespace {

// Runs remove_delays over texts with whole, broken and nested markers, showing that a marker goes
// only if a number and a closing bracket complete it.
TEST(TerminfoDelays, RemovesCompleteMarkersOnly) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // In the last case the inner marker goes, and the "$<>" left around it stays because it holds
    // no number.
    const Case cases[] = {
        {"", ""},
        {"\x1b[m\x0f$<2>", "\x1b[m\x0f"},
        {"$<5>\x1b[H$<50/>x$<3.5*>y$<.5*/>", "\x1b[Hxy"},
        {"$<10.25>", ""},
        {"$<>", "$<>"},
        {"$<x>", "$<x>"},
        {"$<2", "$<2"},
        {"$<2x>", "$<2x>"},
        {"$<2*x>", "$<2*x>"},
        {"$$<1>$", "$$"},
        {"$ <1>", "$ <1>"},
        {"<1>", "<1>"},
        {"$<$<1>>", "$<>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(remove_delays(c.text), c.expected) << ::testing::PrintToString(c.text);
}

}  // namespace
}  // namespace test_runner

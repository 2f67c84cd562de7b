// The text listing of --gtest_list_tests.
#include "face/gtest_text_listing.hpp"

namespace test_runner {

// Writes the suites and their cases in the order given, with the bare test name, since the suite's
// line already holds the prefix.
std::string gtest_text_listing(std::span<const GtestSuite> suites) {
    std::string text;
    for (const GtestSuite& suite : suites) {
        text += suite.name;
        text += ".\n";
        for (const GtestCase& one : suite.cases) {
            text += "  ";
            text += one.name.name;
            text += '\n';
        }
    }
    return text;
}

}  // namespace test_runner

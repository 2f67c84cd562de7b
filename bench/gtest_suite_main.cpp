// A generated suite on GoogleTest. The tests are registered in a loop with RegisterTest,
// which is what each TEST macro does at static initialisation, without compiling
// thousands of test classes.
#include <gtest/gtest.h>

#include <cstddef>

#include "suite_case.hpp"
#include "suite_names.hpp"

namespace {

class SuiteCase : public testing::Test {
public:
    void TestBody() override { bench::suite_case(); }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (std::size_t i = 0; i < bench::SUITE_NAME_COUNT; ++i) {
        testing::RegisterTest(bench::SUITE_NAMES[i].suite, bench::SUITE_NAMES[i].test, nullptr,
                              nullptr, __FILE__, static_cast<int>(i + 1),
                              []() -> SuiteCase* { return new SuiteCase; });
    }
    return RUN_ALL_TESTS();
}

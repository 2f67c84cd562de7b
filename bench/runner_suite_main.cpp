// A generated suite on our runner. The descriptors are filled in from the name table at
// start-up (no allocation: the texts are borrowed from the table's literals).
#include <cstddef>
#include <cstring>
#include <vector>

#include "suite_case.hpp"
#include "suite_names.hpp"
#include "test_runner/test_runner.hpp"

int main(int argc, char** argv) {
    std::vector<test_runner::TestDescriptor> tests(bench::SUITE_NAME_COUNT);
    for (std::size_t i = 0; i < tests.size(); ++i) {
        const std::size_t length = std::strlen(bench::SUITE_NAMES[i].full);
        tests[i] = {
            .name = {bench::SUITE_NAMES[i].full, length},
            .source_path = "bench/suite_case.cpp",
            .start_line = i + 1,
            .start_col = 4,
            .end_line = i + 1,
            .end_col = 4 + length,
            .test_type = test_runner::TestType::unit,
            .test_fn = &bench::suite_case,
        };
    }
    return test_runner::test_main_static(argc, argv, tests);
}

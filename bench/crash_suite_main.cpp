// A generated suite on our runner in which every hundredth test writes through a null
// pointer when BENCH_CRASH is set to 1, and passes otherwise: in a supervised run, what ten
// crashes cost against the same suite without them.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "suite_case.hpp"
#include "suite_names.hpp"
#include "test_runner/test_runner.hpp"

namespace {

bool crashes = false;

void crashing_case() {
    if (crashes) {
        volatile int* volatile target = nullptr;
        *target = 1;
    }
    bench::suite_case();
}

}  // namespace

int main(int argc, char** argv) {
    const char* crash = std::getenv("BENCH_CRASH");
    crashes = crash != nullptr && std::strcmp(crash, "1") == 0;
    std::vector<test_runner::TestDescriptor> tests(bench::SUITE_NAME_COUNT);
    for (std::size_t i = 0; i < tests.size(); ++i) {
        const std::size_t length = std::strlen(bench::SUITE_NAMES[i].full);
        tests[i] = {
            .name = {bench::SUITE_NAMES[i].full, length},
            .source_path = "bench/crash_suite_main.cpp",
            .start_line = i + 1,
            .start_col = 4,
            .end_line = i + 1,
            .end_col = 4 + length,
            .test_type = test_runner::TestType::unit,
            .test_fn = i % 100 == 50 ? &crashing_case : &bench::suite_case,
        };
    }
    return test_runner::test_main_static(argc, argv, tests);
}

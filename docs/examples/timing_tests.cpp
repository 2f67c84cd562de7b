// Three tests of 30 ms, one of each kind, for the time thresholds of
// --report-time and --ensure-time.
#include <chrono>
#include <thread>

#include "test_runner/test_runner.hpp"

using test_runner::kind;
using test_runner::TestType;

namespace {

void take_30_ms() {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

}  // namespace

TR_TEST(unit_test_of_30_ms) {
    take_30_ms();
}

TR_TEST(integration_test_of_30_ms, kind(TestType::integration)) {
    take_30_ms();
}

TR_TEST(doc_test_of_30_ms, kind(TestType::documentation)) {
    take_30_ms();
}

// 100 tests with one death check each (a statement that aborts), run one at a
// time: what a death check costs beyond the program's start-up. BENCH_DEATH=0
// leaves the checks out, for the same run without them.
#include <array>
#include <cstdlib>
#include <string_view>

#include "test_runner/test_runner.hpp"

namespace {

bool with_checks() {
    const char* setting = std::getenv("BENCH_DEATH");
    return setting == nullptr || std::string_view(setting) != "0";
}

const std::array<int, 100> CASES{};

}  // namespace

TR_TEST_CASES(dies, CASES, int /*row*/) {
    if (with_checks()) {
        TR_CHECK_DEATH(std::abort(), "");
    }
}

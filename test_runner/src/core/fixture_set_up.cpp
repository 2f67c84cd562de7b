// What the fixtures of TR_TEST_F ask of the runner out of line.
#include "core/check_binding.hpp"
#include "test_runner/fixture.hpp"

namespace test_runner::detail {

std::size_t failed_checks_so_far() {
    return failed_check_count();
}

}  // namespace test_runner::detail

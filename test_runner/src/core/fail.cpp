// Raising test failures.
#include <string>
#include <utility>

#include "test_runner/failure.hpp"

namespace test_runner {

void fail(std::string message, std::source_location where) {
    throw TestFailure(std::move(message), where);
}

}  // namespace test_runner

// Raising test failures, and the text of a failed equality check.
#include <string>
#include <string_view>

#include "test_runner/assertions.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {

void fail(std::string message, std::source_location where) {
    throw TestFailure(std::move(message), where);
}

namespace detail {

std::string equality_failure_message(std::string_view left, std::string_view right) {
    std::string message = "assertion `left == right` failed\n  left: ";
    message += left;
    message += "\n right: ";
    message += right;
    return message;
}

}  // namespace detail

}  // namespace test_runner

// Work left for the end of a test's thread. Apart from test_runner.hpp, whose
// users mostly need nothing of <functional>.
#pragma once

#include <functional>
#include <source_location>

namespace test_runner {

// Runs action on the test's own thread when the thread ends, after the test's
// result has been handed to the runner (actions run last registered first). A
// failure raised by an action cannot change that result any more; the runner
// then fails the test with "panicked after reporting success". Its failure text
// goes straight to standard error, since capture has ended.
void at_test_thread_exit(std::function<void()> action,
                         std::source_location where = std::source_location::current());

}  // namespace test_runner

// Texts that live as long as the process: names made at run time (a suite's
// test, a row of a table), which descriptors borrow and reports keep to the
// end of the run.
#pragma once

#include <string_view>

namespace test_runner {

// A copy of text that is never freed; safe to call from any thread.
std::string_view lasting_text(std::string_view text);

}  // namespace test_runner

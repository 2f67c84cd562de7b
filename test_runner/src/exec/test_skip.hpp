// A test that skipped itself at run time (test_runner::skip), as reports see it.
#pragma once

#include "core/test_result.hpp"
#include "test_runner/skip.hpp"

namespace test_runner {

// Makes the completed test what an ignored test's record is: the result
// ignored with the skip's reason (or none), no duration and no output, so that
// every format reports it as it reports an ignored test. The descriptor stays
// as declared.
void record_skip(CompletedTest& done, const TestSkipped& skipped);

}  // namespace test_runner

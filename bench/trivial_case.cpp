// A test that passes at once: what is left is the harness's own cost per test.
#include "suite_case.hpp"

namespace bench {

void suite_case() {}

}  // namespace bench

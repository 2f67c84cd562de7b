// A test that keeps one core busy for about 2 ms.
#include "busy_loop.hpp"
#include "suite_case.hpp"

namespace bench {

// About 2 ms of steps on this machine's cores.
void suite_case() {
    keep_busy(1'000'000);
}

}  // namespace bench

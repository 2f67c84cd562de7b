// A test that keeps one core busy for about 0.2 ms: longer than a thread's start and
// report, shorter than the system takes to spread two busy threads over two cores.
#include "busy_loop.hpp"
#include "suite_case.hpp"

namespace bench {

// About 0.2 ms of steps on this machine's cores.
void suite_case() {
    keep_busy(100'000);
}

}  // namespace bench

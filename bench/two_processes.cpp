// The reference for a parallel run on two cores: the suite's work split between two plain
// processes side by side, each running its half of the cases one after the other. No
// runner, no threads, no report line per case: what is left is the work itself, started
// twice at once. The parent forks both halves, waits for them, and writes one line.
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "suite_case.hpp"
#include "suite_names.hpp"
#include "write_line.hpp"

namespace {

constexpr std::size_t PROCESSES = 2;

}  // namespace

int main() {
    const std::size_t count = bench::SUITE_NAME_COUNT;
    pid_t children[PROCESSES] = {};
    for (std::size_t p = 0; p < PROCESSES; ++p) {
        children[p] = ::fork();
        if (children[p] < 0)
            return 101;
        if (children[p] == 0) {
            // Cases p, p + 2, p + 4, ...: the same number in each half (one more in the
            // first when the count is odd).
            for (std::size_t i = p; i < count; i += PROCESSES)
                bench::suite_case();
            ::_exit(0);
        }
    }
    bool all_ran = true;
    for (const pid_t child : children) {
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            all_ran = false;
        }
    }
    bench::write_line(std::to_string(count) + " cases in " + std::to_string(PROCESSES) +
                      " processes\n");
    return all_ran ? 0 : 101;
}

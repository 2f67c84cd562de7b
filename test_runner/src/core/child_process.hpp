// What the runner's processes of its own (a supervised worker, a death check's
// process) need of the system: a descriptor that is readable once a child has
// ended, and descriptors closed once.
#pragma once

#include <sys/types.h>

namespace test_runner {

// A process descriptor of the child, readable once it has ended, close-on-exec;
// -1 where the system has none (then its end has to be asked for by waitpid).
int open_exit_fd(pid_t pid);

// Closes the descriptor when it is one, and marks it closed.
void close_fd(int& fd);

}  // namespace test_runner

// Wait statuses as waitpid gives them, for the tests of how a worker ended.
#pragma once

namespace test_runner {

constexpr int killed_by(int sig) {
    return sig;
}

constexpr int exited_with(int status) {
    return status << 8;
}

}  // namespace test_runner

// The run loop's account of one test's tries: which try (or run of a repeat)
// it is on, what its failed tries left, and which of its events have been
// sent. A supervised run carries it from a worker process that ended to the
// next one, so that a test picks up where it was.
#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

#include "core/test_result_wire.hpp"

namespace test_runner {

struct TestTries {
    // The try, or the run of a repeat, counted from 1.
    std::uint32_t run = 1;
    // Time of the passed runs before this one (repeats).
    Duration earlier_runs_time{};
    // Its test_start has been sent: a later try sends none.
    bool started = false;
    // Its still-running notice has been sent: a later try sends none.
    bool noticed = false;
    // Its failed tries so far, oldest first (retries).
    std::vector<FailedTry> failed{};

    friend bool operator==(const TestTries&, const TestTries&) = default;
};

namespace wire {

template <>
struct Fields<TestTries> {
    static constexpr auto list =
        std::tuple{&TestTries::run, &TestTries::earlier_runs_time, &TestTries::started,
                   &TestTries::noticed, &TestTries::failed};
};

}  // namespace wire

}  // namespace test_runner

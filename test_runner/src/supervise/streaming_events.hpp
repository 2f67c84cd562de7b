// The run events of a supervised worker: each one goes to the supervisor as
// frames (a result with the test's output and message), where the reporter of
// the run receives it.
#pragma once

#include <cstdint>
#include <functional>

#include "report/run_events.hpp"
#include "supervise/frame.hpp"
#include "supervise/worker_watch.hpp"

namespace test_runner {

class StreamingEvents final : public RunEvents {
public:
    // events_fd: the pipe to the supervisor; watch: the indexes of the tests.
    // start_gate, when given, is called after each test_start and must return
    // true before the test starts: a serial run's supervisor has the test's
    // name on screen before its uncaptured output can follow.
    StreamingEvents(int events_fd, const WorkerWatch& watch,
                    std::function<bool()> start_gate = nullptr);

    IoStatus test_start(const TestDescriptor& desc) override;
    IoStatus test_timeout(const TestDescriptor& desc) override;
    IoStatus test_result(CompletedTest test) override;
    IoStatus test_failed_try(const TestDescriptor& desc, const FailedTry& failed) override;

private:
    IoStatus send();

    int events_fd_;
    const WorkerWatch& watch_;
    std::function<bool()> start_gate_;
    FrameBlock block_;
};

}  // namespace test_runner

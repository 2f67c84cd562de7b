// The run events of a worker process's run loop, on their way to its
// supervisor: each event is the run's own record, sent as a message, where
// the supervisor's reporter receives it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "report/run_events.hpp"
#include "supervise/supervisor_pipes.hpp"
#include "supervise/worker_messages.hpp"
#include "supervise/worker_watch.hpp"

namespace test_runner {

class WorkerStream final : public RunEvents {
public:
    // watch: the indexes of the tests. start_gate, when given, is called after
    // each test_start and must return true before the test starts: a serial
    // run's supervisor has the test's name on screen before its uncaptured
    // output can follow.
    WorkerStream(SupervisorPipes& pipes, const WorkerWatch& watch,
                 std::function<bool()> start_gate = nullptr);

    IoStatus test_start(const TestDescriptor& desc) override;
    IoStatus test_try_start(const TestDescriptor& desc, const TryStart& start) override;
    IoStatus test_timeout(const TestDescriptor& desc) override;
    IoStatus test_failed_try(const TestDescriptor& desc, const FailedTry& failed) override;
    IoStatus test_result(CompletedTest test) override;
    IoStatus about_to_wait() override;

    // The run loop has ended; stopped: before its plan did.
    IoStatus done(bool stopped);

private:
    // Adds the message to the block, which goes out when the run loop is about
    // to wait, when a try starts, or when it is full: the result of a test and
    // the start of the next one leave in one write.
    template <class Record>
    IoStatus send(MessageKind kind, const TestDescriptor& desc, const Record& record);
    IoStatus append(MessageKind kind, std::uint32_t test, std::string_view message);
    IoStatus flush();

    SupervisorPipes& pipes_;
    const WorkerWatch& watch_;
    std::function<bool()> start_gate_;
    FrameBlock block_;
    // Reused for each message's bytes.
    std::string bytes_;
};

}  // namespace test_runner

// The run events of a worker process's run loop, on their way to its supervisor.
#include "supervise/worker_stream.hpp"

#include <cerrno>

#include "exec/failure_report.hpp"

namespace test_runner {

namespace {

// A write to a supervisor that is gone: the run ends with it.
const IoError SUPERVISOR_GONE{EPIPE};

}  // namespace

WorkerStream::WorkerStream(SupervisorPipes& pipes, const WorkerWatch& watch,
                           std::function<bool()> start_gate)
    : pipes_(pipes), watch_(watch), start_gate_(std::move(start_gate)) {}

IoStatus WorkerStream::flush() {
    if (!block_.send(pipes_.events()))
        return SUPERVISOR_GONE;
    return {};
}

IoStatus WorkerStream::append(MessageKind kind, std::uint32_t test, std::string_view message) {
    // Beside the frames there, the pipe's descriptor is not needed yet.
    if (block_.add(kind, test, message) ||
        block_.add_message(pipes_.events(), kind, test, message)) {
        return {};
    }
    return SUPERVISOR_GONE;
}

template <class Record>
IoStatus WorkerStream::send(MessageKind kind, const TestDescriptor& desc, const Record& record) {
    bytes_.clear();
    wire::encode(record, bytes_);
    return append(kind, watch_.index_of(desc), bytes_);
}

IoStatus WorkerStream::test_start(const TestDescriptor& desc) {
    TEST_RUNNER_TRY(append(MessageKind::test_start, watch_.index_of(desc), {}));
    if (!start_gate_)
        return {};
    // A serial run's supervisor shows the test's name before the test starts.
    TEST_RUNNER_TRY(flush());
    if (!start_gate_())
        return SUPERVISOR_GONE;
    return {};
}

// Out before the try's thread is made: should the try end the worker at once,
// the supervisor knows which test was running, and what went before it.
IoStatus WorkerStream::test_try_start(const TestDescriptor& desc, const TryStart& start) {
    TEST_RUNNER_TRY(send(MessageKind::try_start, desc, start));
    return flush();
}

IoStatus WorkerStream::test_timeout(const TestDescriptor& desc) {
    return append(MessageKind::notice, watch_.index_of(desc), {});
}

IoStatus WorkerStream::test_failed_try(const TestDescriptor& desc, const FailedTry& failed) {
    return send(MessageKind::failed_try, desc, failed);
}

IoStatus WorkerStream::test_result(CompletedTest test) {
    const ResultMessage result{std::move(test), backtrace_note_due()};
    return send(MessageKind::result, result.test.desc, result);
}

IoStatus WorkerStream::about_to_wait() {
    return flush();
}

IoStatus WorkerStream::done(bool stopped) {
    bytes_.clear();
    wire::encode(Done{stopped, backtrace_note_due()}, bytes_);
    TEST_RUNNER_TRY(append(MessageKind::done, NO_TEST, bytes_));
    return flush();
}

}  // namespace test_runner

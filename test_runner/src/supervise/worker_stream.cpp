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

template <class Record>
IoStatus WorkerStream::send(MessageKind kind, const TestDescriptor& desc, const Record& record,
                            bool flush_now) {
    bytes_.clear();
    wire::encode(record, bytes_);
    if (!block_.add_message(pipes_.events(), kind, watch_.index_of(desc), bytes_))
        return SUPERVISOR_GONE;
    return flush_now ? flush() : IoStatus{};
}

IoStatus WorkerStream::send_empty(MessageKind kind, const TestDescriptor& desc) {
    if (!block_.add_message(pipes_.events(), kind, watch_.index_of(desc), {}))
        return SUPERVISOR_GONE;
    return flush();
}

IoStatus WorkerStream::test_start(const TestDescriptor& desc) {
    TEST_RUNNER_TRY(send_empty(MessageKind::test_start, desc));
    if (start_gate_ && !start_gate_())
        return SUPERVISOR_GONE;
    return {};
}

IoStatus WorkerStream::test_try_start(const TestDescriptor& desc, const TryStart& start) {
    return send(MessageKind::try_start, desc, start);
}

IoStatus WorkerStream::test_timeout(const TestDescriptor& desc) {
    return send_empty(MessageKind::notice, desc);
}

IoStatus WorkerStream::test_failed_try(const TestDescriptor& desc, const FailedTry& failed) {
    return send(MessageKind::failed_try, desc, failed);
}

IoStatus WorkerStream::test_result(CompletedTest test) {
    const ResultMessage result{std::move(test), backtrace_note_due()};
    return send(MessageKind::result, result.test.desc, result);
}

IoStatus WorkerStream::done(bool stopped) {
    bytes_.clear();
    wire::encode(Done{stopped, backtrace_note_due()}, bytes_);
    if (!block_.add_message(pipes_.events(), MessageKind::done, NO_TEST, bytes_))
        return SUPERVISOR_GONE;
    return flush();
}

}  // namespace test_runner

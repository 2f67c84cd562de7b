// The run events of a supervised worker, as frames to its supervisor.
#include "supervise/streaming_events.hpp"

#include <cerrno>

#include "exec/failure_report.hpp"
#include "exec/thread_identity.hpp"

namespace test_runner {

namespace {

// A write to a supervisor that is gone: the run ends with it.
const IoError SUPERVISOR_GONE{EPIPE};

}  // namespace

// Translates the events of a worker's run loop into frames on the pipe to its supervisor. Each
// handler looks up the test's index, gathers frames in the shared block_ and sends it before
// returning, so a successful call leaves the block empty for the next. Texts go ahead of the
// closing frame they belong to. The block has no lock, so calls must not overlap.
StreamingEvents::StreamingEvents(int events_fd, const WorkerWatch& watch,
                                 std::function<bool()> start_gate)
    : events_fd_(events_fd), watch_(watch), start_gate_(std::move(start_gate)) {}

IoStatus StreamingEvents::send() {
    // Whatever errno the failed write left, the run loop sees EPIPE.
    if (!block_.send(events_fd_))
        return SUPERVISOR_GONE;
    return {};
}

IoStatus StreamingEvents::test_start(const TestDescriptor& desc) {
    // Eight bytes and the header fit an empty block, so the result of add() needs no check.
    char payload[8];
    put_u64(payload, peek_next_thread_id());
    (void)block_.add(FrameKind::started, watch_.index_of(desc), {payload, sizeof payload});
    TEST_RUNNER_TRY(send());
    // The frame has to be out before the gate waits: the supervisor answers a start it has
    // received, so waiting first would leave both sides waiting.
    if (start_gate_ && !start_gate_())
        return SUPERVISOR_GONE;
    return {};
}

IoStatus StreamingEvents::test_timeout(const TestDescriptor& desc) {
    (void)block_.add(FrameKind::notice, watch_.index_of(desc));
    return send();
}

IoStatus StreamingEvents::test_failed_try(const TestDescriptor& desc, const FailedTry& failed) {
    const std::uint32_t index = watch_.index_of(desc);
    if (!block_.add_text(events_fd_, index, TextPart::output, failed.output) ||
        !block_.add_text(events_fd_, index, TextPart::message, failed.result.message) ||
        (failed.raised &&
         (!block_.add_text(events_fd_, index, TextPart::raised_message, failed.raised->message) ||
          !block_.add_text(events_fd_, index, TextPart::raised_text, failed.raised->text)))) {
        return SUPERVISOR_GONE;
    }
    ResultPayload result;
    result.status = static_cast<std::uint8_t>(failed.result.status);
    result.note_due = backtrace_note_due();
    result.measured_time_ns = failed.measured_time.count();
    // An empty text sends no frame, so this flag is what tells a failure with an empty message and
    // text from no failure.
    result.has_raised = failed.raised.has_value();
    result.raised_output_at = failed.raised ? failed.raised->output_at : 0;
    char payload[RESULT_PAYLOAD_SIZE];
    encode_result(result, payload);
    // The closing frame takes 35 bytes, 8 of header and 27 of payload. If PIPE_BUF is 4096 and the
    // block holds 4070, 26 are left: add() appends nothing, the block goes out and the frame opens
    // the next one.
    if (!block_.add(FrameKind::failed_try, index, {payload, sizeof payload})) {
        TEST_RUNNER_TRY(send());
        (void)block_.add(FrameKind::failed_try, index, {payload, sizeof payload});
    }
    return send();
}

IoStatus StreamingEvents::test_result(CompletedTest test) {
    const std::uint32_t index = watch_.index_of(test.desc);
    // Its earlier tries went to the supervisor as they failed.
    // An ignored test carries its reason (a skip's, or the declared one) in
    // its result, which the supervisor does not have.
    const bool ignored = test.result.status == TestStatus::ignored;
    const bool has_ignore_message = ignored && test.result.ignore_message.has_value();
    if (!block_.add_text(events_fd_, index, TextPart::output, test.output) ||
        !block_.add_text(events_fd_, index, TextPart::message, test.result.message) ||
        (has_ignore_message && !block_.add_text(events_fd_, index, TextPart::ignore_message,
                                                *test.result.ignore_message)) ||
        (test.raised &&
         (!block_.add_text(events_fd_, index, TextPart::raised_message, test.raised->message) ||
          !block_.add_text(events_fd_, index, TextPart::raised_text, test.raised->text)))) {
        return SUPERVISOR_GONE;
    }
    ResultPayload result;
    result.measured_time_ns = test.measured_time.count();
    // A test with the ignore flag that ran anyway sends false here, since its status is not
    // ignored.
    result.ignore = ignored && test.desc.ignore;
    result.has_ignore_message = has_ignore_message;
    result.has_raised = test.raised.has_value();
    result.raised_output_at = test.raised ? test.raised->output_at : 0;
    result.status = static_cast<std::uint8_t>(test.result.status);
    result.note_due = backtrace_note_due();
    result.has_exec_time = test.exec_time.has_value();
    result.exec_time_ns = test.exec_time ? test.exec_time->count() : 0;
    char payload[RESULT_PAYLOAD_SIZE];
    encode_result(result, payload);
    // Same split as for a failed try: pending text goes out first, so the result stays behind it.
    if (!block_.add(FrameKind::result, index, {payload, sizeof payload})) {
        TEST_RUNNER_TRY(send());
        (void)block_.add(FrameKind::result, index, {payload, sizeof payload});
    }
    return send();
}

}  // namespace test_runner

// A thread that works for the test that starts it.
#include "test_runner/helper_thread.hpp"

#include <unistd.h>

#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "core/check_binding.hpp"
#include "core/check_record.hpp"
#include "core/sinks.hpp"
#include "exec/output_capture.hpp"
#include "exec/thread_identity.hpp"
#include "test_runner/context.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {

namespace {

// Calls body; what would end the helper's thread ends its function instead,
// as a failed check of the test.
template <class Task>
void run_helper_body(Task& task, std::source_location started_at) {
    (void)detail::take_unwound_context_lines();
    try {
        task.run();
    } catch (const TestFailure& failure) {
        (void)detail::take_unwound_context_lines();
        // A TestFailure brings its own place, context and stack, so the unwound context lines
        // taken just before are dropped rather than recorded.
        record_failed_check(failure.where(), failure.message(), failure.context(),
                            CheckEnding::goes_on, failure.stack());
    } catch (const std::exception& error) {
        // Such an exception carries no place or stack: it is reported where the helper was
        // started, with the context lines collected while it unwound.
        record_failed_check(started_at, error.what(), detail::take_unwound_context_lines(),
                            CheckEnding::goes_on, nullptr);
    } catch (...) {
        record_failed_check(started_at,
                            "the helper thread threw an exception that is not a std::exception",
                            detail::take_unwound_context_lines(), CheckEnding::goes_on, nullptr);
    }
}

}  // namespace

// Lives on the heap because the running thread keeps a reference to it: moving a HelperThread
// moves only the pointer, and the reference stays good.
struct HelperThread::State {
    std::thread thread;
    // What the helper printed, when its starter's output is captured.
    bool captured = false;
    // Filled by the helper's thread and read only after the join, so it needs no lock.
    std::string output;
};

HelperThread::HelperThread() noexcept = default;

HelperThread::HelperThread(std::unique_ptr<Task> task, std::source_location where)
    : state_(std::make_unique<State>()) {
    State& state = *state_;
    // Asked on the starting thread and stored before the helper exists, as the buffer is bound to
    // a thread and the helper has another.
    state.captured = current_capture_buffer() != nullptr;
    // These captures are evaluated on the starting thread, so the failed checks and the name are
    // the starter's; the helper then takes an id of its own.
    state.thread = std::thread([&state, checks = bound_failed_checks(),
                                name = current_thread_name(), task = std::move(task), where] {
        set_current_thread_identity(name, next_thread_id());
        const CheckBinding bound(checks);
        {
            // The inner block ends the capture, if there is one, before flush_thread_output runs.
            std::optional<CaptureScope> capture;
            if (state.captured)
                capture.emplace(state.output);
            run_helper_body(*task, where);
        }
        flush_thread_output();
    });
}

HelperThread::HelperThread(HelperThread&& other) noexcept = default;

HelperThread& HelperThread::operator=(HelperThread&& other) noexcept {
    if (this != &other) {
        // Joins the old thread first: destroying a std::thread that is still joinable calls
        // std::terminate, and its output would be lost with its state.
        join();
        state_ = std::move(other.state_);
    }
    return *this;
}

HelperThread::~HelperThread() {
    join();
}

bool HelperThread::joinable() const noexcept {
    // False for a default-constructed or moved-from object, which has no state, and once join()
    // has run. This lets the destructor call join() in every case.
    return state_ && state_->thread.joinable();
}

void HelperThread::join() {
    if (!joinable())
        return;
    state_->thread.join();
    const std::string output = std::exchange(state_->output, {});
    if (output.empty())
        return;
    // The output goes to the thread that calls join(), in one piece and after whatever that thread
    // has captured so far; without a buffer there, to standard output.
    if (std::string* mine = current_capture_buffer())
        mine->append(output);
    else
        (void)write_all(STDOUT_FILENO, output);
}

}  // namespace test_runner

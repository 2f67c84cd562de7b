// Failures that end the process at once.
#include "exec/fatal_failure.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>

#include "core/backtrace_mode.hpp"
#include "core/sinks.hpp"
#include "exec/backtrace_text.hpp"
#include "exec/failure_report.hpp"
#include "exec/output_capture.hpp"
#include "exec/stack_symbolizer.hpp"
#include "exec/test_body.hpp"
#include "exec/thread_identity.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {

namespace {

std::atomic<bool> fatal_reported{false};
std::atomic<bool> texts_with_output{false};

// Text assembled without allocating: the abort handler may run inside malloc.
class FixedText {
public:
    void add(std::string_view s) {
        const std::size_t n = std::min(s.size(), sizeof(buf_) - len_);
        std::memcpy(buf_ + len_, s.data(), n);
        len_ += n;
    }
    void add_number(std::uint64_t value) {
        char digits[24];
        std::size_t n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0)
            add(std::string_view(&digits[--n], 1));
    }
    std::string_view view() const { return {buf_, len_}; }

private:
    char buf_[4096] = {};
    std::size_t len_ = 0;
};

// Writes the bound capture buffer to standard output, then the failure text
// and the backtrace, if any. Only the first fatal failure of the process is
// reported.
void report_fatal(const FailurePlace& place, std::string_view message,
                  std::string_view backtrace = {}) {
    if (fatal_reported.exchange(true))
        return;
    std::string* captured = current_capture_buffer();
    if (captured != nullptr && !texts_with_output.load()) {
        (void)write_all(STDOUT_FILENO, *captured);
    }
    FixedText text;
    append_failure_text(text, current_thread_name(), current_thread_id(), place, message);
    if (take_backtrace_note())
        text.add(BACKTRACE_NOTE);
    if (captured != nullptr && texts_with_output.load()) {
        captured->append(text.view());
        captured->append(backtrace);
        return;
    }
    (void)write_all(STDERR_FILENO, text.view());
    // Only a failure with a stack has a backtrace, and then the note is never
    // due: the backtrace follows the failure text directly.
    (void)write_all(STDERR_FILENO, backtrace);
}

FailurePlace place_of_running_test() {
    if (const TestDescriptor* test = current_test())
        return place_of(*test);
    return {"<unknown>", 0, 0};
}

[[noreturn]] void on_terminate() {
    FailurePlace place = place_of_running_test();
    std::string message = "std::terminate called";
    std::string backtrace;
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const TestFailure& failure) {
            place = place_of(failure.where());
            message = with_context(failure.message(), failure.context());
            if (failure.stack() != nullptr)
                backtrace = backtrace_of(*failure.stack(), backtrace_mode(), program_symbolizer());
        } catch (const std::exception& error) {
            message = std::string("std::terminate called after an exception: ") + error.what();
        } catch (...) {
            message = "std::terminate called after an exception that is not a std::exception";
        }
    }
    report_fatal(place, message, backtrace);
    std::abort();
}

void on_abort_signal(int /*signal*/) {
    // The handler was reset to the default on entry (SA_RESETHAND), and the
    // signal is blocked while it runs: raised again, it ends the process as soon
    // as the handler returns, whether it came from abort() or a bare raise().
    report_fatal(place_of_running_test(), "the process was aborted (SIGABRT)");
    (void)raise(SIGABRT);
}

}  // namespace

void keep_fatal_failure_texts_with_output() {
    texts_with_output.store(true);
}

void install_fatal_failure_handlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::set_terminate(on_terminate);
        struct sigaction action {};
        action.sa_handler = on_abort_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = static_cast<int>(SA_RESETHAND);
        sigaction(SIGABRT, &action, nullptr);
    });
}

}  // namespace test_runner

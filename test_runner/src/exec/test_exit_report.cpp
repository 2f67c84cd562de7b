// A test that ends the process with exit() or quick_exit().
#include "exec/test_exit_report.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "core/sinks.hpp"
#include "exec/output_capture.hpp"
#include "exec/test_body.hpp"

namespace test_runner {

namespace {

constexpr int EXIT_FAILED = 101;

// The first test thread to end the process reports it.
std::atomic<bool> end_claimed{false};
// A child that a test forked has the handlers and the test's thread-local
// values too, and its exit is its own.
std::atomic<pid_t> run_pid{0};

void report_test_end(std::string_view how) {
    if (current_test() == nullptr || ::getpid() != run_pid.load() || end_claimed.exchange(true))
        return;
    if (const std::string* captured = current_capture_buffer())
        (void)write_all(STDOUT_FILENO, *captured);
    else
        flush_thread_output();
    // What exit would have written out of C stdio.
    (void)std::fflush(nullptr);
    std::string line = "\nerror: test ended the process with ";
    line += how;
    line += '\n';
    (void)write_all(STDERR_FILENO, line);
    std::_Exit(EXIT_FAILED);
}

void on_process_exit(int status, void* /*arg*/) {
    report_test_end("exit status " + std::to_string(status));
}

void on_quick_exit() {
    report_test_end("quick_exit");
}

}  // namespace

void install_test_exit_report() {
    static std::once_flag once;
    // Handlers run last registered first: registered when the run starts,
    // after the program's own, these run before the destructors of its
    // static objects.
    std::call_once(once, [] {
        run_pid.store(::getpid());
        (void)on_exit(on_process_exit, nullptr);
        (void)std::at_quick_exit(on_quick_exit);
    });
}

}  // namespace test_runner

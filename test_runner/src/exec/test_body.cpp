// Running one test's function and working out its result.
#include "exec/test_body.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/check_binding.hpp"
#include "core/failed_checks.hpp"
#include "exec/failure_report.hpp"
#include "exec/output_capture.hpp"
#include "exec/shared_fixtures.hpp"
#include "exec/test_skip.hpp"
#include "exec/thread_identity.hpp"
#include "test_runner/context.hpp"
#include "test_runner/record_property.hpp"
#include "test_runner/test_runner.hpp"
#include "test_runner/thread_exit.hpp"

namespace test_runner {

namespace {

thread_local const TestDescriptor* running_test = nullptr;
// Each run of a test function (each try, each run of a repeat) has a number
// of its own, from 1.
std::atomic<std::uint64_t> test_runs{0};
thread_local std::uint64_t running_run = 0;
thread_local std::chrono::steady_clock::time_point running_since{};
// The properties of the test running on this thread.
thread_local std::vector<TestProperty>* running_properties = nullptr;

struct ExitAction {
    std::function<void()> action;
    std::source_location registered_at;
};

// Made on a thread's first exit action only: a thread without one (most
// tests) registers no destructor for it.
thread_local bool has_exit_actions = false;

std::vector<ExitAction>& exit_actions() {
    thread_local std::vector<ExitAction> actions;
    has_exit_actions = true;
    return actions;
}

// A failure raised by a test, or none when the function returned.
struct Raised {
    bool failed = false;
    std::string message;
    // What report_failure printed, and where in the capture buffer.
    std::string text;
    std::size_t output_at = 0;
    // Set when the test called test_runner::skip.
    std::optional<TestSkipped> skipped{};
    // The texts of the failed non-fatal checks, printed before the failure.
    std::string checks{};
};

// message is the failure's own text (what should_panic looks into); shown is
// what the report prints, the message with the context notes it ended.
Raised reported(const FailurePlace& place, std::string message, const std::string& shown,
                const CapturedStack* stack = nullptr) {
    const std::string* buffer = current_capture_buffer();
    const std::size_t output_at = buffer != nullptr ? buffer->size() : 0;
    std::string text = report_failure(place, shown, stack);
    return {true, std::move(message), std::move(text), output_at};
}

Raised raised_failure(const TestFailure& failure) {
    (void)detail::take_unwound_context_lines();
    return reported(place_of(failure.where()), failure.message(),
                    with_context(failure.message(), failure.context()), failure.stack());
}

Raised raised_skip(const TestSkipped& skipped) {
    (void)detail::take_unwound_context_lines();
    Raised raised;
    raised.skipped = skipped;
    return raised;
}

// Calls fn and turns a failure or a skip that it raises into its outcome;
// any other exception goes through, uncaught.
template <class Fn>
Raised call_catching_failures(Fn&& fn) {
    (void)detail::take_unwound_context_lines();
    try {
        fn();
        return {};
    } catch (const TestFailure& failure) {
        return raised_failure(failure);
    } catch (const TestSkipped& skipped) {
        return raised_skip(skipped);
    }
}

// Calls fn and turns whatever it raises into a reported failure. An exception
// without a place of its own is reported at the test's name.
template <class Fn>
Raised call_catching(const FailurePlace& fallback, Fn&& fn) {
    // The notes that an exception ends on its way out are shown with it; what
    // an earlier exception left, since caught, is not.
    (void)detail::take_unwound_context_lines();
    try {
        fn();
        return {};
    } catch (const TestFailure& failure) {
        return raised_failure(failure);
    } catch (const TestSkipped& skipped) {
        return raised_skip(skipped);
    } catch (const std::exception& error) {
        return reported(fallback, error.what(),
                        with_context(error.what(), detail::take_unwound_context_lines()));
    } catch (...) {
        const std::string message = "the test threw an exception that is not a std::exception";
        return reported(fallback, message,
                        with_context(message, detail::take_unwound_context_lines()));
    }
}

// Once the test function has returned: the texts of checks charged to the test
// from threads of no test go into its output, and a test that failed checks
// but raised nothing fails now, at its first failed check. The failure keeps
// the texts of all the failed checks, in the order printed.
Raised after_failed_checks(Raised raised, const FailedChecks::Summary& checks) {
    if (!checks.charged_texts.empty()) {
        std::cerr.write(checks.charged_texts.data(),
                        static_cast<std::streamsize>(checks.charged_texts.size()));
        std::cerr.flush();
    }
    if (checks.count == 0)
        return raised;
    if (!raised.failed) {
        std::string message = checks.count == 1 ? std::string("1 check failed")
                                                : std::to_string(checks.count) + " checks failed";
        const std::string shown = message;
        raised = reported(place_of(checks.first_place), std::move(message), shown,
                          checks.first_stack.get());
    }
    raised.checks = checks.texts + checks.charged_texts;
    return raised;
}

// The test meets the failure of a shared fixture's set-up instead of running:
// what the set-up printed, its failed checks counted for the test, then its
// failure, with the note that names the fixture.
Raised met_set_up_failure(const SharedFailure& failure) {
    if (!failure.output.empty() && current_capture_buffer() != nullptr) {
        std::cerr.write(failure.output.data(), static_cast<std::streamsize>(failure.output.size()));
        std::cerr.flush();
    }
    if (!failure.checks.empty())
        (void)bound_checks()->add(failure.place, nullptr, failure.checks);
    return reported(place_of(failure.place), failure.message, failure.shown, failure.stack.get());
}

TestResult result_of(const TestDescriptor& desc, const Raised& raised) {
    switch (desc.should_panic.mode) {
        case ShouldPanic::Mode::no:
            return raised.failed ? TestResult::failed() : TestResult::ok();
        case ShouldPanic::Mode::yes:
            return raised.failed ? TestResult::ok()
                                 : TestResult::failed_with_message("test did not fail as expected");
        case ShouldPanic::Mode::yes_with_message:
            if (!raised.failed) {
                return TestResult::failed_with_message("test did not fail as expected");
            }
            if (raised.message.find(desc.should_panic.expected_message) != std::string::npos) {
                return TestResult::ok();
            }
            return TestResult::failed_with_message(
                "failure message did not contain the expected text\n  failure message: " +
                quoted_literal(raised.message) +
                "\n expected text: " + quoted_literal(desc.should_panic.expected_message));
    }
    return TestResult::failed();
}

}  // namespace

void at_test_thread_exit(std::function<void()> action, std::source_location where) {
    exit_actions().push_back({std::move(action), where});
}

const TestDescriptor* current_test() {
    return running_test;
}

std::uint64_t current_test_run() {
    return running_test != nullptr ? running_run : 0;
}

std::chrono::steady_clock::time_point current_test_started() {
    return running_since;
}

void record_property(std::string_view key, std::string_view value, std::source_location where) {
    if (running_properties == nullptr)
        fail("test_runner::record_property() called outside a test's own thread", where);
    for (TestProperty& property : *running_properties) {
        if (property.key == key) {
            property.value = value;
            return;
        }
    }
    running_properties->push_back({std::string(key), std::string(value)});
}

CompletedTest run_test_body(const TestDescriptor& desc, const TestBodySettings& settings,
                            std::shared_ptr<FailedChecks> checks) {
    CompletedTest done;
    done.desc = desc;
    Raised raised;
    // A shared fixture of the test that failed to set up: the test meets its
    // failure instead of running.
    const SharedFixture* unset = failed_fixture_of(desc.name);
    {
        std::optional<CaptureScope> capture;
        if (settings.capture)
            capture.emplace(done.output);
        running_test = &desc;
        running_run = ++test_runs;
        running_properties = &done.properties;
        mark_runner_thread();
        if (!checks)
            checks = std::make_shared<FailedChecks>(desc.name);
        if (settings.watch != nullptr)
            settings.watch->test_begins(desc);
        const auto start = std::chrono::steady_clock::now();
        running_since = start;
        {
            const CheckBinding bound(checks);
            const auto body = [&] {
                if (desc.row_fn != nullptr)
                    desc.row_fn(desc.row);
                else if (desc.test_fn == nullptr)
                    fail("the test has no test function");
                else
                    desc.test_fn();
            };
            if (unset != nullptr) {
                raised = met_set_up_failure(*unset->failure);
            } else {
                raised = settings.catch_exceptions ? call_catching(place_of(desc), body)
                                                   : call_catching_failures(body);
            }
        }
        raised = after_failed_checks(std::move(raised), checks->close());
        done.measured_time = std::chrono::steady_clock::now() - start;
        if (settings.watch != nullptr)
            settings.watch->test_ends(desc);
        running_test = nullptr;
        running_properties = nullptr;
        if (!settings.capture)
            flush_thread_output();
        // C stdio is never captured; what the test printed through it goes out
        // now, near the test's own report line, rather than at exit.
        (void)std::fflush(stdout);
    }
    if (raised.skipped) {
        record_skip(done, *raised.skipped);
        return done;
    }
    // A test that did not run fails, whatever it expected of itself.
    done.result = unset != nullptr ? TestResult::failed() : result_of(desc, raised);
    if (raised.failed) {
        // The empty line before the failure text only parts it from the
        // output on the console.
        std::string_view text = raised.text;
        if (text.starts_with('\n'))
            text.remove_prefix(1);
        done.raised = RaisedFailure{std::move(raised.message), std::string(text), raised.output_at,
                                    std::move(raised.checks)};
    }
    return done;
}

bool run_thread_exit_actions() {
    bool failed = false;
    if (has_exit_actions && !exit_actions().empty()) {
        auto& actions = exit_actions();
        // A failed non-fatal check in an action fails it too, as the test's
        // checks would have: the thread then ends by a failure.
        const auto checks = std::make_shared<FailedChecks>(current_thread_name());
        {
            const CheckBinding bound(checks);
            while (!actions.empty()) {
                const ExitAction exit_action = std::move(actions.back());
                actions.pop_back();
                failed =
                    call_catching(place_of(exit_action.registered_at), exit_action.action).failed ||
                    failed;
            }
        }
        Raised raised;
        raised.failed = failed;
        failed = after_failed_checks(std::move(raised), checks->close()).failed;
    }
    flush_thread_output();
    return failed;
}

}  // namespace test_runner

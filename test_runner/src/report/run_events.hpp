// Where the run loop sends what happens to the tests it starts: the one
// vocabulary of a run between the loop and whoever reports it (the reporter of
// the console and the files, or the stream of a supervised worker).
#pragma once

#include "core/io.hpp"
#include "core/test_result.hpp"
#include "test_runner/test_descriptor.hpp"

namespace test_runner {

// Called on the runner's main thread, in the order of the run: test_start, then
// test_timeout (at most once per test) and test_result for each test started.
// A failed call ends the run with its error.
class RunEvents {
public:
    RunEvents() = default;
    RunEvents(const RunEvents&) = delete;
    RunEvents& operator=(const RunEvents&) = delete;
    virtual ~RunEvents() = default;

    // A test is about to start. In parallel mode, a test that takes the slot of
    // one that ended has already been started, before that one's result was
    // sent: its start follows that result, so the order stays as above.
    virtual IoStatus test_start(const TestDescriptor& desc) = 0;
    // A try of a started test (or a run of a repeated one) begins: on its
    // thread, the test's function is about to be called.
    virtual IoStatus test_try_start(const TestDescriptor& /*desc*/, const TryStart& /*start*/) {
        return {};
    }
    // A test has run past the notice time and goes on.
    virtual IoStatus test_timeout(const TestDescriptor& desc) = 0;
    // A test has finished; its record is handed over, with the tries that
    // failed before it.
    virtual IoStatus test_result(CompletedTest test) = 0;
    // The run loop is about to wait for a test to end: what the events held
    // back goes out now. (Events may be held back only until then.)
    virtual IoStatus about_to_wait() { return {}; }
    // A try of a started test failed and the test runs again: sent as it
    // happens, between its start and its result, for whoever cannot wait for
    // the record (a supervisor, whose worker process may not live to send
    // it). The record carries the same try among its earlier ones.
    virtual IoStatus test_failed_try(const TestDescriptor& /*desc*/, const FailedTry& /*failed*/) {
        return {};
    }
};

}  // namespace test_runner

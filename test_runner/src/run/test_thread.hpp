// One test on a thread of its own.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "exec/test_body.hpp"
#include "run/completion_queue.hpp"

namespace test_runner {

inline constexpr std::size_t DEFAULT_TEST_STACK_SIZE = std::size_t{2} * 1024 * 1024;

// How long a test must have kept its processor busy for the next thread to be
// made where it ended. Shorter tests end before the move and back pays for
// itself; from about 0.1 ms a test's successor left to the system tends to
// land beside the other running test, and two such tests share one core.
inline constexpr auto PLACED_AFTER = std::chrono::microseconds(50);

// Everything a test thread needs, made and destroyed by the runner (a test
// thread's own allocations and frees would make its end do an allocator's
// work). The queue is held by a shared pointer: a test still running when
// --fail-fast ends the run outlives the runner.
struct TestJob {
    TestJob(const TestDescriptor& test, const TestBodySettings& body, std::size_t slot_index,
            std::shared_ptr<CompletionQueue> completions, std::shared_ptr<FailedChecks> failed)
        : desc(test),
          settings(body),
          slot(slot_index),
          queue(std::move(completions)),
          checks(std::move(failed)) {}

    TestDescriptor desc;
    TestBodySettings settings;
    std::size_t slot = 0;
    std::shared_ptr<CompletionQueue> queue;
    std::shared_ptr<FailedChecks> checks;
    std::uint64_t thread_id = 0;  // set when the job gets a thread of its own
    // The processors to make the thread on, when not the runner's own: one, to
    // place the thread there, or run_cpus, the run's own set, when the runner
    // keeps to one processor. A thread made on fewer than run_cpus takes them
    // before the test starts; so does one made on the runner's own, when the
    // queue has placed that runner.
    std::optional<cpu_set_t> start_cpus;
    cpu_set_t run_cpus{};
    // Whether the thread, when its test kept the processor busy, asks for the
    // runner to go where it ends (Completion::place_runner).
    bool places_runner = false;
    // Who destroys the job: the runner, once the thread is done with it (before
    // it hands its record over); or the thread, when the runner let it go.
    enum State { running, done, let_go };
    std::atomic<int> state{running};
};

struct ThreadStarted {
    pthread_t thread;
};
struct ThreadWouldBlock {};  // the system is out of threads for now
struct ThreadRefused {
    int code;  // errno value
};
using SpawnOutcome = std::variant<ThreadStarted, ThreadWouldBlock, ThreadRefused>;

// Starts the job on a new thread named after the test, with the given stack
// size, made on the job's start processor when it has one and the system
// allows it (elsewhere otherwise). The thread runs the test, then the thread's
// exit actions, and last hands the completed record, with whether those
// actions failed, to the queue: once the record is in the queue, neither the
// thread nor any code of the test touches the job any more (only the
// destructors of the test's thread_local objects run, as the thread ends), and
// the caller may destroy it. The job stays the caller's, unless the caller
// lets the thread go (let_go_of_job).
SpawnOutcome spawn_test_thread(TestJob& job, std::size_t stack_size);

// Gives a running job to its thread, which the caller stops waiting for: the
// thread destroys it when it is done with it (or the caller now, when it is).
void let_go_of_job(std::unique_ptr<TestJob> job);

// Waits for the thread of a started job to end; it must not have been joined
// or detached.
void join_test_thread(pthread_t thread);

// Joins the thread if it has ended; gives whether it had (and was joined).
bool try_join_test_thread(pthread_t thread);

// Runs the job on the calling thread (the main thread, when no new thread
// could be made); the record goes to the queue as from a thread.
void run_job_here(TestJob& job);

// The stack size for test threads: TEST_RUNNER_MIN_STACK when it holds a
// number, else 2 MiB.
std::size_t test_stack_size(const class Environment& env);

// Test seam: replaces pthread_create for the spawning of test threads (null
// restores it).
using ThreadCreateFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
void set_thread_create_for_testing(ThreadCreateFn create);

}  // namespace test_runner

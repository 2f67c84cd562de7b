// One test on a thread of its own.
#include "run/test_thread.hpp"

#include <limits.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "cli/number_parse.hpp"
#include "core/environment.hpp"
#include "exec/thread_identity.hpp"

namespace test_runner {

namespace {

std::atomic<ThreadCreateFn> thread_create{nullptr};

// The system keeps at most 15 bytes of a thread name; cut at a character
// boundary so that tools showing the name never see half a character.
std::string os_thread_name(std::string_view name) {
    std::size_t n = std::min<std::size_t>(name.size(), 15);
    if (n < name.size()) {
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xc0) == 0x80)
            --n;
    }
    return std::string(name.substr(0, n));
}

// Runs the test and the thread's exit actions, then hands the record over.
// The record is settled before the actions run (a failure of theirs cannot
// change it), but it goes out after them: the runner then knows all there is
// to know about the test from the record alone, without waiting for the
// thread to end.
void run_job(TestJob& job) {
    CompletedTest done = run_test_body(job.desc, job.settings, job.checks);
    const bool exit_actions_failed = run_thread_exit_actions();
    // Done with the job: what the hand-over needs is taken out first. A runner
    // that let this thread go (the run ended without waiting for it) left the
    // job to it.
    const std::shared_ptr<CompletionQueue> queue = job.queue;
    const std::size_t slot = job.slot;
    const bool place_runner = job.places_runner && done.measured_time >= PLACED_AFTER;
    if (job.state.exchange(TestJob::done) == TestJob::let_go)
        delete &job;
    // The processor this thread ends on is about to fall idle: the runner
    // makes the next test's thread there.
    queue->push({slot, std::move(done), exit_actions_failed, sched_getcpu(), place_runner});
}

void* test_thread_main(void* arg) {
    TestJob* job = static_cast<TestJob*>(arg);
    // Made on one processor only to be placed there, or by a runner that keeps
    // to one: the test gets the run's own set, as any other test thread.
    // Should that fail, the test still runs.
    const bool confined = job->start_cpus ? !CPU_EQUAL(&*job->start_cpus, &job->run_cpus)
                                          : job->queue->runner_placed();
    if (confined)
        (void)pthread_setaffinity_np(pthread_self(), sizeof job->run_cpus, &job->run_cpus);
    set_current_thread_identity(job->desc.name, job->thread_id);
    pthread_setname_np(pthread_self(), os_thread_name(job->desc.name).c_str());
    run_job(*job);
    return nullptr;
}

}  // namespace

SpawnOutcome spawn_test_thread(TestJob& job, std::size_t stack_size) {
    pthread_attr_t attr;
    if (const int rc = pthread_attr_init(&attr); rc != 0)
        return ThreadRefused{rc};
    const auto min_stack = static_cast<std::size_t>(PTHREAD_STACK_MIN);
    int rc = pthread_attr_setstacksize(&attr, std::max(stack_size, min_stack));
    if (rc == 0 && job.start_cpus &&
        pthread_attr_setaffinity_np(&attr, sizeof *job.start_cpus, &*job.start_cpus) != 0)
        job.start_cpus.reset();
    if (rc == 0) {
        if (job.thread_id == 0)  // a second try keeps the number of the first
            job.thread_id = next_thread_id();
        pthread_t thread{};
        const ThreadCreateFn create = thread_create.load();
        rc = (create != nullptr ? create : pthread_create)(&thread, &attr, test_thread_main, &job);
        if (rc == 0) {
            pthread_attr_destroy(&attr);
            return ThreadStarted{thread};
        }
    }
    pthread_attr_destroy(&attr);
    if (rc != EAGAIN && job.start_cpus) {
        // The processor may have left the process's set since the test on it
        // ended, or the run's set since it began: anywhere will do.
        job.start_cpus.reset();
        return spawn_test_thread(job, stack_size);
    }
    if (rc == EAGAIN)
        return ThreadWouldBlock{};
    return ThreadRefused{rc};
}

void let_go_of_job(std::unique_ptr<TestJob> job) {
    // Already done with it: the thread touches it no more.
    if (job->state.exchange(TestJob::let_go) == TestJob::done)
        return;
    (void)job.release();
}

void join_test_thread(pthread_t thread) {
    pthread_join(thread, nullptr);
}

bool try_join_test_thread(pthread_t thread) {
    return pthread_tryjoin_np(thread, nullptr) == 0;
}

void run_job_here(TestJob& job) {
    // The failure text names the test, as it would on a thread of its own.
    const std::string_view saved_name = current_thread_name();
    const std::uint64_t saved_id = current_thread_id();
    set_current_thread_identity(job.desc.name, saved_id);
    run_job(job);
    set_current_thread_identity(saved_name, saved_id);
}

std::size_t test_stack_size(const Environment& env) {
    if (const auto setting = env.get("TEST_RUNNER_MIN_STACK")) {
        const auto parsed = parse_u64(*setting);
        if (parsed.has_value())
            return static_cast<std::size_t>(*parsed);
    }
    return DEFAULT_TEST_STACK_SIZE;
}

void set_thread_create_for_testing(ThreadCreateFn create) {
    thread_create.store(create);
}

}  // namespace test_runner

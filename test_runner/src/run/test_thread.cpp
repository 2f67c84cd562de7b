// One test on a thread of its own.
#include "run/test_thread.hpp"

#include <limits.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <string_view>

#include "cli/number_parse.hpp"
#include "core/environment.hpp"
#include "run/thread_identity.hpp"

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
    CompletedTest done = run_test_body(job.desc, job.settings);
    const bool exit_actions_failed = run_thread_exit_actions();
    job.queue->push({job.slot, std::move(done), exit_actions_failed});
}

void* test_thread_main(void* arg) {
    const std::unique_ptr<TestJob> job(static_cast<TestJob*>(arg));
    set_current_thread_identity(std::string(job->desc.name), job->thread_id);
    pthread_setname_np(pthread_self(), os_thread_name(job->desc.name).c_str());
    run_job(*job);
    return nullptr;
}

}  // namespace

SpawnOutcome spawn_test_thread(std::unique_ptr<TestJob>& job, std::size_t stack_size) {
    pthread_attr_t attr;
    if (const int rc = pthread_attr_init(&attr); rc != 0)
        return ThreadRefused{rc};
    const auto min_stack = static_cast<std::size_t>(PTHREAD_STACK_MIN);
    int rc = pthread_attr_setstacksize(&attr, std::max(stack_size, min_stack));
    if (rc == 0) {
        job->thread_id = next_thread_id();
        pthread_t thread{};
        const ThreadCreateFn create = thread_create.load();
        rc = (create != nullptr ? create : pthread_create)(&thread, &attr, test_thread_main,
                                                           job.get());
        if (rc == 0) {
            (void)job.release();  // the thread owns it now
            pthread_attr_destroy(&attr);
            return ThreadStarted{thread};
        }
    }
    pthread_attr_destroy(&attr);
    if (rc == EAGAIN)
        return ThreadWouldBlock{};
    return ThreadRefused{rc};
}

void join_test_thread(pthread_t thread) {
    pthread_join(thread, nullptr);
}

bool try_join_test_thread(pthread_t thread) {
    return pthread_tryjoin_np(thread, nullptr) == 0;
}

void run_job_here(TestJob& job) {
    // The failure text names the test, as it would on a thread of its own.
    std::string saved_name(current_thread_name());  // a copy: the name changes below
    const std::uint64_t saved_id = current_thread_id();
    set_current_thread_identity(std::string(job.desc.name), saved_id);
    run_job(job);
    set_current_thread_identity(std::move(saved_name), saved_id);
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

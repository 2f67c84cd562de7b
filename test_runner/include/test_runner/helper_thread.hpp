// A thread that works for the test that starts it, where a std::thread works
// for no test:
//
//   TR_TEST(serves_two_clients) {
//       test_runner::HelperThread client([&] { TR_CHECK_EQ(fetch(server), "hello"); });
//       TR_CHECK_EQ(fetch(server), "hello");
//       client.join();
//   }
//
// On a helper thread:
// - a failed non-fatal check counts for the test, as on the test's thread;
// - a failed fatal check (or an exception that escapes the function) ends the
//   helper's function, not the test, and counts as one failed check of the
//   test, at the check's place (an exception: where the helper was started);
// - what the helper prints, and the texts of its failures, are captured when
//   the test's output is, and join in the output of the thread that joins it
//   (the test's), in one piece, when it is joined.
// Context notes belong to their thread: the helper starts with none.
//
// Joined by its destructor when still running, so a helper never outlives the
// block that holds it, even when a failure ends the test. Apart from
// test_runner.hpp, since it needs <memory>.
#pragma once

#include <concepts>
#include <memory>
#include <source_location>
#include <utility>

namespace test_runner {

class HelperThread {
public:
    // No thread.
    HelperThread() noexcept;
    // Starts body() on a new thread that works for the calling thread's test.
    template <class Body>
    requires std::invocable<Body&>
    explicit HelperThread(Body body, std::source_location where = std::source_location::current())
        : HelperThread(std::make_unique<BodyTask<Body>>(std::move(body)), where) {}
    HelperThread(HelperThread&& other) noexcept;
    // Joins the thread held before taking other's.
    HelperThread& operator=(HelperThread&& other) noexcept;
    ~HelperThread();

    // Whether a thread runs or ran and has not been joined.
    bool joinable() const noexcept;
    // Waits for the thread to end and adds what it printed to the calling
    // thread's output; does nothing when not joinable.
    void join();

private:
    // The body, called by the runner's code: a backtrace of a failure in it
    // shows the body's frames and none of the machinery that calls it.
    struct Task {
        virtual ~Task() = default;
        virtual void run() = 0;
    };
    template <class Body>
    struct BodyTask final : Task {
        explicit BodyTask(Body&& task_body) : body(std::move(task_body)) {}
        void run() override { body(); }
        Body body;
    };
    struct State;

    HelperThread(std::unique_ptr<Task> task, std::source_location where);

    std::unique_ptr<State> state_;
};

}  // namespace test_runner

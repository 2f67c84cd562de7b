// The time limit of a supervised run's tests (TEST_RUNNER_TIMEOUT), per try:
// each try of a test, and each run of a repeated one, gets the whole limit,
// counted from its start as the worker's run loop told it. A try past its
// limit is first asked for its report (what it printed, its frames), then its
// worker is ended: SIGTERM, and SIGKILL a second later. No processes here: the
// supervisor tells the watchdog what its worker said and does what it answers.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "cli/supervision_setting.hpp"

namespace test_runner {

class Watchdog {
public:
    using Clock = std::chrono::steady_clock;

    // How long a worker has to report a test past its time limit, and how long
    // it then has between SIGTERM and SIGKILL.
    static constexpr auto REPORT_WAIT = std::chrono::seconds(5);
    static constexpr auto TERMINATE_GRACE = std::chrono::seconds(1);

    enum class Action {
        none,
        ask_report,  // send report_hung for the test
        terminate,   // SIGTERM to the worker's process group
        kill,        // SIGKILL to it
    };
    struct Step {
        Action action = Action::none;
        std::uint32_t test = 0;  // of ask_report
        // When to look again at the latest, whatever the worker says before.
        std::optional<Clock::time_point> next{};
    };

    // No limit: a watchdog that only keeps the tries' start times.
    explicit Watchdog(std::optional<TimeLimit> limit) : limit_(std::move(limit)) {}

    // A new worker: nothing of the last one's tries stays.
    void worker_started();

    void try_started(std::uint32_t test, Clock::time_point now);
    // The try's failure or the test's result has come.
    void try_ended(std::uint32_t test);
    // The report on the hung test is complete.
    void report_done(std::uint32_t test);

    // What to do at `now`; called after every wake of the supervisor.
    Step step(Clock::time_point now);

    // The test the worker is being ended for, past its time limit.
    std::optional<std::uint32_t> hung() const { return hung_; }
    // How long the test's current try has run; zero when it was not seen to start.
    Clock::duration ran_for(std::uint32_t test, Clock::time_point now) const;
    const std::optional<TimeLimit>& limit() const { return limit_; }

private:
    enum class Phase { running, asking, terminating, killed };

    std::optional<TimeLimit> limit_;
    std::unordered_map<std::uint32_t, Clock::time_point> started_;
    Phase phase_ = Phase::running;
    Clock::time_point phase_deadline_{};
    std::optional<std::uint32_t> hung_;
    bool reported_ = false;
};

}  // namespace test_runner

// Whether a test runs again after a try, and what its record then says.
#include "run/try_policy.hpp"

#include <string>
#include <utility>

#include "exec/failure_report.hpp"

namespace test_runner {

namespace {

// The time rules: the time shown with the time options, and a passing try at
// or over its kind's critical time under --ensure-time fails.
void apply_time_rules(const TryLimits& limits, CompletedTest& done) {
    if (!limits.time_options || done.result.status == TestStatus::ignored)
        return;
    done.exec_time = done.measured_time;
    if (done.result.status == TestStatus::ok && limits.time_options->error_on_excess &&
        done.measured_time >= limits.time_options->threshold_for(done.desc.test_type).critical) {
        done.result = TestResult::time_limit_exceeded();
    }
}

// "failed on run K of N" follows the failure text: in the runner's own
// message when the failure is one, else at the end of the output (and of the
// failure's own text, which the CI document shows apart).
void add_run_line(CompletedTest& done, std::uint32_t run, std::uint32_t runs) {
    const std::string line = "failed on run " + std::to_string(run) + " of " + std::to_string(runs);
    if (done.result.status == TestStatus::failed_with_message) {
        done.result.message += '\n';
        done.result.message += line;
        return;
    }
    done.output += line;
    done.output += '\n';
    if (done.raised) {
        done.raised->text += line;
        done.raised->text += '\n';
    }
}

}  // namespace

Again after_try(const TryLimits& limits, TestTries& tries, CompletedTest& done,
                bool exit_actions_failed) {
    apply_time_rules(limits, done);
    // A test whose thread failed after its record was settled fails.
    if (exit_actions_failed && done.result.status == TestStatus::ok)
        done.result = TestResult::failed_with_message("panicked after reporting success");
    const bool failed = done.result.counts_as_failed();
    if (limits.repeats > 1 && done.result.status != TestStatus::ignored) {
        if (!failed && tries.run < limits.repeats) {
            tries.earlier_runs_time += done.measured_time;
            ++tries.run;
            return Again::repeat;
        }
        done.measured_time += tries.earlier_runs_time;
        if (failed)
            add_run_line(done, tries.run, limits.repeats);
    } else if (failed && tries.run <= limits.retries) {
        // The note on backtraces belongs with a failure that gets reported:
        // one that a try printed is due again.
        if (done.output.ends_with(BACKTRACE_NOTE))
            set_backtrace_note_due(true);
        tries.failed.push_back(FailedTry{std::move(done.result), std::move(done.output),
                                         done.measured_time, std::move(done.raised)});
        ++tries.run;
        return Again::retry;
    }
    // Failed tries are never lost, whatever ends the test: a skip on a later
    // try too.
    done.earlier_tries = std::move(tries.failed);
    tries.failed.clear();
    return Again::no;
}

}  // namespace test_runner

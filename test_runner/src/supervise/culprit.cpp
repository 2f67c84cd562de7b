// Who ended a worker process, and the failed try its end becomes.
#include "supervise/culprit.hpp"

#include <sys/wait.h>

#include <algorithm>

#include "supervise/ending_text.hpp"

namespace test_runner {

namespace {

std::optional<std::uint32_t> named_test(const WorkerEnding& ending) {
    if (ending.ending_kind && ending.ending_test != NO_TEST)
        return ending.ending_test;
    return ending.hung;
}

// The line of an end that the worker named: its own number first, since
// another thread may have ended the process otherwise while exit() ran its
// handlers.
std::string ending_line(const WorkerEnding& ending) {
    if (ending.ending_kind == MessageKind::crashed) {
        return crashed_line(
            static_cast<int>(ending.ending_value.value_or(WTERMSIG(ending.wait_status))));
    }
    if (ending.ending_value)
        return exited_line(static_cast<int>(*ending.ending_value));
    return ended_line(ending.wait_status);
}

}  // namespace

Blame blame_for(const WorkerEnding& ending, const std::function<bool(std::uint32_t)>& reported,
                const std::function<bool(std::uint32_t)>& planned) {
    Blame blame;
    const auto in_flight = [&](std::uint32_t test) {
        return std::find(ending.in_flight.begin(), ending.in_flight.end(), test) !=
               ending.in_flight.end();
    };
    const std::optional<std::uint32_t> named = named_test(ending);
    // A named test not reported yet is the culprit: in flight, or its thread
    // ended the worker before the start of its try was read.
    if (named && reported(*named) && !in_flight(*named)) {
        blame.finished_culprit = named;
    } else if (named && (in_flight(*named) || planned(*named))) {
        blame.culprit = named;
    } else if (ending.in_flight.size() == 1) {
        // Alone in the worker: nothing else of the program was running a test.
        blame.culprit = ending.in_flight.front();
    }
    if (!blame.culprit && !blame.finished_culprit) {
        blame.suspects = ending.in_flight.size() > 1;
        blame.stuck = ending.in_flight.empty() && !ending.started_any;
    }
    return blame;
}

CompletedTest culprit_try(const WorkerEnding& ending, std::uint32_t culprit, CulpritTexts texts,
                          const std::optional<std::string>& time_limit_text, Duration ran_for) {
    const bool named_by_worker = ending.ending_kind && ending.ending_test != NO_TEST;
    std::string printed;
    std::string line;
    std::string after;
    if (!named_by_worker && ending.hung == culprit && time_limit_text) {
        printed = std::move(texts.hang_output);
        line = timed_out_line(*time_limit_text);
        after = std::move(texts.hang_backtrace);
    } else if (named_by_worker && ending.ending_test == culprit) {
        printed = std::move(texts.crash_output);
        line = ending_line(ending);
    } else {
        printed = std::move(texts.crash_output);
        line = ended_line(ending.wait_status);
    }
    CompletedTest done;
    done.result = TestResult::failed();
    done.measured_time = ran_for;
    done.output = with_ending(std::move(printed), line, after);
    // The ending line is the failure the documents show.
    const std::size_t output_at = done.output.size() - line.size() - after.size();
    std::string message = line;
    if (message.ends_with('\n'))
        message.pop_back();
    done.raised = RaisedFailure{std::move(message), line + after, output_at};
    return done;
}

}  // namespace test_runner

// Checks that a statement ends its process: systems code tests its aborts and
// exits with them.
//
//     TR_ASSERT_DEATH(parse_config(""), "no config");
//     TR_CHECK_EXIT(shutdown(3), test_runner::exited_with(3), "bye");
//     TR_CHECK_EXIT(raise(SIGTERM), test_runner::killed_by(SIGTERM), "");
//
// The statement runs in a new process started from the program itself, which
// runs this one test alone up to this check (the test's statements before it
// run again there) and there runs the statement; this process is never forked
// while other threads run tests. The check holds when that process ends as
// expected and its standard error matches the pattern, an ECMAScript regular
// expression searched anywhere in it (an empty pattern matches anything):
//   - DEATH: ends by a signal or with a non-zero exit status (a sanitizer's
//     report is a death, and its text is in standard error);
//   - EXIT: ends as the predicate says: exited_with(n), killed_by(signal).
// The process gets 60 seconds, or with TEST_RUNNER_TIMEOUT what is left of
// the test's own time; past them it is ended, with what it started, and the
// check fails.
//
// A failure shows the statement, how its process ended, the pattern and what
// the process wrote to standard error:
//
//     assertion `parse_config("")` dies failed
//       ended: without dying
//       pattern: "no config"
//       stderr: (empty)
//
// The statement's effects stay in its process; death checks run on a test's
// own thread only. Like every check, each takes an optional message last and a
// streamed one after it. Two statements with commas outside parentheses need
// parentheses or braces of their own, as a macro argument does.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "test_runner/assertions.hpp"

namespace test_runner {

// How a statement's process is expected to end.
struct ProcessEnd {
    enum class Kind { dies, exits, killed };
    Kind kind = Kind::dies;
    int value = 0;  // the exit status, or the signal
};

// The process calls exit (or returns from main) with this status.
constexpr ProcessEnd exited_with(int status) {
    return {ProcessEnd::Kind::exits, status};
}

// The process ends by this signal.
constexpr ProcessEnd killed_by(int signal) {
    return {ProcessEnd::Kind::killed, signal};
}

namespace detail {

// One death check where it is written. In the test's process it starts the
// statement's process and judges how it ended; in that process, it runs the
// statement when it is the check the process was started for, and lets every
// other death check pass without running its statement.
class DeathCheck {
public:
    DeathCheck(Severity severity, std::source_location where, std::string_view statement,
               ProcessEnd expected, std::string_view pattern, std::string_view message = {});

    // In the statement's process, at the check it was started for: the
    // statement runs now.
    bool runs_here() const { return runs_here_; }
    // The statement came back (by returning or throwing): the process says so
    // and ends.
    [[noreturn]] void lived() const;
    // Whether the check holds; stages its failure when it does not.
    bool held() const;

private:
    Severity severity_;
    std::source_location where_;
    std::string_view statement_;
    ProcessEnd expected_;
    std::string pattern_;
    std::string message_;
    // The death checks reached so far in this run of the test, this one included.
    unsigned index_ = 0;
    bool runs_here_ = false;
};

}  // namespace detail

}  // namespace test_runner

// In a switch of its own, so that an `else` after the check belongs to the
// caller's `if`. (GCC still suggests braces around a check in an `if`, as it
// does for TR_CHECK_THROWS: the check is a statement.)
#define TR_DETAIL_DEATH(severity, text, statement, expected, ...)                        \
    switch (0)                                                                           \
    case 0:                                                                              \
    default:                                                                             \
        if (const ::test_runner::detail::DeathCheck tr_death{                            \
                severity, std::source_location::current(), text, expected, __VA_ARGS__}; \
            tr_death.runs_here()) {                                                      \
            try {                                                                        \
                statement;                                                               \
            } catch (...) {                                                              \
            }                                                                            \
            tr_death.lived();                                                            \
        } else                                                                           \
            tr_death.held() TR_DETAIL_RAISE_UNLESS_HELD

// TR_ASSERT_DEATH(statement, pattern[, message]): the statement ends its
// process by a signal or a non-zero exit status, with standard error matching
// the pattern.
#define TR_ASSERT_DEATH(statement, ...)                                                  \
    TR_DETAIL_DEATH(TR_DETAIL_FATAL, #statement, statement, ::test_runner::ProcessEnd{}, \
                    __VA_ARGS__)
#define TR_CHECK_DEATH(statement, ...)                                                      \
    TR_DETAIL_DEATH(TR_DETAIL_NONFATAL, #statement, statement, ::test_runner::ProcessEnd{}, \
                    __VA_ARGS__)

// TR_ASSERT_EXIT(statement, predicate, pattern[, message]): the statement ends
// its process as the predicate (exited_with, killed_by) says, with standard
// error matching the pattern.
#define TR_ASSERT_EXIT(statement, predicate, ...) \
    TR_DETAIL_DEATH(TR_DETAIL_FATAL, #statement, statement, (predicate), __VA_ARGS__)
#define TR_CHECK_EXIT(statement, predicate, ...) \
    TR_DETAIL_DEATH(TR_DETAIL_NONFATAL, #statement, statement, (predicate), __VA_ARGS__)

// The records of a run as they cross between the two processes of a
// supervised run: each record's members, listed once beside its type.
#pragma once

#include <tuple>

#include "core/test_result.hpp"
#include "core/wire_codec.hpp"

namespace test_runner::wire {

template <>
struct EnumLast<TestStatus> {
    static constexpr TestStatus value = TestStatus::time_limit_exceeded;
};

template <>
struct Fields<TestResult> {
    static constexpr auto list =
        std::tuple{&TestResult::status, &TestResult::message, &TestResult::ignore_message};
};

template <>
struct Fields<RaisedFailure> {
    static constexpr auto list = std::tuple{&RaisedFailure::message, &RaisedFailure::text,
                                            &RaisedFailure::output_at, &RaisedFailure::checks};
};

template <>
struct Fields<FailedTry> {
    static constexpr auto list = std::tuple{&FailedTry::result, &FailedTry::output,
                                            &FailedTry::measured_time, &FailedTry::raised};
};

template <>
struct Fields<TestProperty> {
    static constexpr auto list = std::tuple{&TestProperty::key, &TestProperty::value};
};

// The descriptor stays behind: both ends take it from the program's list, by
// the index of the test that the record travels with.
template <>
struct Fields<CompletedTest> {
    static constexpr auto list = std::tuple{
        &CompletedTest::result,        &CompletedTest::exec_time, &CompletedTest::output,
        &CompletedTest::measured_time, &CompletedTest::raised,    &CompletedTest::earlier_tries,
        &CompletedTest::properties};
    static constexpr std::size_t left_out = 1;
};

template <>
struct Fields<TryStart> {
    static constexpr auto list =
        std::tuple{&TryStart::run, &TryStart::earlier_runs_time, &TryStart::thread_id};
};

}  // namespace test_runner::wire

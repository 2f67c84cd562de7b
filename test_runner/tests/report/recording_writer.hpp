// A report writer that records its calls, for tests of what drives writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_writer.hpp"

namespace test_runner {

// Logs every call with what it was given, including the counts of the tally it
// saw; fails from the n-th call on when told to, with the given errno value.
class RecordingWriter final : public ReportWriter {
public:
    IoStatus on_list_start() override { return call("list_start"); }
    IoStatus on_test_listed(const TestDescriptor& desc, std::string_view kind) override {
        return call("listed " + std::string(desc.name) + " " + std::string(kind));
    }
    IoStatus on_list_finish(const ListTally& tally) override {
        return call("list_finish tests=" + std::to_string(tally.tests) + " benchmarks=" +
                    std::to_string(tally.benchmarks) + " ignored=" + std::to_string(tally.ignored));
    }
    IoStatus on_run_start(std::uint64_t count, std::optional<std::uint64_t> seed) override {
        // An absent seed is written as "none", so a run without one can't be mistaken for a run
        // shuffled with seed 0.
        return call("run_start " + std::to_string(count) +
                    " seed=" + (seed ? std::to_string(*seed) : std::string("none")));
    }
    IoStatus on_test_start(const TestDescriptor& desc) override {
        return call("start " + std::string(desc.name));
    }
    IoStatus on_test_timeout(const TestDescriptor& desc) override {
        return call("timeout " + std::string(desc.name));
    }
    // The status goes in as the number behind its enum value and the time as the bare count of its
    // duration, so expected strings depend on both: a passed test of 2 ms reads "status=0
    // time=2000000". The "seen" part is built during the call, so it shows what had been counted
    // by then.
    IoStatus on_test_result(const CompletedTest& test, const RunTally& tally) override {
        return call(
            "result " + std::string(test.desc.name) +
            " status=" + std::to_string(static_cast<int>(test.result.status)) + " time=" +
            (test.exec_time ? std::to_string(test.exec_time->count()) : std::string("none")) +
            " output=" + test.output + " seen=" + counts(tally));
    }
    IoResult<bool> on_run_finish(const RunTally& tally) override {
        // A call told to fail returns its error here, before there is a verdict. Otherwise the
        // verdict rests on the failed count alone, so ignored tests don't spoil it.
        TEST_RUNNER_TRY(
            call("finish " + counts(tally) + " elapsed=" +
                 (tally.elapsed ? std::to_string(tally.elapsed->count()) : std::string("none"))));
        return tally.failed == 0;
    }

    const std::vector<std::string>& calls() const { return calls_; }
    void fail_from_call(std::size_t n, int code = 5) { fail_at_ = n, fail_code_ = code; }

private:
    // Gives total/passed/failed/ignored/filtered_out, in that order. The measured count is not
    // among them, so a test that cares about it has to look at the tally.
    static std::string counts(const RunTally& tally) {
        return std::to_string(tally.total) + "/" + std::to_string(tally.passed) + "/" +
               std::to_string(tally.failed) + "/" + std::to_string(tally.ignored) + "/" +
               std::to_string(tally.filtered_out);
    }
    IoStatus call(std::string text) {
        // A failed call is not logged, so the size stays at n and every later call fails too: with
        // n = 1 the first call is kept and the second returns the code.
        if (fail_at_ && calls_.size() >= *fail_at_)
            return IoError{fail_code_};
        calls_.push_back(std::move(text));
        return {};
    }

    std::vector<std::string> calls_;
    std::optional<std::size_t> fail_at_;
    int fail_code_ = 5;
};

}  // namespace test_runner

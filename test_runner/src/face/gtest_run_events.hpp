// The run events of one iteration behind the GoogleTest face: each finished
// test goes to the console as its block and into the run's record.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "face/gtest_console_writer.hpp"
#include "face/gtest_run_record.hpp"
#include "report/run_events.hpp"

namespace test_runner {

class GtestRunEvents final : public RunEvents {
public:
    // cases: the iteration's tests in the order of the listing, those to run
    // marked skipped (not run) until their results come; borrowed.
    GtestRunEvents(GtestConsoleWriter& console, std::vector<GtestCase>& cases);

    IoStatus test_start(const TestDescriptor& desc) override;
    IoStatus test_timeout(const TestDescriptor& desc) override;
    IoStatus test_result(CompletedTest test) override;

    std::size_t passed() const { return passed_; }
    std::size_t finished() const { return finished_; }
    // Full names in the order of the listing.
    std::vector<std::string> names_of(GtestOutcome outcome, bool finished_only) const;

private:
    GtestCase* case_of(std::string_view our_name);

    GtestConsoleWriter& console_;
    std::vector<GtestCase>& cases_;
    std::unordered_map<std::string_view, std::size_t> by_name_;
    std::vector<bool> finished_cases_;
    std::size_t passed_ = 0;
    std::size_t finished_ = 0;
};

}  // namespace test_runner

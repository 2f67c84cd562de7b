// The run events of one iteration behind the GoogleTest face.
#include "face/gtest_run_events.hpp"

#include <chrono>

namespace test_runner {

// Matches results to the listed cases by the tests' own names and writes them into the caller's
// vector. The constructor builds the index, test_start stamps the start, and test_result fills in
// the case before its block goes to the console. The index holds views of the descriptors' names
// and positions in the vector, so neither may change while this object is in use.
GtestRunEvents::GtestRunEvents(GtestConsoleWriter& console, std::vector<GtestCase>& cases)
    : console_(console), cases_(cases), finished_cases_(cases.size(), false) {
    for (std::size_t i = 0; i < cases_.size(); ++i)
        by_name_.emplace(cases_[i].desc->name, i);
}

GtestCase* GtestRunEvents::case_of(std::string_view our_name) {
    const auto found = by_name_.find(our_name);
    return found == by_name_.end() ? nullptr : &cases_[found->second];
}

IoStatus GtestRunEvents::test_start(const TestDescriptor& desc) {
    if (GtestCase* one = case_of(desc.name))
        one->started = std::chrono::system_clock::now();
    return {};
}

IoStatus GtestRunEvents::test_timeout(const TestDescriptor& /*desc*/) {
    return {};
}

IoStatus GtestRunEvents::test_result(CompletedTest test) {
    GtestCase* one = case_of(test.desc.name);
    // A result for a test outside the cases is dropped and reported as success, without a block.
    if (one == nullptr)
        return {};
    const GtestTestText text = gtest_test_text(test);
    // Failure is tested first, so a result that counts as failed is never filed as skipped.
    if (test.result.counts_as_failed()) {
        one->outcome = GtestOutcome::failed;
    } else if (test.result.status == TestStatus::ignored) {
        one->outcome = GtestOutcome::skipped;
        one->skip_reason = test.result.ignore_message.value_or("");
    } else {
        one->outcome = GtestOutcome::passed;
        ++passed_;
    }
    one->time = test.measured_time;
    one->failures = text.failures;
    // case_of points into cases_, so the pointer difference is the case's position.
    finished_cases_[static_cast<std::size_t>(one - cases_.data())] = true;
    ++finished_;
    return console_.test_block(one->name.full(), test, text);
}

std::vector<std::string> GtestRunEvents::names_of(GtestOutcome outcome, bool finished_only) const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < cases_.size(); ++i) {
        // Cases yet to run are already marked skipped; finished_only leaves them out and keeps
        // those whose result came.
        if (cases_[i].outcome == outcome && (!finished_only || finished_cases_[i]))
            names.push_back(cases_[i].name.full());
    }
    return names;
}

}  // namespace test_runner

// Two report writers fed the same events.
#include "report/tee_writer.hpp"

namespace test_runner {

// Repeats each report event on two borrowed writers, handing both the same arguments. When the
// first writer fails, the second never sees that event, and what the first has already written
// stays. The class holds no state besides the two references, so the order of events is the
// caller's to keep.
IoStatus TeeWriter::on_list_start() {
    TEST_RUNNER_TRY(first_.on_list_start());
    return second_.on_list_start();
}

IoStatus TeeWriter::on_test_listed(const TestDescriptor& desc, std::string_view kind) {
    TEST_RUNNER_TRY(first_.on_test_listed(desc, kind));
    return second_.on_test_listed(desc, kind);
}

IoStatus TeeWriter::on_list_finish(const ListTally& tally) {
    TEST_RUNNER_TRY(first_.on_list_finish(tally));
    return second_.on_list_finish(tally);
}

IoStatus TeeWriter::on_run_start(std::uint64_t test_count,
                                 std::optional<std::uint64_t> shuffle_seed) {
    TEST_RUNNER_TRY(first_.on_run_start(test_count, shuffle_seed));
    return second_.on_run_start(test_count, shuffle_seed);
}

IoStatus TeeWriter::on_test_start(const TestDescriptor& desc) {
    TEST_RUNNER_TRY(first_.on_test_start(desc));
    return second_.on_test_start(desc);
}

IoStatus TeeWriter::on_test_timeout(const TestDescriptor& desc) {
    TEST_RUNNER_TRY(first_.on_test_timeout(desc));
    return second_.on_test_timeout(desc);
}

IoStatus TeeWriter::on_test_result(const CompletedTest& test, const RunTally& tally) {
    TEST_RUNNER_TRY(first_.on_test_result(test, tally));
    return second_.on_test_result(test, tally);
}

IoResult<bool> TeeWriter::on_run_finish(const RunTally& tally) {
    const IoResult<bool> verdict = first_.on_run_finish(tally);
    // Tests for an error, not for a failed run: a verdict of false is still a value, so the second
    // writer gets to finish too.
    if (!verdict)
        return verdict.error();
    // Only an error of the second writer matters here; its own verdict is dropped.
    if (const IoResult<bool> second = second_.on_run_finish(tally); !second)
        return second.error();
    return *verdict;
}

}  // namespace test_runner

// The failure text of TR_CHECK_THAT and TR_ASSERT_THAT.
#include <string>
#include <utility>

#include "core/staged_failure.hpp"
#include "test_runner/gmock.hpp"

namespace test_runner::detail {

// The three lines come after the first as notes, their labels right-aligned
// on the longest one, "expected".
void stage_match(Severity severity, std::string_view value_expression,
                 std::string_view matcher_expression, std::string value, std::string description,
                 std::string explanation, std::string_view message, std::source_location where) {
    StagedFailure failure;
    failure.severity = severity;
    failure.where = where;
    failure.claim = std::string(value_expression) + " matches " + std::string(matcher_expression);
    failure.message = message;
    failure.notes = "   value: " + value + "\nexpected: " + description + "\n";
    if (!explanation.empty())
        failure.notes += " because: " + explanation + "\n";
    stage(std::move(failure));
}

}  // namespace test_runner::detail

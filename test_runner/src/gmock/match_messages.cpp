// The failure text of TR_CHECK_THAT and TR_ASSERT_THAT.
#include <string>
#include <string_view>
#include <utility>

#include "core/staged_failure.hpp"
#include "test_runner/gmock.hpp"

namespace test_runner::detail {

namespace {

// The label, then the text; a text of several lines (gMock describes a
// matcher of matchers one line each) goes on under its first line.
std::string labelled(std::string_view label, std::string_view text) {
    constexpr std::string_view MARGIN = "          ";
    std::string line(label);
    line += ": ";
    for (const char c : text) {
        line += c;
        if (c == '\n')
            line += MARGIN;
    }
    line += '\n';
    return line;
}

}  // namespace

// The three lines come after the first as notes, their labels right-aligned
// on the longest one, "expected".
void stage_match(Severity severity, std::string_view value_expression,
                 std::string_view matcher_expression, std::string_view value,
                 std::string_view description, std::string_view explanation,
                 std::string_view message, std::source_location where) {
    StagedFailure failure;
    failure.severity = severity;
    failure.where = where;
    failure.claim = std::string(value_expression) + " matches " + std::string(matcher_expression);
    failure.message = message;
    failure.notes = labelled("   value", value) + labelled("expected", description);
    if (!explanation.empty())
        failure.notes += labelled(" because", explanation);
    stage(std::move(failure));
}

}  // namespace test_runner::detail

// A failed check waiting for the message streamed after it: the parts of its
// failure text, put together once the message is known.
#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "test_runner/failure_message.hpp"

namespace test_runner::detail {

struct StagedFailure {
    struct Labelled {
        std::string label;
        std::string value;
    };

    Severity severity = Severity::fatal;
    std::source_location where{};
    // TR_ASSERT and TR_CHECK show "assertion failed: {condition}", or their
    // message alone; the other checks "assertion `{claim}` failed".
    bool condition = false;
    std::string claim;
    // Words after the claim's closing backtick: "assertion `{claim}` dies failed".
    std::string after_claim;
    std::string message;
    std::vector<Labelled> values;
    // Lines after the values, each ending in "\n".
    std::string notes;
    // What was streamed after the check.
    std::string streamed;
};

// A failure of the claim at the place, with the check's message argument.
StagedFailure staged(Severity severity, std::string claim, std::string_view message,
                     std::source_location where);

// Hands the failure to the calling thread's next FailureMessage.
void stage(StagedFailure failure);

// The failure text, with the message argument and the streamed text joined
// by a space (either may be empty).
std::string failure_text_of(const StagedFailure& failure);

}  // namespace test_runner::detail

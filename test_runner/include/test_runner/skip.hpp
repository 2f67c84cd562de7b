// Skipping a test at run time:
//
//   TR_TEST(reads_the_system_config) {
//       if (!std::filesystem::exists("/etc/app.ini"))
//           test_runner::skip("no /etc/app.ini on this machine");
//       ...
//   }
//
// ends the test at once; it is reported as an ignored test is ("test {name}
// ... ignored, {reason}"), counted as ignored, and shown as skipped by CTest.
#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <utility>

namespace test_runner {

// What skip() raises; the runner catches it on the test's thread. Like
// TestFailure it is no std::exception, so that a test's own
// `catch (const std::exception&)` lets it through.
class TestSkipped {
public:
    TestSkipped() = default;
    explicit TestSkipped(std::string reason) : reason_(std::move(reason)), has_reason_(true) {}

    // Empty with has_reason() false for a skip without a reason.
    const std::string& reason() const { return reason_; }
    bool has_reason() const { return has_reason_; }

private:
    std::string reason_;
    bool has_reason_ = false;
};

// Ends the running test as skipped. Called elsewhere than on a test's own
// thread (the runner's main thread, a thread that the test started), it fails
// instead, at the place of the call: nothing there can be skipped.
[[noreturn]] void skip(std::source_location where = std::source_location::current());
[[noreturn]] void skip(std::string_view reason,
                       std::source_location where = std::source_location::current());

}  // namespace test_runner

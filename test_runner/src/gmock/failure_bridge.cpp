// GoogleTest's failures as failed checks of the runner's tests.
//
// GoogleTest hands each result of an assertion, on the thread that made it,
// to the listeners of its one UnitTest. The bridge listens there in place of
// GoogleTest's printer of results, and records each failure as the runner's
// checks record theirs. It is set up as a fixture of the runner's own, before
// the program's fixtures and the first test of a run: GoogleTest's flags are
// objects of another library, which may not be constructed yet while static
// objects are.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <string_view>

#include "core/check_place.hpp"
#include "core/check_record.hpp"
#include "core/lasting_text.hpp"
#include "exec/shared_fixtures.hpp"
#include "exec/test_body.hpp"
#include "test_runner/context.hpp"
#include "test_runner/skip.hpp"

// What the library's link option asks the linker for: it brings this file,
// and with it the static object below, into every program that links the
// library.
extern "C" {
extern const int test_runner_gmock_bridge;
const int test_runner_gmock_bridge = 1;
}

namespace test_runner {

namespace {

// GoogleTest's text without the line breaks around it (gMock starts some
// of its texts with one).
std::string_view trimmed(std::string_view text) {
    while (text.starts_with('\n'))
        text.remove_prefix(1);
    while (text.ends_with('\n'))
        text.remove_suffix(1);
    return text;
}

// Where GoogleTest says the result was made; its file name lives only as
// long as the result, so the place keeps a copy. A failure without a place
// (gMock's unexpected calls) is reported where the test's name is, as an
// exception that escapes a test is.
CheckPlace place_of(const testing::TestPartResult& result) {
    if (result.file_name() == nullptr) {
        if (const TestDescriptor* test = current_test())
            return CheckPlace(lasting_text(test->source_path).data(),
                              static_cast<std::uint_least32_t>(test->start_line),
                              static_cast<std::uint_least32_t>(test->start_col));
        return CheckPlace("unknown file", 0);
    }
    const int line = result.line_number();
    return CheckPlace(lasting_text(result.file_name()).data(),
                      line > 0 ? static_cast<std::uint_least32_t>(line) : 0);
}

class FailureBridge final : public testing::EmptyTestEventListener {
public:
    void OnTestPartResult(const testing::TestPartResult& result) override {
        const std::string_view text = trimmed(result.message());
        switch (result.type()) {
            case testing::TestPartResult::kSuccess:
                return;
            case testing::TestPartResult::kSkip:
                // Unwinds through GoogleTest's reporting, whose lock is a
                // scoped one: it is released on the way.
                if (text.empty())
                    skip();
                skip(text);
            case testing::TestPartResult::kNonFatalFailure:
            case testing::TestPartResult::kFatalFailure:
                break;
        }
        record_failed_check(place_of(result), text, detail::context_lines());
    }
};

struct GoogleTestBridge {
    GoogleTestBridge() {
        static std::once_flag installed;
        std::call_once(installed, [] {
            testing::InitGoogleMock();
            testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
            delete listeners.Release(listeners.default_result_printer());
            delete listeners.Release(listeners.default_xml_generator());
            listeners.Append(new FailureBridge);
        });
    }
};

const bool registered = [] {
    register_runner_fixture(detail::shared_fixture_type<GoogleTestBridge>, "GoogleTest's failures",
                            std::source_location::current());
    return true;
}();

}  // namespace

}  // namespace test_runner

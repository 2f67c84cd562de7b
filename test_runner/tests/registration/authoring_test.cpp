// Suites, fixtures and tables of cases: the names they register, the places
// and options their tests carry, and what their tests do when run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "authoring_rows.hpp"
#include "core/check_record.hpp"
#include "exec/failure_report.hpp"
#include "exec/output_capture.hpp"
#include "exec/test_body.hpp"
#include "exec/thread_identity.hpp"
#include "program/test_list_check.hpp"
#include "test_runner/test_runner.hpp"

namespace {

// What fixtures and rows did, in order.
std::vector<std::string>& events() {
    // The list is built on first call, so no initialisation order matters. Tests write to it from
    // the thread that run() starts and the checks read it after the join, so it needs no lock.
    static std::vector<std::string> list;
    return list;
}

// Yields 0, 1, ... count - 1, so a row's value equals its index: counting(2) is {0, 1}. A count of
// 0 gives an empty table, which empty_table relies on. The count must not be negative, as the cast
// would turn it into a huge size.
std::vector<int> counting(int count) {
    std::vector<int> values(static_cast<std::size_t>(count));
    std::iota(values.begin(), values.end(), 0);
    return values;
}

// Throws as soon as the table expression is evaluated, so unreadable_table has no rows to offer.
// The text ends up in that test's failure message.
std::vector<int> unreadable() {
    throw std::runtime_error("no such file");
}

}  // namespace

// Suites.

TR_TEST(bare_name) {}

namespace ini {
// Stands above TR_SUITE in the same namespace, so it registers as plain `before_the_suite`. Moving
// it below the suite line would rename it.
TR_TEST(before_the_suite) {}

// Takes effect from here on in this namespace and in those nested in it, unless they name a suite
// of their own.
TR_SUITE(ini)

TR_TEST(parses) {}

namespace nested {
// The suite comes from the enclosing namespace and the name `nested` leaves no trace: this
// registers as `ini::inherits_the_suite`.
TR_TEST(inherits_the_suite) {}
}  // namespace nested

namespace own {
// An inner suite replaces the outer one instead of extending it, so the test below is
// `ini_own::parses`, not `ini::ini_own::parses`.
TR_SUITE(ini_own)
TR_TEST(parses) {}
}  // namespace own

// Back outside `own`, the suite is `ini` again. A row's name is suite, table and label:
// `ini::rows_in_a_suite::0` and `ini::rows_in_a_suite::1`.
TR_TEST_CASES(rows_in_a_suite, counting(2), [[maybe_unused]] int value) {}
}  // namespace ini

namespace cfg {
// Shares the test name `parses` with `ini` and `ini_own`; the suite keeps the full names apart.
TR_SUITE(cfg)
TR_TEST(parses) {}
}  // namespace cfg

namespace repeated {
// The list of names below expects `repeated::twice` two times, and the check for duplicates quotes
// it, so suite and test name must stay as they are.
TR_SUITE(repeated)
TR_TEST(twice) {}
}  // namespace repeated

// Fixtures.

namespace {

// Leaves a trace of its lifetime in events(), so a test can tell whether the destructor ran and on
// which side of the body.
class Recorder {
public:
    Recorder() { events().emplace_back("construct"); }
    ~Recorder() { events().emplace_back("destroy"); }
    // A copy would log a "destroy" without a "construct" of its own and upset the expected
    // sequences.
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

protected:
    // Protected on purpose: the body of fixture_passes reads it by its bare name, which works only
    // if the body has a derived class's access to the fixture.
    int value = 42;
};

// When a constructor throws, the object never comes to exist, so neither body nor destructor may
// run. The expected trace is empty.
struct ThrowingSetUp {
    ThrowingSetUp() { throw std::runtime_error("set-up threw"); }
};

// SetUp of RunAuthored has cleared the events, so this compares 0 with 99 and fails. The last line
// of the report is then " right: 99".
struct FailingSetUp {
    FailingSetUp() { TR_ASSERT_EQ(events().size(), 99U, "set-up check"); }
};

// Non-fatal checks that fail in the constructor or in the destructor.
struct CheckFailsInSetUp {
    // Recording a failed check does not leave the constructor, so the fixture is complete when the
    // runner has to decide about the body. It must still leave the body out and report "1 check
    // failed".
    CheckFailsInSetUp() {
        test_runner::record_failed_check(std::source_location::current(), "set-up check", "");
    }
};

// The body itself passes here; the failure recorded during destruction must be enough to turn the
// result into a failed one.
struct CheckFailsInTearDown {
    ~CheckFailsInTearDown() {
        events().emplace_back("destroy");
        test_runner::record_failed_check(std::source_location::current(), "tear-down check", "");
    }
};

// A fatal check that fails in the destructor: written and counted as a
// non-fatal one, and the destructor goes on.
struct FatalCheckInTearDown {
    // A destructor is noexcept by default, so an exception leaving it would end the whole program.
    // The check therefore has to be recorded here rather than thrown, and the event after it
    // proves that control came back.
    ~FatalCheckInTearDown() {
        TR_ASSERT_EQ(events().size(), 99U, "tear-down check");
        events().emplace_back("destroy went on");
    }
};

}  // namespace

// Must stay directly above the macro: __LINE__ + 1 is the line of the TR_TEST_F that follows, and
// anything put between the two makes the place check fail.
constexpr std::size_t FIXTURE_LINE = __LINE__ + 1;
TR_TEST_F(Recorder, fixture_passes) {
    events().push_back("body sees " + std::to_string(value));
}

// The failure must unwind through the fixture: "destroy" is still expected after "body".
TR_TEST_F(Recorder, fixture_fails) {
    events().emplace_back("body");
    test_runner::fail("failed in the body");
}

// An exception that is no failed check counts as a failure too, and its what() text becomes the
// last line of the output.
TR_TEST_F(Recorder, fixture_throws) {
    events().emplace_back("body");
    throw std::runtime_error("thrown in the body");
}

// Skipping from inside the body yields an ignored result with this message, not a failure, and the
// fixture is still destroyed.
TR_TEST_F(Recorder, fixture_skips) {
    events().emplace_back("body");
    test_runner::skip("skipped in the body");
}

// Options follow the test's name and may be combined; the checks below read both back from the
// descriptor.
TR_TEST_F(Recorder, fixture_with_options, test_runner::ignored("later"),
          test_runner::kind(test_runner::TestType::integration)) {}

// In this test and the next two, the event "body" would betray a body that ran although the set-up
// had failed.
TR_TEST_F(ThrowingSetUp, set_up_throws) {
    events().emplace_back("body");
}

TR_TEST_F(FailingSetUp, set_up_fails) {
    events().emplace_back("body");
}

TR_TEST_F(CheckFailsInSetUp, set_up_fails_a_check) {
    events().emplace_back("body");
}

TR_TEST_F(CheckFailsInTearDown, tear_down_fails_a_check) {
    events().emplace_back("body");
}

TR_TEST_F(FatalCheckInTearDown, tear_down_fails_a_fatal_check) {
    events().emplace_back("body");
}

// Both the body and the destructor fail. The body's message has to stay the last line, where the
// test above ends in "1 check failed".
TR_TEST_F(FatalCheckInTearDown, tear_down_fails_after_the_body_failed) {
    events().emplace_back("body");
    test_runner::fail("failed in the body");
}

// Tables of cases.

namespace {

// Has no `name` member, so its rows are labelled by their index.
struct Doubling {
    int input;
    int doubled;
};

// Twelve rows make the last index 11, which forces labels of two digits: `doubles::00` to
// `doubles::11`. Row 7, for one, is {7, 14}.
constexpr std::array<Doubling, 12> doublings() {
    std::array<Doubling, 12> rows{};
    for (int i = 0; i < 12; ++i)
        rows[static_cast<std::size_t>(i)] = {i, 2 * i};
    return rows;
}

constexpr std::array<Doubling, 12> DOUBLINGS = doublings();

// Rows with a `name` member take it as their label; here it is a plain C string, in NamedRow a
// std::string.
struct LiteralName {
    const char* name;
};

// A built-in array serves as a table as well as std::array or std::vector. Both rows called "same"
// are registered, and the duplicate is reported when the list is checked.
constexpr LiteralName REPEATED_ROWS[] = {{"same"}, {"other"}, {"same"}};
// Labels that a listing cannot show on a line of their own.
constexpr LiteralName BLANK_LABEL_ROWS[] = {{"fine"}, {""}};
// Counted from 0, the newline is in row 1 and the carriage return in row 2; the messages below
// quote these numbers.
constexpr LiteralName BROKEN_LABEL_ROWS[] = {{"fine"}, {"two\nlines"}, {"carriage\rreturn"}};

}  // namespace

// Must stay directly above the macro, as __LINE__ + 1 is the line that all rows of `doubles` are
// expected to carry.
constexpr std::size_t TABLE_LINE = __LINE__ + 1;
TR_TEST_CASES(doubles, DOUBLINGS, const Doubling& row) {
    // Logged before the check, so the trace names the row even if the check fails.
    events().push_back("doubles " + std::to_string(row.input));
    TR_ASSERT_EQ(row.input * 2, row.doubled);
}

// These three tables sit around the step from one digit to two. One row gives `0`, ten rows give
// `0` to `9`, and eleven give `00` to `10`, padded so that sorting by name keeps the order of the
// rows.
TR_TEST_CASES(one_row, counting(1), [[maybe_unused]] int value) {}
TR_TEST_CASES(ten_rows, counting(10), [[maybe_unused]] int value) {}
TR_TEST_CASES(eleven_rows, counting(11), [[maybe_unused]] int value) {}

// The table is a vector defined in another file, and C++ fixes no order between the initialisers
// of two files. Reading it while this file registers its tests could find it not yet constructed.
TR_TEST_CASES(named_rows, ROWS_OF_ANOTHER_FILE, const NamedRow& row) {
    events().push_back(row.name + " " + std::to_string(row.value));
}

// Named as a function of the C library (read() of <unistd.h>), as a TR_TEST
// may be.
TR_TEST_CASES(read, counting(2), int value) {
    events().push_back("read " + std::to_string(value));
}

// Registers three tests, two of them named `repeated_rows::same`.
TR_TEST_CASES(repeated_rows, REPEATED_ROWS, [[maybe_unused]] const LiteralName& row) {}

// The row with the empty label registers as `blank_label::`, with nothing after the separator.
TR_TEST_CASES(blank_label, BLANK_LABEL_ROWS, [[maybe_unused]] const LiteralName& row) {}

namespace labels {
TR_SUITE(labels)
TR_TEST_CASES(broken_label, BROKEN_LABEL_ROWS, [[maybe_unused]] const LiteralName& row) {}
}  // namespace labels

// A table without rows must not vanish silently. It registers one test under the bare table name,
// and that test fails when run.
TR_TEST_CASES(empty_table, counting(0), [[maybe_unused]] int value) {}
// The exception from the table expression must not escape while the list is built; it too becomes
// one test that fails when run.
TR_TEST_CASES(unreadable_table, unreadable(), [[maybe_unused]] int value) {}

// The options come after the row parameter and apply to both rows.
TR_TEST_CASES(rows_with_options, counting(2), [[maybe_unused]] int value,
              test_runner::should_panic("boom"),
              test_runner::kind(test_runner::TestType::unknown)) {}

namespace {

using test_runner::TestDescriptor;

// Finds a test by its full name; of several with the same name it takes the first. The reference
// outlives the local `tests`, so registered_tests() has to give a view of lasting storage. An
// unknown name throws, which fails the calling test and shows the name.
const TestDescriptor& registered(std::string_view name) {
    const auto tests = test_runner::registered_tests();
    const auto found = std::find_if(tests.begin(), tests.end(),
                                    [&](const auto& test) { return test.name == name; });
    if (found == tests.end())
        throw std::runtime_error("not registered: " + std::string(name));
    return *found;
}

// Copies the matching descriptors in list order, so a check on the result sees the same sequence
// as in the full list.
std::vector<TestDescriptor> starting_with(std::string_view prefix) {
    std::vector<TestDescriptor> chosen;
    for (const TestDescriptor& test : test_runner::registered_tests()) {
        if (test.name.starts_with(prefix))
            chosen.push_back(test);
    }
    return chosen;
}

TEST(Authoring, NamesOfSuitesTablesAndFixtures) {
    std::vector<std::string_view> names;
    for (const auto& test : test_runner::registered_tests())
        names.push_back(test.name);
    // The whole list of the program in byte order, so a test added in any of its files needs a
    // line here. A colon sorts before an underscore, which puts `ini::...` ahead of `ini_own::...`
    // and `repeated::...` ahead of `repeated_rows::...`.
    const std::vector<std::string_view> want = {
        "bare_name",
        "before_any_suite",
        "before_the_suite",
        "blank_label::",
        "blank_label::fine",
        "cfg::parses",
        "doubles::00",
        "doubles::01",
        "doubles::02",
        "doubles::03",
        "doubles::04",
        "doubles::05",
        "doubles::06",
        "doubles::07",
        "doubles::08",
        "doubles::09",
        "doubles::10",
        "doubles::11",
        "eleven_rows::00",
        "eleven_rows::01",
        "eleven_rows::02",
        "eleven_rows::03",
        "eleven_rows::04",
        "eleven_rows::05",
        "eleven_rows::06",
        "eleven_rows::07",
        "eleven_rows::08",
        "eleven_rows::09",
        "eleven_rows::10",
        "elsewhere::after_a_global_suite",
        "elsewhere::in_a_nested_namespace",
        "empty_table",
        "fixture_fails",
        "fixture_passes",
        "fixture_skips",
        "fixture_throws",
        "fixture_with_options",
        "ini::inherits_the_suite",
        "ini::parses",
        "ini::rows_in_a_suite::0",
        "ini::rows_in_a_suite::1",
        "ini_own::parses",
        "labels::broken_label::carriage\rreturn",
        "labels::broken_label::fine",
        "labels::broken_label::two\nlines",
        "named_rows::first",
        "named_rows::second",
        "one_row::0",
        "read::0",
        "read::1",
        "repeated::twice",
        "repeated::twice",
        "repeated_rows::other",
        "repeated_rows::same",
        "repeated_rows::same",
        "rows_with_options::0",
        "rows_with_options::1",
        "set_up_fails",
        "set_up_fails_a_check",
        "set_up_throws",
        "tear_down_fails_a_check",
        "tear_down_fails_a_fatal_check",
        "tear_down_fails_after_the_body_failed",
        "ten_rows::0",
        "ten_rows::1",
        "ten_rows::2",
        "ten_rows::3",
        "ten_rows::4",
        "ten_rows::5",
        "ten_rows::6",
        "ten_rows::7",
        "ten_rows::8",
        "ten_rows::9",
        "unreadable_table",
    };
    EXPECT_EQ(names, want);
}

// A name may repeat in two suites, never in one suite or one table; a row's
// label may be neither empty nor hold a line break.
TEST(Authoring, RepeatedNamesWithinASuiteOrATableAreRefused) {
    struct Case {
        std::string_view prefix;
        // No value means that the chosen tests are expected to pass the check.
        std::optional<std::string> problem;
    };
    // The first offender in list order is the one reported: `carriage\rreturn` sorts before
    // `two\nlines`, so row 2 is named although row 1 is broken too. The prefix ending in `t`
    // leaves just row 1. The prefix `ini` takes in two suites that both have a `parses`, which is
    // allowed.
    const Case cases[] = {
        {"repeated::", "more than one test is named `repeated::twice`"},
        {"repeated_rows::", "more than one test is named `repeated_rows::same`"},
        {"blank_label::", "the table `blank_label` has a row with an empty label (row 1)"},
        {"labels::broken_label::",
         "the table `labels::broken_label` has a row whose label holds a line break (row 2: "
         "\"carriage\\rreturn\")"},
        {"labels::broken_label::t",
         "the table `labels::broken_label` has a row whose label holds a line break (row 1: "
         "\"two\\nlines\")"},
        {"ini", std::nullopt},
        {"cfg::", std::nullopt},
        {"doubles::", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(test_runner::test_list_problem(starting_with(c.prefix)), c.problem) << c.prefix;
    }
}

TEST(Authoring, RowsAndFixtureTestsCarryTheMacrosPlace) {
    const char* const file = "test_runner/tests/registration/authoring_test.cpp";
    for (const TestDescriptor& row : starting_with("doubles::")) {
        EXPECT_EQ(row.source_path, file) << row.name;
        EXPECT_EQ(row.start_line, TABLE_LINE) << row.name;
        EXPECT_EQ(row.end_line, TABLE_LINE) << row.name;
        // The columns of "doubles" in "TR_TEST_CASES(doubles, ...".
        EXPECT_EQ(row.start_col, 15U) << row.name;
        // Columns count from 1 and the end is exclusive: the 14 characters of "TR_TEST_CASES(" put
        // the name at 15, and its 7 letters end before 22.
        EXPECT_EQ(row.end_col, 22U) << row.name;
        // A row is run through row_fn, so code that calls test_fn has to check for null first.
        EXPECT_EQ(row.test_fn, nullptr) << row.name;
        EXPECT_NE(row.row_fn, nullptr) << row.name;
    }
    const TestDescriptor& fixture = registered("fixture_passes");
    EXPECT_EQ(fixture.source_path, file);
    EXPECT_EQ(fixture.start_line, FIXTURE_LINE);
    // The columns of "fixture_passes" in "TR_TEST_F(Recorder, fixture_passes)".
    EXPECT_EQ(fixture.start_col, 21U);
    // "TR_TEST_F(" and "Recorder, " take 10 characters each, so the name starts at 21; its 14
    // letters end before 35.
    EXPECT_EQ(fixture.end_col, 35U);
    EXPECT_EQ(registered("ini::parses").start_col, 9U);
}

TEST(Authoring, OptionsApplyToEveryRowAndToFixtureTests) {
    using test_runner::ShouldPanic;
    using test_runner::TestType;
    for (const TestDescriptor& row : starting_with("rows_with_options::")) {
        EXPECT_EQ(row.should_panic, ShouldPanic::with_message("boom")) << row.name;
        EXPECT_EQ(row.test_type, TestType::unknown) << row.name;
    }
    const TestDescriptor& fixture = registered("fixture_with_options");
    EXPECT_TRUE(fixture.ignore);
    EXPECT_EQ(fixture.ignore_message, "later");
    EXPECT_EQ(fixture.test_type, TestType::integration);
    // Without a kind option a row is a unit test.
    EXPECT_EQ(registered("doubles::00").test_type, TestType::unit);
}

// Runs registered tests through the runner's own run_test_body, inside GoogleTest, to compare
// result, output and events with what is expected.
class RunAuthored : public testing::Test {
protected:
    void SetUp() override {
        test_runner::install_capturing_streams();
        test_runner::configure_failure_reports(test_runner::MapEnvironment());
        (void)test_runner::take_backtrace_note();
        // The list outlives a single test, so events of an earlier one would otherwise show up in
        // the comparison.
        events().clear();
    }

    // The test's result and its output's last line, on a thread named as the
    // runner names test threads.
    static test_runner::CompletedTest run(std::string_view name) {
        // Looked up before the thread starts: an exception for an unknown name reaches GoogleTest
        // here, while one leaving the thread's function would end the program.
        const TestDescriptor& desc = registered(name);
        test_runner::CompletedTest done;
        // The thread writes `done` and the events through references, and the join makes both
        // complete before they are read.
        std::thread([&] {
            test_runner::set_current_thread_identity(desc.name, 5);
            done = test_runner::run_test_body(desc, {});
        }).join();
        return done;
    }
};

// Drops the final character, taken to be a newline, and returns what follows the last newline
// left: "a\nb\n" gives "b". With no other newline rfind returns npos, npos + 1 wraps to 0, and the
// whole text is returned.
std::string last_line(const std::string& output) {
    const std::string trimmed = output.substr(0, output.size() - 1);
    return trimmed.substr(trimmed.rfind('\n') + 1);
}

TEST_F(RunAuthored, EachRowRunsTheBodyWithItsOwnRow) {
    // Deliberately not in table order, with the first and the last row of `doubles` among them, so
    // a body that got the wrong row would show in the events.
    for (const std::string_view name : {"doubles::00", "doubles::07", "doubles::11",
                                        "named_rows::second", "named_rows::first", "read::1"}) {
        EXPECT_EQ(run(name).result, test_runner::TestResult::ok()) << name;
    }
    EXPECT_EQ(events(), (std::vector<std::string>{"doubles 0", "doubles 7", "doubles 11",
                                                  "second 2", "first 1", "read 1"}));
}

TEST_F(RunAuthored, ATableWithoutRowsIsOneFailingTest) {
    struct Case {
        std::string_view name;
        std::string message;
    };
    // The messages quote the table expression as written in the macro, so changing `counting(0)`
    // or `unreadable()` there changes the text expected here.
    const Case cases[] = {
        {"empty_table", "the table `counting(0)` has no rows"},
        {"unreadable_table", "reading the table `unreadable()` failed: no such file"},
    };
    for (const Case& c : cases) {
        const test_runner::CompletedTest done = run(c.name);
        EXPECT_EQ(done.result, test_runner::TestResult::failed()) << c.name;
        EXPECT_EQ(last_line(done.output), c.message) << c.name;
    }
}

// A fresh fixture for every test, destroyed however the body ends; a set-up
// that fails leaves the body out.
TEST_F(RunAuthored, FixturesSurroundTheBody) {
    using test_runner::TestResult;
    struct Case {
        std::string_view name;
        TestResult result;
        std::vector<std::string> events;
        // Left empty where the output is not to be checked, as for the tests that pass or skip.
        std::string last_line;
    };
    const std::vector<std::string> surrounded = {"construct", "body", "destroy"};
    const std::vector<Case> cases = {
        {"fixture_passes", TestResult::ok(), {"construct", "body sees 42", "destroy"}, ""},
        {"fixture_fails", TestResult::failed(), surrounded, "failed in the body"},
        {"fixture_throws", TestResult::failed(), surrounded, "thrown in the body"},
        {"fixture_skips", TestResult::ignored("skipped in the body"), surrounded, ""},
        {"set_up_throws", TestResult::failed(), {}, "set-up threw"},
        {"set_up_fails", TestResult::failed(), {}, " right: 99"},
        {"set_up_fails_a_check", TestResult::failed(), {}, "1 check failed"},
        {"tear_down_fails_a_check", TestResult::failed(), {"body", "destroy"}, "1 check failed"},
        {"tear_down_fails_a_fatal_check",
         TestResult::failed(),
         {"body", "destroy went on"},
         "1 check failed"},
        {"tear_down_fails_after_the_body_failed",
         TestResult::failed(),
         {"body", "destroy went on"},
         "failed in the body"},
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole loop, so the trace has to be emptied before each case.
        events().clear();
        const test_runner::CompletedTest done = run(c.name);
        EXPECT_EQ(done.result, c.result) << c.name;
        EXPECT_EQ(events(), c.events) << c.name;
        if (!c.last_line.empty()) {
            EXPECT_EQ(last_line(done.output), c.last_line) << c.name;
        }
    }
}

}  // namespace

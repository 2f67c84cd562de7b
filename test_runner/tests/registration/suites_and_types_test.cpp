// Tests that name their suite where they are declared, and typed tests: the
// names they register, the places they carry, the labels of types, and the
// type each body runs with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <typeinfo>
#include <vector>

#include "exec/failure_report.hpp"
#include "exec/output_capture.hpp"
#include "exec/test_body.hpp"
#include "exec/thread_identity.hpp"
#include "test_runner/test_runner.hpp"
#include "test_runner/typed_tests.hpp"

namespace {

// Shared by the bodies below and the checks on them; run() joins its thread before the list is
// read.
std::vector<std::string>& events() {
    static std::vector<std::string> list;
    return list;
}

// A type of the tests' own, for which the runner has no built-in label. It gets one in two ways:
// `labelled` in a type list, and a type_label specialisation further down.
struct Money {
    long cents = 0;
};

// A pair of suites that interleave, as GoogleTest files often have them, with
// one test name in both; the suite of the namespace gives way to each.
TR_SUITE(outer)

constexpr std::size_t SUITE_TEST_LINE = __LINE__ + 1;
TR_SUITE_TEST(parser, reads_sections) {
    events().emplace_back("parser::reads_sections");
}
// The same test name as in `parser`. The two bodies log different texts, so a mix-up would show in
// the events.
TR_SUITE_TEST(lexer, reads_sections) {
    events().emplace_back("lexer::reads_sections");
}
// Returns to `parser` after `lexer`: a suite need not be declared in one piece. Options follow the
// name as in TR_TEST.
TR_SUITE_TEST(parser, refuses_junk, test_runner::ignored("not yet")) {}

// Names no suite itself, so it takes the one of the namespace and becomes
// `outer::in_the_namespace_suite`.
TR_TEST(in_the_namespace_suite) {}

// Serves as fixture and suite at once: TR_SUITE_TEST_F takes the suite's name from the type,
// giving `Document::keeps_order`.
struct Document {
    std::vector<std::string> lines = {"first"};
};

// Must stay directly above the macro, because the expected line is counted from here with __LINE__
// + 1.
constexpr std::size_t SUITE_FIXTURE_LINE = __LINE__ + 1;
TR_SUITE_TEST_F(Document, keeps_order) {
    events().push_back("Document sees " + lines.front());
}

// Typed tests.

constexpr std::size_t TYPED_LINE = __LINE__ + 1;
TR_TYPED_TEST(holds_values, TestType,
              test_runner::types<int, std::map<int, int>, test_runner::labelled<Money, "money">>) {
    // Logs the type's name and size, so the check can tell with which type of the list the body
    // ran.
    events().push_back(std::string("holds_values ") + typeid(TestType).name() + " " +
                       std::to_string(sizeof(TestType)));
}

using Numbers = test_runner::types<short, double>;
// The author picks the name of the type parameter, here `Number`, and the list may come from an
// alias.
TR_TYPED_TEST(chosen_name, Number, Numbers) {
    events().push_back("chosen_name " + std::to_string(sizeof(Number)));
}

// A fixture that is itself a template, instantiated once for each type in a test's list. The
// braces value-initialise `value`, so it compares equal to TestType{} even for char, where it
// would otherwise be indeterminate.
template <class T>
struct Box {
    T value{};
    int opened = 7;
};

// Must stay directly above the macro for the same reason as the line constants before it.
constexpr std::size_t TYPED_FIXTURE_LINE = __LINE__ + 1;
TR_TYPED_TEST_F(Box, starts_empty, TestType, test_runner::types<char, std::string>) {
    // `this->` is needed: the base class depends on the type parameter, and a bare `opened` would
    // not be looked up in it.
    events().push_back("Box sees " + std::to_string(this->opened) + " " +
                       std::to_string(sizeof(TestType)));
    TR_ASSERT_EQ(this->value, TestType{});
}

// Here the suite is the name of the template, without the type: `Box::opens::short` and
// `Box::opens::double`, not `outer::...`.
TR_SUITE_TYPED_TEST_F(Box, opens, TypeParam, Numbers) {
    // Fails on purpose, since `opened` is 7. ATypedFixtureTestFailsAsAnyOther expects exactly this
    // message.
    TR_ASSERT_EQ(this->opened, 8);
}

}  // namespace

// Stands between two unnamed namespaces because a specialisation has to be declared in a namespace
// that encloses the template's own. It must also come before anything that instantiates
// type_label<Money>; the typed test above gets by with an explicit label.
template <>
struct test_runner::type_label<Money> {
    static constexpr std::string_view value = "Money";
};

namespace {

using test_runner::TestDescriptor;

// Filters by source path, so tests that other files register in the same program do not disturb
// the comparison. A renamed file would leave the result empty.
std::vector<std::string_view> names_in_this_file() {
    std::vector<std::string_view> names;
    for (const TestDescriptor& test : test_runner::registered_tests()) {
        if (test.source_path.ends_with("suites_and_types_test.cpp"))
            names.push_back(test.name);
    }
    return names;
}

// Returns the first match by reference, so registered_tests() must refer to storage that outlives
// this call. A missing name throws and so fails the test that asked for it.
const TestDescriptor& registered(std::string_view name) {
    const auto tests = test_runner::registered_tests();
    const auto found = std::find_if(tests.begin(), tests.end(),
                                    [&](const auto& test) { return test.name == name; });
    if (found == tests.end())
        throw std::runtime_error("not registered: " + std::string(name));
    return *found;
}

TEST(SuitesAndTypes, NamesOfSuiteTestsAndTypedTests) {
    // Byte order puts the capitals of `Box` and `Document` first. Within a typed test the labels
    // are sorted too, so `double` precedes `short` although the type list has them the other way
    // round. The label from `labelled` wins for Money, hence `money`.
    EXPECT_EQ(names_in_this_file(), (std::vector<std::string_view>{
                                        "Box::opens::double",
                                        "Box::opens::short",
                                        "Document::keeps_order",
                                        "lexer::reads_sections",
                                        "outer::chosen_name::double",
                                        "outer::chosen_name::short",
                                        "outer::holds_values::int",
                                        "outer::holds_values::money",
                                        "outer::holds_values::std::map<int, int>",
                                        "outer::in_the_namespace_suite",
                                        "outer::starts_empty::char",
                                        "outer::starts_empty::std::string",
                                        "parser::reads_sections",
                                        "parser::refuses_junk",
                                    }));
}

// Each carries the place of its name in the macro, and its options.
TEST(SuitesAndTypes, TestsCarryTheirNamesPlace) {
    struct Case {
        std::string_view name;
        std::size_t line;
        std::size_t start_col;
        std::size_t end_col;
    };
    // Columns start at 1 and the end is exclusive. For the first case "TR_SUITE_TEST(" is 14
    // characters and "parser, " 8, so the name starts at 23 and its 14 letters end before 37.
    // Tests made from one type list share the place of the one macro, as the two `holds_values`
    // cases show.
    const Case cases[] = {
        // TR_SUITE_TEST(parser, reads_sections)
        {"parser::reads_sections", SUITE_TEST_LINE, 23, 37},
        // TR_SUITE_TEST_F(Document, keeps_order)
        {"Document::keeps_order", SUITE_FIXTURE_LINE, 27, 38},
        // TR_TYPED_TEST(holds_values, ...
        {"outer::holds_values::int", TYPED_LINE, 15, 27},
        {"outer::holds_values::money", TYPED_LINE, 15, 27},
        // TR_TYPED_TEST_F(Box, starts_empty, ...
        {"outer::starts_empty::char", TYPED_FIXTURE_LINE, 22, 34},
    };
    for (const Case& c : cases) {
        const TestDescriptor& test = registered(c.name);
        EXPECT_EQ(test.start_line, c.line) << c.name;
        EXPECT_EQ(test.start_col, c.start_col) << c.name;
        EXPECT_EQ(test.end_col, c.end_col) << c.name;
    }
    // The option has to survive the longer macro, which takes a suite as well as a name.
    EXPECT_TRUE(registered("parser::refuses_junk").ignore);
    EXPECT_EQ(registered("parser::refuses_junk").ignore_message, "not yet");
    EXPECT_EQ(registered("outer::holds_values::int").test_type, test_runner::TestType::unit);
}

// Labels are the runner's own: the same whatever the compiler.
TEST(SuitesAndTypes, LabelsOfTypes) {
    using test_runner::detail::label_of;
    struct Case {
        std::string label;
        std::string_view expected;
    };
    // The labels become part of test names, so a change of spelling renames tests. Const goes in
    // front when it belongs to the pointee and behind the star when it belongs to the pointer.
    // Default arguments such as allocators are left out, and nested types are labelled by the same
    // rules. The `long` for std::int64_t holds where that alias is long, as on 64-bit Linux. Money
    // takes its label from the specialisation above, also inside a pair.
    const Case cases[] = {
        {label_of<int>(), "int"},
        {label_of<unsigned>(), "unsigned int"},
        {label_of<unsigned long long>(), "unsigned long long"},
        {label_of<signed char>(), "signed char"},
        {label_of<std::int64_t>(), "long"},
        {label_of<long double>(), "long double"},
        {label_of<bool>(), "bool"},
        {label_of<const char*>(), "const char*"},
        {label_of<char* const>(), "char* const"},
        {label_of<const volatile int&>(), "const volatile int&"},
        {label_of<int&&>(), "int&&"},
        {label_of<int[3]>(), "int[3]"},
        {label_of<std::string>(), "std::string"},
        {label_of<std::string_view>(), "std::string_view"},
        {label_of<std::vector<std::string>>(), "std::vector<std::string>"},
        {label_of<std::map<int, std::vector<double>>>(), "std::map<int, std::vector<double>>"},
        {label_of<std::unordered_map<std::string, int>>(), "std::unordered_map<std::string, int>"},
        {label_of<std::array<char, 4>>(), "std::array<char, 4>"},
        {label_of<std::tuple<>>(), "std::tuple<>"},
        {label_of<std::tuple<int, bool>>(), "std::tuple<int, bool>"},
        {label_of<std::pair<int, Money>>(), "std::pair<int, Money>"},
        {label_of<std::optional<std::unique_ptr<int>>>(), "std::optional<std::unique_ptr<int>>"},
        {label_of<std::variant<std::monostate, int>>(), "std::variant<std::monostate, int>"},
        {label_of<std::chrono::milliseconds>(), "std::chrono::milliseconds"},
        {label_of<Money>(), "Money"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.label, c.expected);
}

// Runs the tests registered above through run_test_body and compares results and events.
class RunTyped : public testing::Test {
protected:
    void SetUp() override {
        test_runner::install_capturing_streams();
        test_runner::configure_failure_reports(test_runner::MapEnvironment());
        (void)test_runner::take_backtrace_note();
        // Keeps events of an earlier GoogleTest case out of this one's comparison.
        events().clear();
    }

    static test_runner::CompletedTest run(std::string_view name) {
        // The lookup stays outside the thread, where an exception for an unknown name fails the
        // test instead of ending the program.
        const TestDescriptor& desc = registered(name);
        test_runner::CompletedTest done;
        // Joined at once, so the captured references stay valid while the thread runs and `done`
        // is complete when it is returned.
        std::thread([&] {
            test_runner::set_current_thread_identity(desc.name, 5);
            done = test_runner::run_test_body(desc, {});
        }).join();
        return done;
    }
};

// Every test of a list runs the body with its own type; a typed fixture is a
// fresh fixture of that type.
TEST_F(RunTyped, EachTestRunsTheBodyWithItsType) {
    // The order matters: the bodies append to one list, and the expected events below follow the
    // same sequence.
    for (const std::string_view name :
         {"outer::holds_values::int", "outer::holds_values::std::map<int, int>",
          "outer::holds_values::money", "outer::chosen_name::short", "outer::chosen_name::double",
          "outer::starts_empty::char", "outer::starts_empty::std::string", "parser::reads_sections",
          "lexer::reads_sections", "Document::keeps_order"}) {
        const test_runner::CompletedTest done = run(name);
        EXPECT_EQ(done.result, test_runner::TestResult::ok()) << name << "\n" << done.output;
    }
    // Type names and sizes are computed, as both may differ between compilers and platforms. The 1
    // in "Box sees 7 1" can be written out because sizeof(char) is 1 by definition, and the 7 is
    // the initial value of `opened`.
    EXPECT_EQ(events(), (std::vector<std::string>{
                            std::string("holds_values ") + typeid(int).name() + " " +
                                std::to_string(sizeof(int)),
                            std::string("holds_values ") + typeid(std::map<int, int>).name() + " " +
                                std::to_string(sizeof(std::map<int, int>)),
                            std::string("holds_values ") + typeid(Money).name() + " " +
                                std::to_string(sizeof(Money)),
                            "chosen_name " + std::to_string(sizeof(short)),
                            "chosen_name " + std::to_string(sizeof(double)),
                            "Box sees 7 1",
                            "Box sees 7 " + std::to_string(sizeof(std::string)),
                            "parser::reads_sections",
                            "lexer::reads_sections",
                            "Document sees first",
                        }));
}

TEST_F(RunTyped, ATypedFixtureTestFailsAsAnyOther) {
    const test_runner::CompletedTest done = run("Box::opens::short");
    EXPECT_EQ(done.result, test_runner::TestResult::failed());
    // Stops the test here if nothing was raised, as the next line dereferences the optional value.
    ASSERT_TRUE(done.raised);
    // Left is the actual value of `opened` and right the 8 from the body, in the order of the
    // macro's arguments.
    EXPECT_EQ(done.raised->message, "assertion `left == right` failed\n  left: 7\n right: 8");
}

}  // namespace

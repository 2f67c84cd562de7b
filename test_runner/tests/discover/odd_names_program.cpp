// A program whose test names hold what CMake and shells treat specially
// (spaces, quotes, semicolons, brackets, backslashes, dollar signs, a leading
// dash): TestRunnerDiscover must hand each name to --exact unchanged.
#include <array>

#include "test_runner/test_runner.hpp"

namespace {

using test_runner::TestDescriptor;
using test_runner::TestType;

void passes() {}

constexpr TestDescriptor test(std::string_view name, TestType type) {
    return {.name = name, .source_path = __FILE__, .test_type = type, .test_fn = passes};
}

constexpr TestDescriptor ignored(std::string_view name) {
    return {.name = name,
            .ignore = true,
            .ignore_message = "on purpose",
            .source_path = __FILE__,
            .test_type = TestType::unit,
            .test_fn = passes};
}

}  // namespace

int main(int argc, char** argv) {
    static constexpr std::array tests = {
        test("-starts with a dash", TestType::unit),
        test("back\\slash at the end\\", TestType::unit),
        test("brackets [a] [[b]] ]=] [==[ and unbalanced [", TestType::integration),
        ignored("ignored; [not run]"),
        test("dollar ${HOME} $ENV{PATH} $<CONFIG> @ONLY@", TestType::documentation),
        test("percent %25 %3B %5B", TestType::unknown),
        test("plain", TestType::unit),
        test("quotes \"double\" and 'single'", TestType::integration),
        test("semi;colons;; and a list [x;y]", TestType::unit),
        test("spaces  and a tab\tinside", TestType::unit),
        test("trailing space ", TestType::unit),
        test("unicode caf\xc3\xa9 \xe2\x9c\x93", TestType::unit),
    };
    return test_runner::test_main_static(argc, argv, tests);
}

// The help of the GoogleTest face: GoogleTest's shape, so that tools that
// recognise a program by its help recognise this one.
#include <string>
#include <string_view>

#include "face/gtest_command_line.hpp"

namespace test_runner {

namespace {

// Holds the help text as one raw string and hands it out as a string of its own. run_gtest_face
// writes it to stdout as it stands, so the line breaks here, the final one included, are those the
// user sees. The literal ends at the first closing parenthesis followed directly by a double
// quote, so the text itself must not contain that pair. The range given for the random seed
// repeats MAX_RANDOM_SEED and the meaning of 0 in gtest_face.cpp, and has to change along with
// them.
constexpr std::string_view HELP =
    R"(This program contains tests written using test_runner, run through its
GoogleTest face. You can use the following command line flags to control its
behavior:

Test Selection:
  --gtest_list_tests
      List the names of all tests instead of running them. The name of
      the test `parses` of the suite `ini` is "ini.parses".
  --gtest_filter=POSITIVE_PATTERNS[-NEGATIVE_PATTERNS]
      Run only the tests whose name matches one of the positive patterns
      but none of the negative patterns. '?' matches any single character;
      '*' matches any substring; ':' separates two patterns.
  --gtest_also_run_disabled_tests
      Run all disabled tests too (tests marked ignored).

Test Execution:
  --gtest_repeat=[COUNT]
      Run the tests repeatedly; use a negative count to repeat forever.
  --gtest_shuffle
      Randomize tests' orders on every iteration.
  --gtest_random_seed=[NUMBER]
      Random number seed to use for shuffling test orders (between 1 and
      99999, or 0 to use a seed based on the current time).
  --gtest_fail_fast
      Stop the run at the first failed test.

Test Output:
  --gtest_color=(yes|no|auto)
      Enable/disable colored output. The default is auto.
  --gtest_brief=1
      Only print test failures.
  --gtest_print_time=0
      Don't print the elapsed time of each test.
  --gtest_output=(json|xml)[:DIRECTORY_PATH/|:FILE_PATH]
      Generate a JSON or XML report in the given directory or with the given
      file name. FILE_PATH defaults to test_detail.xml.

Assertion Behavior:
  --gtest_break_on_failure
      Turn assertion failures into debugger break-points: a failing check
      raises SIGTRAP on the test's thread, at the check.
  --gtest_catch_exceptions=0
      Do not report exceptions as test failures. Instead, allow them
      to crash the program or throw a pop-up (on Windows).

The flags of gMock (--gmock_*) go to the gMock bridge when the program links it.
Tests run in parallel, each with its output captured, as in the runner's own
face; the settings of the runner (TEST_RUNNER_THREADS, TEST_RUNNER_SUPERVISE,
TEST_RUNNER_RETRIES, ...) apply. Without any --gtest_ flag the program takes
the runner's own command line, whose --help shows its own flags unless the
setting TEST_RUNNER_GTEST=1 is given.
)";

}  // namespace

// Each call makes a new copy, so the caller may change or move the result without touching the
// constant.
std::string gtest_help_text() {
    return std::string(HELP);
}

}  // namespace test_runner

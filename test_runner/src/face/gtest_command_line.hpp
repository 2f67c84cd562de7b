// The GoogleTest face's command line: the "--gtest_" flags, the "--gmock_"
// flags, and the help.
//
// The face is chosen by any argument that starts with "--gtest_", or by the
// setting TEST_RUNNER_GTEST=1 (under which --help shows the face's help). A
// flag is "--gtest_NAME" or "--gtest_NAME=VALUE"; a flag of yes or no given
// without a value is on, and off for a value that starts with '0', 'f' or 'F'.
// Every other argument, and a "--gtest_" flag the face does not know, is
// refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/environment.hpp"

namespace test_runner {

inline constexpr std::string_view GTEST_FACE_SETTING = "TEST_RUNNER_GTEST";

// Whether the program runs behind the GoogleTest face.
bool chooses_gtest_face(std::span<const std::string> args, const Environment& env);

enum class GtestColor { yes, no, automatic };

struct GtestDocument {
    enum class Kind { xml, json };

    Kind kind = Kind::xml;
    // As given: empty for the default file, ending in '/' for a directory.
    std::string path{};

    friend bool operator==(const GtestDocument&, const GtestDocument&) = default;
};

struct GtestOptions {
    bool list_tests = false;
    std::string filter = "*";
    bool also_run_disabled = false;
    GtestColor color = GtestColor::automatic;
    bool shuffle = false;
    // 0: a seed from the clock.
    std::uint32_t random_seed = 0;
    // Negative: forever.
    std::int64_t repeat = 1;
    bool fail_fast = false;
    bool brief = false;
    bool print_time = true;
    std::optional<GtestDocument> output{};
    bool break_on_failure = false;
    bool catch_exceptions = true;
    // The "--gmock_" arguments, as given.
    std::vector<std::string> gmock_flags{};

    friend bool operator==(const GtestOptions&, const GtestOptions&) = default;
};

struct GtestHelp {
    std::string text;
};

struct GtestRefusal {
    std::string message;
};

using GtestCommandLine = std::variant<GtestOptions, GtestHelp, GtestRefusal>;

// args[0] is the program path. --help, -h, -? and --gtest_help anywhere ask
// for the help, whatever else is given.
GtestCommandLine parse_gtest_command_line(std::span<const std::string> args);

// The help text.
std::string gtest_help_text();

// The file a document goes to: "test_detail.xml" (or .json) when no path was
// given; "{directory}/{program file name}.xml" for a path that ends in '/'.
std::string gtest_document_path(const GtestDocument& document, std::string_view program_path);

}  // namespace test_runner

// The GoogleTest face's command line.
#include "face/gtest_command_line.hpp"

#include <charconv>

namespace test_runner {

namespace {

// Decides whether the program runs behind the GoogleTest face and turns its arguments into
// options, a help text or a refusal. Parsing takes two passes: the first looks for a request for
// help, the second walks the arguments in order, keeps gMock flags as given and hands GoogleTest
// flags to one reader that fills in the options. The first argument that cannot be read ends the
// parse, and the options read so far are dropped. A separate helper works out the path of the
// report document.
constexpr std::string_view GTEST_PREFIX = "--gtest_";
constexpr std::string_view GMOCK_PREFIX = "--gmock_";
// The largest seed; seeds above it wrap around.
constexpr std::uint32_t MAX_RANDOM_SEED = 99999;

// Flags that GoogleTest's own programs take and that change nothing here:
// the tests of this runner have no death tests, and stack traces follow
// TEST_RUNNER_BACKTRACE.
constexpr std::string_view ACCEPTED_WITHOUT_EFFECT[] = {
    "death_test_style", "death_test_use_fork", "stack_trace_depth",
    "install_failure_signal_handler", "recreate_environments_when_repeating"};

// Only the first character counts, so "false" and "0" turn a flag off, while "no" and "off" leave
// it on.
bool flag_value_on(std::string_view value) {
    return value.empty() || !(value[0] == '0' || value[0] == 'f' || value[0] == 'F');
}

bool is_help(std::string_view arg) {
    return arg == "--help" || arg == "-h" || arg == "-?" || arg == "/?" || arg == "--gtest_help";
}

template <class Int>
bool parse_int(std::string_view text, Int* out) {
    if (text.empty())
        return false;
    // from_chars stops at the first character that does not fit, so "12x" reads as 12 and is
    // refused by the end check. A number out of range sets an error, and a minus sign is refused
    // for an unsigned type.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return error == std::errc() && end == text.data() + text.size();
}

std::optional<GtestColor> color_of(std::string_view value) {
    std::string lower;
    for (const char c : value)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "auto")
        return GtestColor::automatic;
    if (lower == "yes" || lower == "true" || lower == "t" || lower == "1")
        return GtestColor::yes;
    if (lower == "no" || lower == "false" || lower == "f" || lower == "0")
        return GtestColor::no;
    return std::nullopt;
}

std::optional<GtestDocument> document_of(std::string_view value) {
    GtestDocument document;
    // Only the first colon splits, so "xml:a:b.xml" gives the path "a:b.xml". Without a colon,
    // substr takes the whole value, and plain "xml" leaves the path empty, as "xml:" does.
    const std::size_t colon = value.find(':');
    const std::string_view kind = value.substr(0, colon);
    if (kind == "xml")
        document.kind = GtestDocument::Kind::xml;
    else if (kind == "json")
        document.kind = GtestDocument::Kind::json;
    else
        return std::nullopt;
    if (colon != std::string_view::npos)
        document.path = std::string(value.substr(colon + 1));
    return document;
}

GtestRefusal refuse_value(std::string_view flag, std::string_view value, std::string_view want) {
    return {"the flag --gtest_" + std::string(flag) + " takes " + std::string(want) + ", not `" +
            std::string(value) + "`"};
}

// Reads one "--gtest_" flag into options; a refusal when it is not one.
std::optional<GtestRefusal> read_flag(std::string_view arg, GtestOptions& options) {
    arg.remove_prefix(GTEST_PREFIX.size());
    // The first equals sign ends the name and later ones stay in the value: "--gtest_filter=a=b"
    // sets the filter to "a=b".
    const std::size_t equals = arg.find('=');
    const std::string_view flag = arg.substr(0, equals);
    const bool has_value = equals != std::string_view::npos;
    const std::string_view value = has_value ? arg.substr(equals + 1) : std::string_view();
    const bool on = flag_value_on(value);
    if (flag == "list_tests") {
        options.list_tests = on;
    } else if (flag == "filter") {
        options.filter = std::string(value);
    } else if (flag == "also_run_disabled_tests") {
        options.also_run_disabled = on;
    } else if (flag == "color") {
        const std::optional<GtestColor> color = color_of(value);
        if (!color)
            return refuse_value(flag, value, "yes, no or auto");
        options.color = *color;
    } else if (flag == "shuffle") {
        options.shuffle = on;
    } else if (flag == "random_seed") {
        std::uint64_t seed = 0;
        if (!parse_int(value, &seed))
            return refuse_value(flag, value, "a whole number");
        // Seeds are folded into 1 to 99999: 99999 stays, since 99998 % 99999 + 1 is 99999, and
        // 100000 becomes 1. Zero is kept apart because it asks for a seed from the clock, and 0 -
        // 1 would wrap around in the unsigned type.
        options.random_seed =
            seed == 0 ? 0 : static_cast<std::uint32_t>((seed - 1) % MAX_RANDOM_SEED + 1);
    } else if (flag == "repeat") {
        std::int64_t repeat = 0;
        if (!parse_int(value, &repeat))
            return refuse_value(flag, value, "a whole number");
        options.repeat = repeat;
    } else if (flag == "fail_fast") {
        options.fail_fast = on;
    } else if (flag == "brief") {
        options.brief = on;
    } else if (flag == "print_time") {
        options.print_time = on;
    } else if (flag == "output") {
        const std::optional<GtestDocument> document = document_of(value);
        if (!document)
            return refuse_value(flag, value, "xml[:PATH] or json[:PATH]");
        options.output = *document;
    } else if (flag == "break_on_failure") {
        options.break_on_failure = on;
    } else if (flag == "catch_exceptions") {
        options.catch_exceptions = on;
    } else {
        for (const std::string_view accepted : ACCEPTED_WITHOUT_EFFECT) {
            if (flag == accepted)
                return std::nullopt;
        }
        return GtestRefusal{"unknown flag --gtest_" + std::string(flag) +
                            " (--help lists the flags of the GoogleTest face)"};
    }
    return std::nullopt;
}

}  // namespace

bool chooses_gtest_face(std::span<const std::string> args, const Environment& env) {
    // Index 0 is the program path. A flag settles the choice before the environment is read; the
    // setting counts only when it is exactly "1".
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i].starts_with(GTEST_PREFIX))
            return true;
    }
    const std::optional<std::string> setting = env.get(GTEST_FACE_SETTING);
    return setting && *setting == "1";
}

GtestCommandLine parse_gtest_command_line(std::span<const std::string> args) {
    // subspan(1) on an empty span is undefined, so an empty argument list is passed on as it is.
    const std::span<const std::string> rest = args.empty() ? args : args.subspan(1);
    // Help is looked for before anything is parsed, so it wins even over a bad flag that stands
    // earlier.
    for (const std::string& arg : rest) {
        if (is_help(arg))
            return GtestHelp{gtest_help_text()};
    }
    GtestOptions options;
    for (const std::string& arg : rest) {
        if (arg.starts_with(GMOCK_PREFIX)) {
            options.gmock_flags.push_back(arg);
        } else if (arg.starts_with(GTEST_PREFIX)) {
            // A flag given twice is no error: the later value overwrites the earlier one.
            if (std::optional<GtestRefusal> refusal = read_flag(arg, options))
                return *refusal;
        } else {
            return GtestRefusal{"unexpected argument `" + arg +
                                "`: the GoogleTest face takes --gtest_ and --gmock_ flags only "
                                "(--help lists them)"};
        }
    }
    return options;
}

std::string gtest_document_path(const GtestDocument& document, std::string_view program_path) {
    const std::string extension = document.kind == GtestDocument::Kind::xml ? ".xml" : ".json";
    if (document.path.empty())
        return "test_detail" + extension;
    if (!document.path.ends_with('/'))
        return document.path;
    const std::size_t slash = program_path.find_last_of('/');
    std::string_view file =
        slash == std::string_view::npos ? program_path : program_path.substr(slash + 1);
    // For the path "out/" and the program "build/ini_tests.exe", an XML document goes to
    // "out/ini_tests.xml".
    if (file.ends_with(".exe"))
        file.remove_suffix(4);
    return document.path + std::string(file) + extension;
}

}  // namespace test_runner

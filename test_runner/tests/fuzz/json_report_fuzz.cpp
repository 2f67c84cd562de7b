// Fuzzes the JSON report: the lossy UTF-8 decoding agrees with an oracle;
// json_escape of any bytes holds no raw control byte and decodes back to the
// text as the lossy decoding reads it; every JsonWriter line about a test with
// fuzzed texts is one well-formed line, in one write, with the members the
// format prescribes.
//
// Input: a flags byte (bits 0-2 the result kind modulo 5, bit 3 show output,
// bit 4 an execution time follows in the next 8 bytes, little-endian
// nanoseconds, bit 5 the test has an ignore message, bit 6 the ignore flag);
// then NUL-separated texts: name, output, message, ignore message, source path.
#include <array>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sinks.hpp"
#include "core/utf8_lossy.hpp"
#include "fuzz_check.hpp"
#include "json_line_reader.hpp"
#include "report/escape.hpp"
#include "report/json_writer.hpp"
#include "utf8_oracle.hpp"

namespace test_runner {
namespace {

constexpr std::array<TestStatus, 5> STATUSES = {
    TestStatus::ok, TestStatus::failed, TestStatus::failed_with_message, TestStatus::ignored,
    TestStatus::time_limit_exceeded};

struct FuzzCase {
    TestStatus status = TestStatus::ok;
    bool show_output = false;
    bool ignore = false;
    std::optional<Duration> exec_time;
    std::array<std::string, 5> texts;  // name, output, message, ignore message, source path
    bool has_ignore_message = false;
};

FuzzCase decode(std::string_view data) {
    FuzzCase input;
    if (data.empty())
        return input;
    const auto flags = static_cast<unsigned char>(data.front());
    data.remove_prefix(1);
    input.status = STATUSES[(flags & 0x7U) % STATUSES.size()];
    input.show_output = (flags & 0x08U) != 0;
    input.has_ignore_message = (flags & 0x20U) != 0;
    input.ignore = (flags & 0x40U) != 0;
    if ((flags & 0x10U) != 0 && data.size() >= 8) {
        std::uint64_t nanoseconds = 0;
        for (std::size_t i = 0; i < 8; ++i)
            nanoseconds |= std::uint64_t{static_cast<unsigned char>(data[i])} << (8 * i);
        // A duration is never negative.
        input.exec_time = Duration(static_cast<Duration::rep>(nanoseconds >> 1));
        data.remove_prefix(8);
    }
    for (std::string& text : input.texts) {
        const std::size_t nul = data.find('\0');
        text = std::string(data.substr(0, nul));
        data = nul == std::string_view::npos ? std::string_view{} : data.substr(nul + 1);
    }
    return input;
}

// The decoding that both reports use, against the oracle.
void check_decoding(std::string_view text) {
    FUZZ_CHECK(is_valid_utf8(text) == fuzz::valid_utf8(text), "validity of " + fuzz::visible(text));
    const std::string decoded = decode_utf8_lossy(text);
    FUZZ_CHECK(decoded == fuzz::lossy_utf8(text), fuzz::visible(text) + " decodes to " +
                                                      fuzz::visible(decoded) + ", expected " +
                                                      fuzz::visible(fuzz::lossy_utf8(text)));
}

void check_escape(std::string_view text) {
    check_decoding(text);
    const std::string escaped = json_escape(text);
    for (const char c : escaped) {
        const auto byte = static_cast<unsigned char>(c);
        FUZZ_CHECK(byte >= 0x20 && byte != 0x7f,
                   "raw byte in " + fuzz::visible(escaped) + " from " + fuzz::visible(text));
    }
    FUZZ_CHECK(is_valid_utf8(escaped), "invalid UTF-8 in " + fuzz::visible(escaped));
    const std::optional<std::string> decoded = fuzz::decode_json_string(escaped);
    FUZZ_CHECK(decoded == decode_utf8_lossy(text),
               "escaped " + fuzz::visible(escaped) + " from " + fuzz::visible(text) +
                   " decodes to " + (decoded ? fuzz::visible(*decoded) : "nothing"));
}

// The seconds as the format writes them: the shortest digits that read back
// as the same double, positional, no trailing zeros.
std::string expected_seconds(Duration duration) {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(duration);
    const double seconds =
        static_cast<double>(whole.count()) + static_cast<double>((duration - whole).count()) / 1e9;
    std::array<char, 400> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), seconds,
                                      std::chars_format::fixed);
    return std::string(digits.data(), result.ptr);
}

struct Expected {
    std::string key;
    std::string value;
    bool is_text = true;
};

// Runs one writer operation and returns its members; the operation must
// succeed with exactly one write, followed by a flush, of one line.
template <class Operation>
std::vector<fuzz::JsonMember> line_of(std::string_view what, Operation operation) {
    MemorySink sink;
    JsonWriter writer(sink);
    const IoStatus status = operation(writer);
    FUZZ_CHECK(status.has_value(), std::string(what) + " failed on a memory sink");
    const std::vector<std::string>& events = sink.events();
    FUZZ_CHECK(events.size() == 2 && events[1] == "<flush>",
               std::string(what) + " did not write one line and flush");
    const std::string& line = events[0];
    FUZZ_CHECK(line.find('\n') == line.size() - 1,
               std::string(what) + " line breaks in " + fuzz::visible(line));
    const auto members = fuzz::read_json_line(line);
    FUZZ_CHECK(members.has_value(), std::string(what) + " unreadable: " + fuzz::visible(line));
    return *members;
}

void check_members(std::string_view what, const std::vector<fuzz::JsonMember>& members,
                   const std::vector<Expected>& expected) {
    std::string detail = std::string(what) + " members:";
    for (const fuzz::JsonMember& member : members)
        detail += " " + fuzz::visible(member.key) + "=" + fuzz::visible(member.value);
    FUZZ_CHECK(members.size() == expected.size(), detail);
    for (std::size_t i = 0; i < members.size(); ++i) {
        FUZZ_CHECK(
            members[i].key == expected[i].key && members[i].value == expected[i].value &&
                members[i].is_text == expected[i].is_text,
            detail + "\nexpected " + expected[i].key + "=" + fuzz::visible(expected[i].value));
    }
}

std::string result_event(TestStatus status) {
    switch (status) {
        case TestStatus::ok:
            return "ok";
        case TestStatus::ignored:
            return "ignored";
        default:
            return "failed";
    }
}

void check_writer(const FuzzCase& input) {
    const std::string& name = input.texts[0];
    const std::string& output = input.texts[1];
    const std::string& message = input.texts[2];
    const std::string& ignore_message = input.texts[3];
    const std::string& source_path = input.texts[4];
    TestDescriptor desc{.name = name, .ignore = input.ignore, .source_path = source_path};
    if (input.has_ignore_message)
        desc.ignore_message = ignore_message;
    const std::string lossy_name = decode_utf8_lossy(name);

    check_members(
        "listed",
        line_of("on_test_listed", [&](JsonWriter& w) { return w.on_test_listed(desc, "test"); }),
        {{"type", "test"},
         {"event", "discovered"},
         {"name", lossy_name},
         {"ignore", input.ignore ? "true" : "false", false},
         {"ignore_message", input.has_ignore_message ? decode_utf8_lossy(ignore_message) : ""},
         {"source_path", decode_utf8_lossy(source_path)},
         {"start_line", "0", false},
         {"start_col", "0", false},
         {"end_line", "0", false},
         {"end_col", "0", false}});
    check_members("start",
                  line_of("on_test_start", [&](JsonWriter& w) { return w.on_test_start(desc); }),
                  {{"type", "test"}, {"event", "started"}, {"name", lossy_name}});
    check_members(
        "timeout",
        line_of("on_test_timeout", [&](JsonWriter& w) { return w.on_test_timeout(desc); }),
        {{"type", "test"}, {"event", "timeout"}, {"name", lossy_name}});

    TestResult result{input.status, {}, {}};
    if (input.status == TestStatus::failed_with_message)
        result.message = message;
    // An ignored result carries the reason that its descriptor declared.
    if (input.status == TestStatus::ignored && input.has_ignore_message)
        result.ignore_message = ignore_message;
    RunTally tally;
    tally.show_output = input.show_output;
    std::vector<Expected> expected = {
        {"type", "test"}, {"name", lossy_name}, {"event", result_event(input.status)}};
    if (input.exec_time)
        expected.push_back({"exec_time", expected_seconds(*input.exec_time), false});
    if (!output.empty() && (input.show_output || input.status != TestStatus::ok))
        expected.push_back({"stdout", decode_utf8_lossy(output)});
    if (input.status == TestStatus::failed_with_message)
        expected.push_back({"message", decode_utf8_lossy(message)});
    if (input.status == TestStatus::time_limit_exceeded)
        expected.push_back({"reason", "time limit exceeded"});
    if (input.status == TestStatus::ignored && input.has_ignore_message)
        expected.push_back({"message", decode_utf8_lossy(ignore_message)});
    check_members(
        "result",
        line_of("on_test_result",
                [&](JsonWriter& w) {
                    return w.on_test_result({desc, result, input.exec_time, output}, tally);
                }),
        expected);
}

}  // namespace
}  // namespace test_runner

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace test_runner;
    // unsigned char may alias any object, so viewing the bytes as chars is sound.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check_escape(bytes);
    const FuzzCase input = decode(bytes);
    for (const std::string& text : input.texts)
        check_escape(text);
    check_writer(input);
    return 0;
}

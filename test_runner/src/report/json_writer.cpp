// The json report: one JSON object per line for every event of a run or a listing.
#include "report/json_writer.hpp"

#include <string>
#include <utility>
#include <vector>

#include "report/escape.hpp"
#include "report/number_text.hpp"

namespace test_runner {

namespace {

// One JSON object on one line; members keep the order in which they are added.
class JsonLine {
public:
    // The value may hold any bytes, since it is escaped here, but member() writes the key as it
    // stands. Keys must therefore be plain text that needs no escaping, as the literals used below
    // are.
    JsonLine& text(std::string_view key, std::string_view value) {
        member(key);
        line_ += '"';
        append_json_escaped(line_, value);
        line_ += '"';
        return *this;
    }
    JsonLine& number(std::string_view key, std::uint64_t value) {
        // The temporary string lives until raw() has copied it into line_.
        return raw(key, std::to_string(value));
    }
    JsonLine& flag(std::string_view key, bool value) { return raw(key, value ? "true" : "false"); }
    JsonLine& seconds(std::string_view key, Duration value) {
        // Written without quotes, so seconds_text must yield text that is itself a JSON number.
        return raw(key, seconds_text(value));
    }
    // An object of texts: { "key": "value", ... }.
    JsonLine& texts(std::string_view key, const std::vector<TestProperty>& members) {
        member(key);
        line_ += '{';
        // Keys are escaped here, unlike in member(), because they are data and not literals. Two
        // members a=1 and b=2 give { "a": "1", "b": "2" }, and an empty list gives { }. A repeated
        // key is written each time it occurs.
        for (std::size_t i = 0; i < members.size(); ++i) {
            line_ += i == 0 ? " \"" : ", \"";
            append_json_escaped(line_, members[i].key);
            line_ += "\": \"";
            append_json_escaped(line_, members[i].value);
            line_ += '"';
        }
        line_ += " }";
        return *this;
    }

    // The complete line; the builder is spent afterwards.
    std::string finish() {
        line_ += " }\n";
        // line_ is a member, so without the move the return would copy the whole line.
        return std::move(line_);
    }

private:
    // The separator and the key of the next member.
    void member(std::string_view key) {
        // A size of 2 means that only the opening "{ " is there, so the first member takes no
        // comma. After "type" has been added the line is longer, and "event" starts with ", ".
        line_ += line_.size() == 2 ? "\"" : ", \"";
        line_ += key;
        line_ += "\": ";
    }
    // The value goes in unquoted and unescaped, so it must already be a complete JSON value.
    JsonLine& raw(std::string_view key, std::string_view value) {
        member(key);
        line_ += value;
        return *this;
    }

    // member() recognises an empty object by the length of this opening, so the two must change
    // together.
    std::string line_ = "{ ";
};

// The three failing statuses share one event name; on_test_result tells them apart by adding a
// message or a reason. With no default case, a compiler can warn when a new status is not handled.
std::string_view result_event(TestStatus status) {
    switch (status) {
        case TestStatus::ok:
            return "ok";
        case TestStatus::ignored:
            return "ignored";
        case TestStatus::failed:
        case TestStatus::failed_with_message:
        case TestStatus::time_limit_exceeded:
            break;
    }
    return "failed";
}

}  // namespace

IoStatus JsonWriter::write_line(const std::string& line) {
    // A failed write returns here, before the flush.
    TEST_RUNNER_TRY(out_.write(line));
    return out_.flush();
}

IoStatus JsonWriter::on_list_start() {
    // Gives { "type": "suite", "event": "discovery" } and a line feed.
    return write_line(JsonLine().text("type", "suite").text("event", "discovery").finish());
}

IoStatus JsonWriter::on_test_listed(const TestDescriptor& desc, std::string_view kind) {
    // The kind becomes the "type" member as the caller gave it. "ignore_message" is present even
    // without a message, as an empty string, so "ignore" is the member that tells whether the test
    // is ignored.
    return write_line(JsonLine()
                          .text("type", kind)
                          .text("event", "discovered")
                          .text("name", desc.name)
                          .flag("ignore", desc.ignore)
                          .text("ignore_message", desc.ignore_message.value_or(""))
                          .text("source_path", desc.source_path)
                          .number("start_line", desc.start_line)
                          .number("start_col", desc.start_col)
                          .number("end_line", desc.end_line)
                          .number("end_col", desc.end_col)
                          .finish());
}

IoStatus JsonWriter::on_list_finish(const ListTally& tally) {
    // The total is the sum of tests and benchmarks; the ignored count is reported beside it and
    // not added in.
    return write_line(JsonLine()
                          .text("type", "suite")
                          .text("event", "completed")
                          .number("tests", tally.tests)
                          .number("benchmarks", tally.benchmarks)
                          .number("total", tally.tests + tally.benchmarks)
                          .number("ignored", tally.ignored)
                          .finish());
}

IoStatus JsonWriter::on_run_start(std::uint64_t test_count,
                                  std::optional<std::uint64_t> shuffle_seed) {
    JsonLine line;
    line.text("type", "suite").text("event", "started").number("test_count", test_count);
    // Tests whether there is a seed, not its value, so a seed of 0 is still written.
    if (shuffle_seed)
        line.number("shuffle_seed", *shuffle_seed);
    return write_line(line.finish());
}

IoStatus JsonWriter::on_test_start(const TestDescriptor& desc) {
    return write_line(
        JsonLine().text("type", "test").text("event", "started").text("name", desc.name).finish());
}

// This event is separate from a result over the time limit, which on_test_result reports as
// "failed" with a reason.
IoStatus JsonWriter::on_test_timeout(const TestDescriptor& desc) {
    return write_line(
        JsonLine().text("type", "test").text("event", "timeout").text("name", desc.name).finish());
}

IoStatus JsonWriter::on_test_result(const CompletedTest& test, const RunTally& tally) {
    const TestResult& result = test.result;
    JsonLine line;
    line.text("type", "test")
        .text("name", test.desc.name)
        .text("event", result_event(result.status));
    // A result reached on the third try carries "tries": 3; one reached on the first has no such
    // member.
    if (test.try_number() > 1)
        line.number("tries", test.try_number());
    if (test.exec_time)
        line.seconds("exec_time", *test.exec_time);
    // Output of a passing test needs show_output; any other status shows it whenever there is
    // some, a test over its time limit included.
    if (!test.output.empty() && (tally.show_output || result.status != TestStatus::ok)) {
        line.text("stdout", test.output);
    }
    // At most one of these members is added. A plain failed status gets neither, and an ignored
    // test has a message only if one was given.
    if (result.status == TestStatus::failed_with_message) {
        line.text("message", result.message);
    } else if (result.status == TestStatus::time_limit_exceeded) {
        line.text("reason", "time limit exceeded");
    } else if (result.status == TestStatus::ignored && result.ignore_message) {
        line.text("message", *result.ignore_message);
    }
    if (!test.properties.empty())
        line.texts("properties", test.properties);
    return write_line(line.finish());
}

IoResult<bool> JsonWriter::on_run_finish(const RunTally& tally) {
    // Only failures count against the run, so one with no tests, or with ignored ones only, is
    // "ok".
    const bool success = tally.failed == 0;
    JsonLine line;
    line.text("type", "suite")
        .text("event", success ? "ok" : "failed")
        .number("passed", tally.passed)
        .number("failed", tally.failed)
        .number("ignored", tally.ignored)
        .number("measured", tally.measured)
        .number("filtered_out", tally.filtered_out);
    if (tally.elapsed)
        line.seconds("exec_time", *tally.elapsed);
    // When the line cannot be written the caller gets the error instead of the verdict.
    TEST_RUNNER_TRY(write_line(line.finish()));
    return success;
}

}  // namespace test_runner

// GoogleTest's JSON documents.
#include "face/gtest_json_document.hpp"

#include "report/escape.hpp"

namespace test_runner {

namespace {

// Members of one object, written with the indentation of its depth; the
// caller closes the object.
class JsonObject {
public:
    // Writes straight into out, which nested objects share, so the order of the calls is the order
    // of the document. At depth 0 members are indented by 2 spaces and the closing brace by none;
    // at depth 2 by 6 and 4.
    JsonObject(std::string& out, std::size_t depth) : out_(out), indent_(2 * depth + 2, ' ') {
        out_ += "{\n";
    }

    // The value is escaped but the name is not, so names must be plain text that needs no
    // escaping.
    void text(std::string_view name, std::string_view value) {
        key(name);
        out_ += '"';
        append_json_escaped(out_, value);
        out_ += '"';
    }
    void number(std::string_view name, std::size_t value) {
        key(name);
        out_ += std::to_string(value);
    }
    // The name of an array member; the caller writes its items.
    void array(std::string_view name) {
        // Leaves the bracket open: array_items must follow, before any other member, to write the
        // items and the closing bracket.
        key(name);
        out_ += "[";
    }
    // Must be called once, after the last member. There is no destructor to do it, and without the
    // call the document lacks a brace.
    void close() {
        out_ += "\n";
        out_.append(indent_.size() - 2, ' ');
        out_ += "}";
    }
    const std::string& indent() const { return indent_; }

private:
    void key(std::string_view name) {
        // The comma is written ahead of each member but the first, so the last one has none after
        // it, which JSON would not allow.
        if (!first_)
            out_ += ",\n";
        first_ = false;
        out_ += indent_;
        out_ += '"';
        out_ += name;
        out_ += "\": ";
    }

    std::string& out_;
    std::string indent_;
    bool first_ = true;
};

// Items of an array opened by JsonObject::array at depth; each item is an
// object at depth + 1.
template <class Items, class Write>
void array_items(std::string& out, std::size_t depth, const Items& items, Write write) {
    // Callers pass one more than the depth of the object that opened the array. For an object at
    // depth 0 that is 1: the items are indented by 4 spaces, and the closing bracket by 2, in line
    // with the member's name.
    const std::string indent(2 * depth + 2, ' ');
    bool first = true;
    for (const auto& item : items) {
        out += first ? "\n" : ",\n";
        first = false;
        out += indent;
        write(item);
    }
    // Also reached without items: the array is then a bracket, a line break and a bracket, which
    // is still valid JSON.
    out += "\n";
    out.append(indent.size() - 2, ' ');
    out += "]";
}

std::string json_seconds(Duration time) {
    return gtest_seconds(time) + "s";
}

// Shared by the listing and the results, so a case begins with the same three members in both.
void case_place(JsonObject& object, const GtestCase& one) {
    object.text("name", one.name.name);
    object.text("file", one.desc->source_path);
    object.number("line", one.desc->start_line);
}

}  // namespace

std::string gtest_json_listing(std::span<const GtestSuite> suites) {
    // Counted beforehand because the total is written ahead of the suites.
    std::size_t tests = 0;
    for (const GtestSuite& suite : suites)
        tests += suite.cases.size();
    std::string out;
    JsonObject run(out, 0);
    run.number("tests", tests);
    run.text("name", "AllTests");
    run.array("testsuites");
    // The callbacks append to the same string while run is still open, so run may be closed only
    // after this call has returned.
    array_items(out, 1, suites, [&out](const GtestSuite& suite) {
        JsonObject object(out, 2);
        object.text("name", suite.name);
        object.number("tests", suite.cases.size());
        object.array("testsuite");
        array_items(out, 3, suite.cases, [&out](const GtestCase& one) {
            JsonObject test(out, 4);
            case_place(test, one);
            test.close();
        });
        object.close();
    });
    run.close();
    out += "\n";
    return out;
}

std::string gtest_json_results(const GtestRunRecord& run) {
    // One flat list of all cases, so that count_of gives the totals for the whole run as it does
    // for a single suite below.
    std::vector<GtestCase> all;
    for (const GtestSuite& suite : run.suites)
        all.insert(all.end(), suite.cases.begin(), suite.cases.end());
    std::string out;
    JsonObject top(out, 0);
    top.number("tests", all.size());
    top.number("failures", count_of(all, GtestOutcome::failed));
    top.number("disabled", count_of(all, GtestOutcome::disabled));
    top.number("errors", 0);
    top.text("timestamp", gtest_utc_timestamp(run.started));
    top.text("time", json_seconds(run.elapsed));
    top.text("name", "AllTests");
    top.array("testsuites");
    array_items(out, 1, run.suites, [&out, &run](const GtestSuite& suite) {
        JsonObject object(out, 2);
        object.text("name", suite.name);
        object.number("tests", suite.cases.size());
        object.number("failures", count_of(suite.cases, GtestOutcome::failed));
        object.number("disabled", count_of(suite.cases, GtestOutcome::disabled));
        object.number("skipped", count_of(suite.cases, GtestOutcome::skipped));
        object.number("errors", 0);
        object.text("timestamp", gtest_utc_timestamp(first_start(suite.cases, run.started)));
        object.text("time", json_seconds(total_time(suite.cases)));
        object.array("testsuite");
        array_items(out, 3, suite.cases, [&out](const GtestCase& one) {
            JsonObject test(out, 4);
            case_place(test, one);
            // A disabled case reads NOTRUN and SUPPRESSED, a skipped one RUN and SKIPPED. Passed
            // and failed cases both read RUN and COMPLETED; what tells them apart is the
            // "failures" member.
            const bool ran = one.outcome != GtestOutcome::disabled;
            test.text("status", ran ? "RUN" : "NOTRUN");
            test.text("result", one.outcome == GtestOutcome::disabled  ? "SUPPRESSED"
                                : one.outcome == GtestOutcome::skipped ? "SKIPPED"
                                                                       : "COMPLETED");
            test.text("timestamp", gtest_utc_timestamp(one.started));
            test.text("time", json_seconds(one.time));
            test.text("classname", one.name.suite);
            // The member is left out altogether when there are no failures, not written as an
            // empty array.
            if (!one.failures.empty()) {
                test.array("failures");
                array_items(out, 5, one.failures, [&out](const GtestFailure& failure) {
                    JsonObject item(out, 6);
                    item.text("failure", failure.place() + "\n" + failure.message);
                    item.text("type", "");
                    item.close();
                });
            }
            if (one.outcome == GtestOutcome::skipped) {
                test.array("skipped");
                // A case has one skip reason, so the case itself, seen as a span of length 1,
                // serves as the single item and array_items can do the layout.
                array_items(out, 5, std::span<const GtestCase>(&one, 1),
                            [&out](const GtestCase& skipped) {
                                JsonObject item(out, 6);
                                // The message begins with the place of the test's declaration, as
                                // in "a.cpp:12", and the reason follows on the next line.
                                item.text("message", std::string(skipped.desc->source_path) + ":" +
                                                         std::to_string(skipped.desc->start_line) +
                                                         "\n" + skipped.skip_reason);
                                item.close();
                            });
            }
            test.close();
        });
        object.close();
    });
    top.close();
    out += "\n";
    return out;
}

}  // namespace test_runner

// Texts that both console formats share.
#include "report/report_text.hpp"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "core/utf8_lossy.hpp"
#include "report/number_text.hpp"

namespace test_runner {
namespace {

// Builds the texts of the console formats and writes the two that go out in pieces. Most functions
// append to a caller's string or return a new one; write_section and write_summary send theirs to
// a ConsoleOutput and stop at the first failed write. section_text and write_section share
// heading_line, output_blocks, sorted_names and name_line, which keeps their results alike. Output
// blocks keep the order of the list, while the names under them are sorted.
std::string_view test_type_word(TestType type) {
    switch (type) {
        case TestType::unit:
            return "unit";
        case TestType::integration:
            return "integration";
        case TestType::documentation:
            return "doc";
        case TestType::unknown:
            break;
    }
    return "unknown";
}

void append_seconds(std::string& out, Duration time, int decimals) {
    append_fixed_seconds(out, time, decimals);
    out += 's';
}

// The leading line break sets the heading off with a blank line: "failures" becomes
// "\nfailures:\n".
std::string heading_line(std::string_view heading) {
    std::string line = "\n";
    line += heading;
    line += ":\n";
    return line;
}

// The output blocks of the entries that printed something, in list order.
std::string output_blocks(const std::vector<TestOutput>& entries) {
    std::string blocks;
    for (const TestOutput& entry : entries) {
        // A test that printed nothing gets no block, but sorted_names still lists it.
        if (entry.output.empty())
            continue;
        blocks += "---- ";
        blocks += entry.desc.name;
        blocks += " stdout ----\n";
        blocks += decode_utf8_lossy(entry.output);
        // Added even when the output already ends its line, which then leaves a blank line after
        // the block. Without it, output that lacks a final line break would run into the next
        // header.
        blocks += '\n';
    }
    return blocks;
}

// The names in ascending byte order (char_traits<char> compares as unsigned char).
std::vector<std::string_view> sorted_names(const std::vector<TestOutput>& entries) {
    // The views borrow the names reached through entries, so they must not be kept longer than
    // those. The callers use them up within one loop.
    std::vector<std::string_view> names;
    names.reserve(entries.size());
    for (const TestOutput& entry : entries)
        names.push_back(entry.desc.name);
    std::sort(names.begin(), names.end());
    return names;
}

std::string name_line(std::string_view name) {
    std::string line = "    ";
    line += name;
    line += '\n';
    return line;
}

// Every count but 1 takes the "s", so 0 gives "0 tests".
void append_counted_noun(std::string& out, std::uint64_t count, std::string_view noun) {
    append_count(out, count);
    out += ' ';
    out += noun;
    if (count != 1)
        out += 's';
}

}  // namespace

void append_count(std::string& out, std::uint64_t count) {
    // The largest uint64_t has 20 digits, so 24 characters always hold the count.
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, count);
    if (ec == std::errc())
        out.append(buf, end);
}

void append_test_time(std::string& out, Duration time) {
    append_seconds(out, time, 3);
}

std::string test_time_text(Duration time) {
    std::string text;
    append_test_time(text, time);
    return text;
}

std::string run_time_text(Duration time) {
    std::string text;
    append_seconds(text, time, 2);
    return text;
}

// The critical time is compared first, because a time past both thresholds must come out red. With
// warn at 100 ms and critical at 200 ms, 250 ms is red, 150 ms is yellow and 50 ms has no colour.
std::optional<unsigned> time_piece_color(Duration time, const TimeThreshold& threshold) {
    // Nanosecond counts order the same way as (whole seconds, nanoseconds) pairs.
    if (time >= threshold.critical)
        return color_red;
    if (time >= threshold.warn)
        return color_yellow;
    return std::nullopt;
}

void append_name_piece(std::string& out, const TestDescriptor& desc) {
    out += "test ";
    out += desc.name;
    if (!desc.ignore) {
        std::string_view mode;
        // At most one mode is shown, and the order of the checks decides which: a test with both
        // should_panic and compile_fail set reads "should panic". With compile_fail alone, a test
        // named a gives "test a - compile fail ... ".
        if (!desc.should_panic.is_no()) {
            mode = "should panic";
        } else if (desc.compile_fail) {
            mode = "compile fail";
        } else if (desc.no_run) {
            mode = "compile";
        }
        if (!mode.empty()) {
            out += " - ";
            out += mode;
        }
    }
    out += " ... ";
}

std::string run_header(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) {
    std::string header = "\nrunning ";
    append_count(header, test_count);
    header += test_count == 1 ? " test" : " tests";
    // This asks whether a seed is present, not whether it is nonzero, so a seed of 0 is printed
    // too.
    if (shuffle_seed) {
        header += " (shuffle seed: ";
        append_count(header, *shuffle_seed);
        header += ')';
    }
    header += '\n';
    return header;
}

std::string timeout_line(const TestDescriptor& desc) {
    std::string line = "test ";
    line += desc.name;
    line += " has been running for over 60 seconds\n";
    return line;
}

// Begins with ". " because it continues the line after the coloured verdict, as in "test result:
// ok. 3 passed; 0 failed; ...".
std::string summary_counts_text(const RunTally& tally) {
    std::string text = ". ";
    append_count(text, tally.passed);
    text += " passed; ";
    append_count(text, tally.failed);
    text += " failed; ";
    append_count(text, tally.ignored);
    text += " ignored; ";
    append_count(text, tally.measured);
    text += " measured; ";
    append_count(text, tally.filtered_out);
    text += " filtered out";
    return text;
}

IoResult<bool> write_summary(ConsoleOutput& out, const RunTally& tally) {
    // Only failures count against the run: one with no tests, or with ignored tests only, is a
    // success.
    const bool success = tally.failed == 0;
    TEST_RUNNER_TRY(out.plain("\ntest result: "));
    if (success) {
        TEST_RUNNER_TRY(out.colored("ok", color_green));
    } else {
        TEST_RUNNER_TRY(out.colored("FAILED", color_red));
    }
    TEST_RUNNER_TRY(out.plain(summary_counts_text(tally)));
    // A tally without an elapsed time leaves this part out. 12.5 ms gives "; finished in 0.01s".
    if (tally.elapsed) {
        TEST_RUNNER_TRY(out.plain("; finished in " + run_time_text(*tally.elapsed)));
    }
    TEST_RUNNER_TRY(out.plain("\n\n"));
    return success;
}

// For "failures" with entries b, which printed "x", and a, which printed nothing, the text is
// "\nfailures:\n\n---- b stdout ----\nx\n\nfailures:\n    a\n    b\n".
std::string section_text(std::string_view heading, const std::vector<TestOutput>& entries) {
    const std::string heading_text = heading_line(heading);
    const std::string blocks = output_blocks(entries);
    std::string text = heading_text;
    if (!blocks.empty()) {
        text += '\n';
        text += blocks;
    }
    text += heading_text;
    for (std::string_view name : sorted_names(entries))
        text += name_line(name);
    return text;
}

// The pieces and their order must match section_text, so a change to one belongs in the other. A
// failed write leaves the section cut off at that piece.
IoStatus write_section(ConsoleOutput& out, std::string_view heading,
                       const std::vector<TestOutput>& entries) {
    const std::string heading_text = heading_line(heading);
    TEST_RUNNER_TRY(out.plain(heading_text));
    const std::string blocks = output_blocks(entries);
    if (!blocks.empty()) {
        TEST_RUNNER_TRY(out.plain("\n"));
        TEST_RUNNER_TRY(out.plain(blocks));
    }
    TEST_RUNNER_TRY(out.plain(heading_text));
    for (std::string_view name : sorted_names(entries))
        TEST_RUNNER_TRY(out.plain(name_line(name)));
    return {};
}

std::string flaky_section_text(const std::vector<FlakyTest>& flaky) {
    if (flaky.empty())
        return {};
    // Sorting pointers avoids copying the descriptors and leaves the caller's list in its own
    // order.
    std::vector<const FlakyTest*> sorted;
    sorted.reserve(flaky.size());
    for (const FlakyTest& test : flaky)
        sorted.push_back(&test);
    // The stable sort keeps tests that share a name in the order of their results.
    std::stable_sort(sorted.begin(), sorted.end(), [](const FlakyTest* a, const FlakyTest* b) {
        return a->desc.name < b->desc.name;
    });
    std::string text = "\nflaky tests:\n";
    for (const FlakyTest* test : sorted) {
        text += "    ";
        text += test->desc.name;
        text += " (passed on try ";
        append_count(text, test->passed_on_try);
        text += ")\n";
    }
    return text;
}

// One test and no benchmarks give "1 test, 0 benchmarks\n".
std::string list_count_line(const ListTally& tally) {
    std::string line;
    append_counted_noun(line, tally.tests, "test");
    line += ", ";
    append_counted_noun(line, tally.benchmarks, "benchmark");
    line += '\n';
    return line;
}

void append_listed_line(std::string& out, const TestDescriptor& desc, std::string_view kind,
                        ListLine shape) {
    out += desc.name;
    out += ": ";
    out += kind;
    // Both shapes other than plain carry the type, so the one with the place extends the one with
    // the type.
    if (shape != ListLine::plain) {
        out += ' ';
        out += test_type_word(desc.test_type);
    }
    out += '\n';
    // The place gets its own line, so the entry's line still ends with the kind and the type for
    // programs that read them from its end: "a: test unit\n    at t.cpp:12\n".
    if (shape == ListLine::with_type_and_place) {
        out += "    at ";
        out += desc.source_path;
        out += ':';
        out += std::to_string(desc.start_line);
        out += '\n';
    }
}

}  // namespace test_runner

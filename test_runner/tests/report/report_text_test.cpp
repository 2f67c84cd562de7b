/*
 * Pins down, byte for byte, the texts a console report is made of: times, counts, headers, name
 * pieces, sections and the summary. Functions that return or append text are checked against
 * literal strings. Functions that write go through a ConsoleOutput over a recording sink or
 * terminal, so the tests see the split into writes and flushes as well as the text. ConsoleOutput
 * itself is tested last: it holds the pieces of a line until the line ends, and it must stop at
 * the first operation that fails.
 */
#include "report/report_text.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/sinks.hpp"
#include "recording_terminal.hpp"

namespace test_runner {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

TEST(TimeTexts, ThreeDecimalsForTestsTwoForRuns) {
    struct Case {
        std::int64_t nanos;
        std::string test_time;
        std::string run_time;
    };
    // Each text is rounded on its own from the full time, not from the other text: 4'999'999 ns
    // gives "0.005s" with three decimals but "0.00s" with two, where rounding 0.005 again could
    // have given 0.01. The largest value, 9223372036.854775807 s, ends in .855 and .85 for the
    // same reason.
    const std::vector<Case> cases = {
        {0, "0.000s", "0.00s"},
        {12'345'000, "0.012s", "0.01s"},
        {10'000'000, "0.010s", "0.01s"},
        {4'999'999, "0.005s", "0.00s"},  // under 5 ms
        {5'000'000, "0.005s", "0.01s"},  // 0.005 as a double lies just above the half
        {500'000, "0.001s", "0.00s"},
        {999'999'999, "1.000s", "1.00s"},
        {1'500'000'000, "1.500s", "1.50s"},
        {3'600'000'000'001, "3600.000s", "3600.00s"},
        // Exact halves of the double: rounded to the even digit.
        {125'000'000, "0.125s", "0.12s"},
        {375'000'000, "0.375s", "0.38s"},
        {62'500'000, "0.062s", "0.06s"},
        // Not exact in binary: the double's own value decides.
        {2'675'000'000, "2.675s", "2.67s"},
        {1'995'000'000, "1.995s", "2.00s"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036.855s", "9223372036.85s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(test_time_text(nanoseconds(c.nanos)), c.test_time) << c.nanos;
        EXPECT_EQ(run_time_text(nanoseconds(c.nanos)), c.run_time) << c.nanos;
    }
}

// The append functions add to the caller's string and must not clear it, since a report line is
// built up from several such pieces.
TEST(TimeTexts, AppendKeepsWhatIsThere) {
    std::string text = " <";
    append_test_time(text, milliseconds(12));
    EXPECT_EQ(text, " <0.012s");
}

TEST(AppendCount, UnsignedDecimal) {
    std::string text = "n=";
    append_count(text, 0);
    text += ',';
    append_count(text, 1234567890);
    text += ',';
    // The largest 64-bit value has 20 digits, and a detour through a signed type would turn it
    // into -1.
    append_count(text, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(text, "n=0,1234567890,18446744073709551615");
}

TEST(TimePieceColor, RedAtCriticalYellowAtWarn) {
    const TimeThreshold integration = {milliseconds(500), milliseconds(1000)};
    // Taken from the default options rather than written out, so the cases below also fix those
    // defaults: yellow from 60 s and red from 120 s for a test of unknown type.
    const TimeThreshold unknown = TestTimeOptions{}.threshold_for(TestType::unknown);
    struct Case {
        TimeThreshold threshold;
        Duration time;
        std::optional<unsigned> color;
    };
    // Both limits belong to the higher level: exactly 500 ms is already yellow and exactly 1000 ms
    // already red, while one nanosecond less stays a level below. Red has to be decided first,
    // because a time at the critical limit is past the warning limit too.
    const std::vector<Case> cases = {
        {integration, nanoseconds(0), std::nullopt},
        {integration, milliseconds(500) - nanoseconds(1), std::nullopt},
        {integration, milliseconds(500), color_yellow},
        {integration, milliseconds(1000) - nanoseconds(1), color_yellow},
        {integration, milliseconds(1000), color_red},
        {integration, seconds(5), color_red},
        {unknown, seconds(60) - nanoseconds(1), std::nullopt},
        {unknown, seconds(60), color_yellow},
        {unknown, seconds(120) - nanoseconds(1), color_yellow},
        {unknown, seconds(120), color_red},
        // Same whole seconds: the nanoseconds decide.
        {{seconds(1) + nanoseconds(5), seconds(2) + nanoseconds(5)},
         seconds(1) + nanoseconds(4),
         std::nullopt},
        {{seconds(1) + nanoseconds(5), seconds(2) + nanoseconds(5)},
         seconds(2) + nanoseconds(5),
         color_red},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(time_piece_color(c.time, c.threshold), c.color) << c.time.count();
    }
}

// Only a count of exactly 1 takes the singular; 0 is plural. The seed part appears only when there
// is a seed, and the largest one must print as an unsigned number.
TEST(RunHeader, CountSingularAndSeed) {
    EXPECT_EQ(run_header(0, std::nullopt), "\nrunning 0 tests\n");
    EXPECT_EQ(run_header(1, std::nullopt), "\nrunning 1 test\n");
    EXPECT_EQ(run_header(2, std::nullopt), "\nrunning 2 tests\n");
    EXPECT_EQ(run_header(2, 7), "\nrunning 2 tests (shuffle seed: 7)\n");
    EXPECT_EQ(run_header(1, 18446744073709551615u),
              "\nrunning 1 test (shuffle seed: 18446744073709551615)\n");
}

TEST(NamePiece, TestModeOnlyWhenNotIgnored) {
    struct Case {
        TestDescriptor desc;
        std::string expected;
    };
    // A test gets one mode at most, even with several flags set. An ignored test gets none, as the
    // last two cases show with should_panic and no_run.
    const std::vector<Case> cases = {
        {{.name = "plain"}, "test plain ... "},
        {{.name = "p", .should_panic = ShouldPanic::yes()}, "test p - should panic ... "},
        {{.name = "p", .should_panic = ShouldPanic::with_message("boom")},
         "test p - should panic ... "},
        {{.name = "c", .compile_fail = true}, "test c - compile fail ... "},
        {{.name = "n", .no_run = true}, "test n - compile ... "},
        // should panic comes before compile fail, which comes before compile.
        {{.name = "all", .should_panic = ShouldPanic::yes(), .compile_fail = true, .no_run = true},
         "test all - should panic ... "},
        {{.name = "cn", .compile_fail = true, .no_run = true}, "test cn - compile fail ... "},
        {{.name = "ig", .ignore = true, .should_panic = ShouldPanic::yes()}, "test ig ... "},
        {{.name = "ig", .ignore = true, .ignore_message = "slow", .no_run = true}, "test ig ... "},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, because append_name_piece adds to what is there.
        std::string text;
        append_name_piece(text, c.desc);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(TimeoutLine, NamesTheTest) {
    EXPECT_EQ(timeout_line({.name = "slow_one"}),
              "test slow_one has been running for over 60 seconds\n");
}

TEST(SummaryCounts, EveryCountInOrder) {
    // Each count has a different value, so two fields printed in each other's place would show.
    RunTally tally;
    tally.passed = 1;
    tally.failed = 2;
    tally.ignored = 3;
    tally.measured = 4;
    tally.filtered_out = 5;
    EXPECT_EQ(summary_counts_text(tally),
              ". 1 passed; 2 failed; 3 ignored; 4 measured; 5 filtered out");
}

TEST(WriteSummary, VerdictWordAndRunTime) {
    RunTally ok_tally;
    ok_tally.passed = 2;
    // 3 ms is below half of a hundredth of a second, so the summary shows a finished run as
    // "0.00s" and still prints the piece.
    ok_tally.elapsed = milliseconds(3);
    RecordingTerminal terminal;
    // The same object serves as the sink for text and as the terminal for colour changes, which
    // puts both into one event list in their true order. A null second argument, as in the second
    // half, turns colour off.
    ConsoleOutput out(terminal, &terminal);
    const auto verdict = write_summary(out, ok_tally);
    ASSERT_TRUE(verdict.has_value());
    EXPECT_TRUE(*verdict);
    // The summary goes out as five pieces with a flush after each. Joining two of them would leave
    // the text the same but change these events.
    EXPECT_EQ(terminal.events(),
              ExpectedPieces(true)
                  .plain("\ntest result: ")
                  .colored("ok", color_green)
                  .plain(". 2 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out")
                  .plain("; finished in 0.00s")
                  .plain("\n\n")
                  .events());

    // The elapsed time is left unset here, and a single failure is enough to turn the verdict to
    // false.
    RunTally failed_tally;
    failed_tally.failed = 1;
    MemorySink sink;
    ConsoleOutput plain_out(sink, nullptr);
    const auto failed_verdict = write_summary(plain_out, failed_tally);
    ASSERT_TRUE(failed_verdict.has_value());
    EXPECT_FALSE(*failed_verdict);
    // Without a run time there is no "; finished in" piece.
    EXPECT_EQ(
        sink.text(),
        "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out\n\n");
}

TestOutput entry(std::string_view name, std::string output) {
    return {{.name = name}, std::move(output)};
}

TEST(Section, TextAndPiecesAgree) {
    // The UTF-8 form of U+FFFD, which stands in for bytes that are not valid UTF-8. In the last
    // case the lone \xff becomes one such character, and so does the cut-off pair \xe2\x80 as a
    // whole.
    const std::string replacement = "\xef\xbf\xbd";
    struct Case {
        std::string heading;
        std::vector<TestOutput> entries;
        std::string expected;
    };
    // Output blocks keep the order of the entries, while the list of names below them is sorted:
    // b, c, a gives blocks for b and a, then names a, b, c. An entry with empty output has no
    // block but is still named. One newline follows each output whatever it ends with, so "from
    // b\n" leaves an empty line and "from a" does not.
    const std::vector<Case> cases = {
        {"failures", {}, "\nfailures:\n\nfailures:\n"},
        {"successes",
         {entry("b", ""), entry("a", "")},
         "\nsuccesses:\n\nsuccesses:\n    a\n    b\n"},
        {"successes",
         {entry("b", "from b\n"), entry("c", ""), entry("a", "from a")},
         "\nsuccesses:\n\n---- b stdout ----\nfrom b\n\n---- a stdout ----\nfrom a\n"
         "\nsuccesses:\n    a\n    b\n    c\n"},
        // Byte order: upper case before lower case, multibyte names last.
        {"failures (time limit exceeded)",
         {entry("\xc3\xa9t\xc3\xa9", ""), entry("zeta", ""), entry("Zeta", "")},
         "\nfailures (time limit exceeded):\n\nfailures (time limit exceeded):\n"
         "    Zeta\n    zeta\n    \xc3\xa9t\xc3\xa9\n"},
        {"failures",
         {entry("bad", "a\xffz\xe2\x80")},
         "\nfailures:\n\n---- bad stdout ----\na" + replacement + "z" + replacement +
             "\n\nfailures:\n    bad\n"},
    };
    // Each case runs through both the function that returns the section and the one that writes it
    // in pieces, so the two can't drift apart.
    for (const auto& c : cases) {
        EXPECT_EQ(section_text(c.heading, c.entries), c.expected);

        MemorySink sink;
        ConsoleOutput out(sink, nullptr);
        ASSERT_TRUE(write_section(out, c.heading, c.entries).has_value());
        EXPECT_EQ(sink.text(), c.expected);
    }
}

TEST(Section, WrittenPieceByPiece) {
    MemorySink sink;
    ConsoleOutput out(sink, nullptr);
    ASSERT_TRUE(
        write_section(out, "failures", {entry("b", "out b\n"), entry("a", "out a\n")}).has_value());
    // All output blocks go out together as one piece, but each name in the sorted list is a piece
    // of its own with its own flush.
    EXPECT_EQ(sink.events(),
              ExpectedPieces(false)
                  .plain("\nfailures:\n")
                  .plain("\n")
                  .plain("---- b stdout ----\nout b\n\n---- a stdout ----\nout a\n\n")
                  .plain("\nfailures:\n")
                  .plain("    a\n")
                  .plain("    b\n")
                  .events());
}

TEST(FlakySection, NamesInByteOrderWithTheirTries) {
    // Without flaky tests there is no section at all, not even its heading.
    EXPECT_EQ(flaky_section_text({}), "");
    // The two entries named "b" differ only in their tries, 2 and then 3, so a sort that doesn't
    // keep equal names in order could swap them.
    const std::vector<FlakyTest> flaky = {{{.name = "b"}, 2},
                                          {{.name = "\xc3\xa9t\xc3\xa9"}, 4},
                                          {{.name = "Z"}, 3},
                                          {{.name = "a"}, 12},
                                          {{.name = "b"}, 3}};
    // Bytes compare unsigned, so UTF-8 comes after ASCII; the same name twice
    // keeps the order of the results.
    EXPECT_EQ(flaky_section_text(flaky),
              "\nflaky tests:\n"
              "    Z (passed on try 3)\n"
              "    a (passed on try 12)\n"
              "    b (passed on try 2)\n"
              "    b (passed on try 3)\n"
              "    \xc3\xa9t\xc3\xa9 (passed on try 4)\n");
}

TEST(ListCountLine, SingularForOne) {
    struct Case {
        ListTally tally;
        std::string expected;
    };
    // Each word takes its own singular or plural. The third number of a tally doesn't show in the
    // line: {2, 0, 1} still reads as 2 tests, 0 benchmarks.
    const std::vector<Case> cases = {
        {{0, 0, 0}, "0 tests, 0 benchmarks\n"}, {{1, 0, 0}, "1 test, 0 benchmarks\n"},
        {{2, 0, 1}, "2 tests, 0 benchmarks\n"}, {{1, 1, 0}, "1 test, 1 benchmark\n"},
        {{0, 3, 0}, "0 tests, 3 benchmarks\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list_count_line(c.tally), c.expected);
}

TEST(ConsoleOutput, ColouredWordAndFailures) {
    RecordingTerminal terminal;
    ConsoleOutput out(terminal, &terminal);
    ASSERT_TRUE(out.plain("a").has_value());
    ASSERT_TRUE(out.colored("ok", color_green).has_value());
    EXPECT_EQ(terminal.text(), "a<fg 2>ok<reset>");
    EXPECT_EQ(terminal.events(),
              ExpectedPieces(true).plain("a").colored("ok", color_green).events());

    // Each of the four steps of a coloured word can fail; nothing follows it.
    const std::vector<std::string> full =
        ExpectedPieces(true).colored("FAILED", color_red).events();
    // Each successful operation leaves one event, so a failure at operation n must leave exactly
    // the first n events of the full list. With n = 2 the colour change and the word are there,
    // but neither the reset nor the flush.
    for (std::size_t n = 0; n < full.size(); ++n) {
        RecordingTerminal failing;
        failing.fail_from_operation(n, 28);
        ConsoleOutput failing_out(failing, &failing);
        const IoStatus status = failing_out.colored("FAILED", color_red);
        ASSERT_FALSE(status.has_value()) << n;
        EXPECT_EQ(status.error(), IoError{28});
        EXPECT_EQ(failing.events(),
                  std::vector<std::string>(full.begin(), full.begin() + static_cast<long>(n)));
    }
}

// The pieces of a line wait until the line ends: one write, then a flush. With
// colour on, the colour changes go to the terminal as they come, so the text
// before a coloured word is written just before it.
TEST(ConsoleOutput, ALineGoesOutWhole) {
    MemorySink sink;
    ConsoleOutput out(sink, nullptr);
    out.add("test a ... ");
    // add_colored returns a status because with colour on it writes at once. Without a terminal it
    // only adds the word to the pending line, so the sink has no events yet.
    ASSERT_TRUE(out.add_colored("ok", color_green).has_value());
    out.add(" <0.001s>");
    EXPECT_EQ(sink.events(), std::vector<std::string>{});
    ASSERT_TRUE(out.plain("\n").has_value());
    EXPECT_EQ(sink.events(), (std::vector<std::string>{"test a ... ok <0.001s>\n", "<flush>"}));
    // Nothing pending: a flush writes nothing.
    ASSERT_TRUE(out.flush().has_value());
    EXPECT_EQ(sink.events().back(), "<flush>");
    // The write and flush of the line, plus the flush just asked for; an empty write would make a
    // fourth event.
    EXPECT_EQ(sink.events().size(), 3U);

    RecordingTerminal terminal;
    ConsoleOutput colored_out(terminal, &terminal);
    colored_out.add("test a ... ");
    ASSERT_TRUE(colored_out.add_colored("ok", color_green).has_value());
    ASSERT_TRUE(colored_out.plain("\n").has_value());
    EXPECT_EQ(terminal.events(), (std::vector<std::string>{"test a ... ", "<fg 2>", "ok", "<reset>",
                                                           "\n", "<flush>"}));

    // A line whose write failed is dropped, not sent again with the next one.
    MemorySink failing;
    // The very first write fails, at the point where the line ends and its pieces are sent.
    failing.fail_from_write(0, 28);
    ConsoleOutput failing_out(failing, nullptr);
    failing_out.add("test a ... ");
    const IoStatus status = failing_out.plain("ok\n");
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error(), IoError{28});
    // Moves the failure far beyond the writes made here, so the next line gets through and shows
    // whether anything of the failed one was still pending.
    failing.fail_from_write(99, 28);
    ASSERT_TRUE(failing_out.plain("next\n").has_value());
    EXPECT_EQ(failing.text(), "next\n");
}

}  // namespace
}  // namespace test_runner

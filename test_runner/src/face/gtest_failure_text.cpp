// A finished test's failures as GoogleTest shows them.
#include "face/gtest_failure_text.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "core/check_record.hpp"
#include "exec/failure_report.hpp"

namespace test_runner {

namespace {

// Turns a finished test's output and raised failure into GoogleTest's failure texts.
// gtest_test_text splits the raised failure into its failed checks and the failure that ended the
// test, reads a place out of each text, and notes in a Piece where that text stands in the output.
// It then copies the output from front to back and puts the GoogleTest form in place of each
// piece. A text whose place can't be read is given the place of the test's declaration.
constexpr std::string_view PANICKED_AT = ") panicked at ";

struct Place {
    std::string file;
    std::size_t line = 0;
};

// "{file}:{line}:{col}" at the start of text, up to ":\n"; the rest of the
// text after that line through *rest.
std::optional<Place> place_line(std::string_view text, std::string_view* rest) {
    const std::size_t end = text.find(":\n");
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view place = text.substr(0, end);
    // Line and column are split off from the right, so a file name that itself contains a colon
    // stays whole.
    const std::size_t col_colon = place.rfind(':');
    // A colon at position 0 has to be turned away here: col_colon - 1 below would wrap round and
    // make the search cover the whole text.
    if (col_colon == std::string_view::npos || col_colon == 0)
        return std::nullopt;
    const std::size_t line_colon = place.rfind(':', col_colon - 1);
    if (line_colon == std::string_view::npos)
        return std::nullopt;
    Place found;
    found.file = std::string(place.substr(0, line_colon));
    const std::string_view line = place.substr(line_colon + 1, col_colon - line_colon - 1);
    const auto [ptr, error] = std::from_chars(line.data(), line.data() + line.size(), found.line);
    // The line must be a number to its last character; "12x" or an empty part gives no place.
    if (error != std::errc() || ptr != line.data() + line.size())
        return std::nullopt;
    *rest = text.substr(end + 2);
    return found;
}

std::string without_final_break(std::string_view text) {
    // Takes off one break at most, so "a\n\n" keeps its blank line as "a\n".
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    return std::string(text);
}

GtestFailure at_declaration(const TestDescriptor& desc, std::string_view message) {
    return {std::string(desc.source_path), desc.start_line, without_final_break(message)};
}

// The texts of the failed checks, one each.
std::vector<std::string_view> check_texts(std::string_view checks) {
    std::vector<std::string_view> texts;
    // The start text counts only after a line break, so the start of the check at hand is not
    // taken for the next one. The break stays with the check before it (at + 1), and so the pieces
    // joined together give the input again.
    const std::string next = "\n" + std::string(FAILED_CHECK_TEXT_START);
    while (!checks.empty()) {
        const std::size_t at = checks.find(next);
        const std::size_t end = at == std::string_view::npos ? checks.size() : at + 1;
        texts.push_back(checks.substr(0, end));
        checks.remove_prefix(end);
    }
    return texts;
}

GtestFailure check_failure(const TestDescriptor& desc, std::string_view text) {
    std::string_view rest;
    if (text.starts_with(FAILED_CHECK_TEXT_START)) {
        if (std::optional<Place> place =
                place_line(text.substr(FAILED_CHECK_TEXT_START.size()), &rest)) {
            return {std::move(place->file), place->line, without_final_break(rest)};
        }
    }
    return at_declaration(desc, text);
}

GtestFailure raised_failure(const TestDescriptor& desc, std::string_view text) {
    const std::size_t first_break = text.find('\n');
    // Only the first line is searched, so a message that quotes the same words further down is not
    // taken for the place.
    const std::size_t at = text.substr(0, first_break).find(PANICKED_AT);
    std::string_view rest;
    if (at != std::string_view::npos) {
        if (std::optional<Place> place = place_line(text.substr(at + PANICKED_AT.size()), &rest))
            return {std::move(place->file), place->line, without_final_break(rest)};
    }
    return at_declaration(desc, text);
}

// Only because checks failed: "1 check failed", "{n} checks failed".
bool stands_for_checks(const RaisedFailure& raised, std::size_t checks) {
    // Without failed checks the raised failure is the test's own, whatever its message says.
    if (checks == 0)
        return false;
    const std::string expected =
        checks == 1 ? std::string("1 check failed") : std::to_string(checks) + " checks failed";
    return raised.message == expected;
}

// One failure, and where its text stands in the output (npos: nowhere).
struct Piece {
    std::size_t at = std::string::npos;
    std::size_t size = 0;
    std::optional<GtestFailure> failure;
};

}  // namespace

GtestTestText gtest_test_text(const CompletedTest& test) {
    GtestTestText text;
    // The status decides and not test.raised: a test that raised something and still counts as
    // passed keeps its output and lists no failures.
    if (!test.result.counts_as_failed()) {
        text.console = test.output;
        if (!text.console.empty() && !text.console.ends_with('\n'))
            text.console += '\n';
        return text;
    }
    const std::string& output = test.output;
    std::vector<Piece> pieces;
    if (test.raised) {
        const RaisedFailure& raised = *test.raised;
        const std::vector<std::string_view> checks = check_texts(raised.checks);
        std::size_t cursor = 0;
        for (const std::string_view check : checks) {
            Piece piece{std::string::npos, check.size(), check_failure(test.desc, check)};
            // The search goes on from the end of the previous match, so two checks with the same
            // text find two different places.
            const std::size_t found = output.find(check, cursor);
            // A check's text must end before the raised failure begins. One that is not found
            // keeps npos and leaves the cursor where it was for the next.
            if (found != std::string::npos && found + check.size() <= raised.output_at) {
                piece.at = found;
                cursor = found + check.size();
            }
            pieces.push_back(std::move(piece));
        }
        Piece last{std::string::npos, 0, std::nullopt};
        // The piece is kept even without a failure to show: it still cuts the "2 checks failed"
        // text out of the console.
        if (!stands_for_checks(raised, checks.size()))
            last.failure = raised_failure(test.desc, raised.text);
        // The text may stand in the output with or without a line break before it, and the break
        // is cut out along with it. output_at must not lie beyond the end of output, or compare
        // throws.
        const std::string printed = "\n" + raised.text;
        if (output.compare(raised.output_at, printed.size(), printed) == 0) {
            last.at = raised.output_at;
            last.size = printed.size();
        } else if (output.compare(raised.output_at, raised.text.size(), raised.text) == 0) {
            last.at = raised.output_at;
            last.size = raised.text.size();
        }
        // A backtrace note directly after the text belongs to it and is cut out too.
        if (last.at != std::string::npos &&
            output.compare(last.at + last.size, BACKTRACE_NOTE.size(), BACKTRACE_NOTE) == 0)
            last.size += BACKTRACE_NOTE.size();
        pieces.push_back(std::move(last));
    }
    // The runner's own judgement of the test comes last.
    std::optional<GtestFailure> judgement;
    if (test.result.status == TestStatus::failed_with_message)
        judgement = at_declaration(test.desc, test.result.message);
    else if (test.result.status == TestStatus::time_limit_exceeded)
        judgement = at_declaration(test.desc, "the test ran past its critical time");
    // The failures that the output does not hold (capture was off) come
    // first, then the output in its order.
    std::stable_partition(pieces.begin(), pieces.end(),
                          [](const Piece& piece) { return piece.at == std::string::npos; });
    // Starts each failure on a line of its own and adds it to the list in the same step, so
    // console and list keep one order.
    const auto show = [&text](const GtestFailure& failure) {
        if (!text.console.empty() && !text.console.ends_with('\n'))
            text.console += '\n';
        text.console += failure.place() + ": Failure\n" + failure.message + "\n";
        text.failures.push_back(failure);
    };
    // The found pieces stand in rising order, checks first and the raised failure last, so
    // piece.at - cursor can't go below zero. A piece at 10 of size 5 copies characters 0 to 9 and
    // moves the cursor to 15.
    std::size_t cursor = 0;
    for (const Piece& piece : pieces) {
        if (piece.at != std::string::npos) {
            text.console.append(output, cursor, piece.at - cursor);
            cursor = piece.at + piece.size;
        }
        if (piece.failure)
            show(*piece.failure);
    }
    text.console.append(output, cursor);
    if (judgement)
        show(*judgement);
    if (!text.console.empty() && !text.console.ends_with('\n'))
        text.console += '\n';
    return text;
}

}  // namespace test_runner

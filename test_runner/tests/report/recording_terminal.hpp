// Test doubles of the console formats: a terminal that records text, colour
// changes and flushes, and the expected pieces of a console report.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/color_terminal.hpp"

namespace test_runner {

// Records writes as they come, colour changes as "<fg N>" and "<reset>" in the
// same text, and flushes as "<flush>" events only: an event per operation that
// succeeded. Can be told to fail every operation from the n-th one on, or the
// n-th one only.
class RecordingTerminal final : public ColorTerminal {
public:
    IoStatus write(std::string_view bytes) override {
        TEST_RUNNER_TRY(step());
        record(std::string(bytes));
        return {};
    }
    IoStatus flush() override {
        TEST_RUNNER_TRY(step());
        events_.emplace_back("<flush>");
        return {};
    }
    IoStatus set_foreground(unsigned color) override {
        TEST_RUNNER_TRY(step());
        record("<fg " + std::to_string(color) + ">");
        return {};
    }
    IoStatus reset_colors() override {
        TEST_RUNNER_TRY(step());
        record("<reset>");
        return {};
    }

    const std::string& text() const { return text_; }
    const std::vector<std::string>& events() const { return events_; }
    // Operations from the n-th one on (0-based, of any kind) fail with code.
    void fail_from_operation(std::size_t n, int code) { fail_at_ = n, fail_code_ = code; }
    // Only the n-th operation fails: whatever a writer does after it succeeds
    // and shows among the events.
    void fail_operation(std::size_t n, int code) {
        fail_from_operation(n, code);
        fail_once_ = true;
    }

private:
    IoStatus step() {
        const std::size_t index = operations_++;
        if (fail_at_ && (fail_once_ ? index == *fail_at_ : index >= *fail_at_))
            return IoError{fail_code_};
        return {};
    }
    void record(std::string event) {
        text_ += event;
        events_.push_back(std::move(event));
    }

    std::string text_;
    std::vector<std::string> events_;
    std::size_t operations_ = 0;
    std::optional<std::size_t> fail_at_;
    bool fail_once_ = false;
    int fail_code_ = 0;
};

// The events a console writer should leave. A line is built from pieces
// (add, add_colored) and goes out with its last piece (plain, colored) as one
// write, then "<flush>"; with colour on, the text before each coloured word is
// written before the colour changes.
class ExpectedPieces {
public:
    // With colour off a coloured word is a plain piece.
    explicit ExpectedPieces(bool color_on) : color_on_(color_on) {}

    ExpectedPieces& add(std::string text) {
        pending_ += text;
        return *this;
    }
    ExpectedPieces& add_colored(std::string word, unsigned color) {
        if (!color_on_)
            return add(std::move(word));
        write_pending();
        events_.push_back("<fg " + std::to_string(color) + ">");
        events_.push_back(std::move(word));
        events_.emplace_back("<reset>");
        return *this;
    }
    ExpectedPieces& plain(std::string text) {
        add(std::move(text));
        write_pending();
        events_.emplace_back("<flush>");
        return *this;
    }
    ExpectedPieces& colored(std::string word, unsigned color) {
        add_colored(std::move(word), color);
        write_pending();
        events_.emplace_back("<flush>");
        return *this;
    }
    const std::vector<std::string>& events() const { return events_; }

private:
    void write_pending() {
        if (!pending_.empty())
            events_.push_back(std::move(pending_));
        pending_.clear();
    }

    bool color_on_;
    std::string pending_;
    std::vector<std::string> events_;
};

}  // namespace test_runner

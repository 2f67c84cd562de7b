// Context notes: which are live, in what order, what a capture shows, and the
// notes that an exception ends on its way out.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "test_runner/assertions.hpp"
#include "test_runner/context.hpp"

namespace test_runner {
namespace {

TEST(ContextNotes, LiveNotesOutermostFirst) {
    EXPECT_EQ(detail::context_lines(), "");
    TR_CONTEXT("outer");
    { TR_CONTEXT(std::string("ended")); }
    const std::vector<int> row = {1, 2};
    TR_CAPTURE(row);
    TR_CONTEXT("inner " + std::to_string(row.size()));
    EXPECT_EQ(detail::context_lines(), "context: outer\ncontext: row = [1, 2]\ncontext: inner 2\n");
    // Notes belong to their thread.
    std::string elsewhere = "unset";
    std::thread([&] { elsewhere = detail::context_lines(); }).join();
    EXPECT_EQ(elsewhere, "");
}

// A named value is shown as it is at the failure; a temporary is kept.
TEST(ContextNotes, CapturesShowTheValueAtTheFailure) {
    int limit = 10;
    TR_CAPTURE(limit);
    TR_CAPTURE(limit * 2);
    TR_CAPTURE(std::string("kept") + "!");
    limit = 20;
    EXPECT_EQ(detail::context_lines(),
              "context: limit = 20\ncontext: limit * 2 = 20\ncontext: std::string(\"kept\") + "
              "\"!\" = \"kept!\"\n");
}

// A failure raised while notes live carries their lines; the message stays
// apart, as should_panic reads it.
TEST(ContextNotes, FailuresCarryTheLiveNotes) {
    TR_CONTEXT("reading rows.csv");
    try {
        TR_ASSERT_EQ(1, 2);
        ADD_FAILURE() << "no failure";
    } catch (const TestFailure& failure) {
        EXPECT_EQ(failure.message(), "assertion `left == right` failed\n  left: 1\n right: 2");
        EXPECT_EQ(failure.context(), "context: reading rows.csv\n");
    }
    try {
        fail("direct");
    } catch (const TestFailure& failure) {
        EXPECT_EQ(failure.context(), "context: reading rows.csv\n");
    }
}

// Each throws an exception through notes and returns the lines kept for it
// where it is caught.
std::string kept_for(void (*throws)()) {
    (void)detail::take_unwound_context_lines();
    try {
        throws();
    } catch (const std::runtime_error&) {
        return detail::take_unwound_context_lines();
    }
    return "<nothing thrown>";
}

void throws_through_notes() {
    TR_CONTEXT("outer");
    {
        TR_CONTEXT("caught inside");
        try {
            throw std::runtime_error("caught");
        } catch (const std::runtime_error&) {
        }
    }
    TR_CONTEXT("where it was thrown");
    throw std::runtime_error("escapes");
}

// No note is made or ended between the catch and the next throw.
void throws_after_a_caught_one() {
    try {
        TR_CONTEXT("of the caught one");
        throw std::runtime_error("caught");
    } catch (...) {
    }
    throw std::runtime_error("escapes");
}

void throws_after_a_caught_one_in_a_callee() {
    const auto callee = [] {
        TR_CONTEXT("in the callee");
        throw std::logic_error("caught by the caller");
    };
    try {
        callee();
    } catch (const std::logic_error&) {
    }
    throw std::runtime_error("escapes");
}

// A handler that rethrows lets the exception go on with the notes of where
// it was thrown; one that throws another exception caught the first.
void rethrown() {
    TR_CONTEXT("outside the handler");
    try {
        TR_CONTEXT("inside the try");
        throw std::runtime_error("rethrown");
    } catch (...) {
        throw;
    }
}

void replaced_in_the_handler() {
    TR_CONTEXT("outside the handler");
    try {
        TR_CONTEXT("inside the try");
        throw std::logic_error("caught");
    } catch (...) {
        throw std::runtime_error("thrown by the handler");
    }
}

// The notes that an exception ends on its way out, outermost first; not those
// of an exception caught before, and once taken, none.
TEST(ContextNotes, NotesEndedByAnExceptionAreKeptForIt) {
    struct Case {
        const char* label;
        void (*throws)();
        std::string lines;
    };
    const Case cases[] = {
        {"through notes", throws_through_notes, "context: outer\ncontext: where it was thrown\n"},
        {"after a caught one", throws_after_a_caught_one, ""},
        {"after one caught in a callee", throws_after_a_caught_one_in_a_callee, ""},
        {"rethrown", rethrown, "context: outside the handler\ncontext: inside the try\n"},
        {"replaced in the handler", replaced_in_the_handler, "context: outside the handler\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kept_for(c.throws), c.lines) << c.label;
        EXPECT_EQ(detail::take_unwound_context_lines(), "") << c.label;
    }
}

// How a value's debug_text goes wrong.
enum class Fault { throws, fails, fails_a_check };

struct Unprintable {
    Fault fault = Fault::throws;
    int id = 0;
    friend bool operator==(const Unprintable&, const Unprintable&) = default;
};
std::string debug_text(const Unprintable& value) {
    switch (value.fault) {
        case Fault::throws:
            throw std::runtime_error("cannot");
        case Fault::fails:
            fail("failed while its note was written");
        case Fault::fails_a_check:
            TR_CHECK_EQ(1, 2, "a non-fatal check in debug_text");
            return "written after a failed check";
    }
    return "unknown fault";
}

// A note whose text cannot be written says so instead of replacing the
// failure it adds to; a check that fails in its debug_text raises no failure
// of its own and does not write the notes again (which would run that
// debug_text again, without end).
TEST(ContextNotes, ANoteThatCannotBeWritten) {
    struct Case {
        const char* label;
        Fault fault;
        std::string line;
    };
    const Case cases[] = {
        {"throws", Fault::throws,
         "context: (the note's text could not be written: it threw an exception)\n"},
        {"fails", Fault::fails,
         "context: (the note's text could not be written: it failed a check)\n"},
        {"fails a non-fatal check", Fault::fails_a_check,
         "context: (the note's text could not be written: it failed a check)\n"},
    };
    for (const Case& c : cases) {
        TR_CONTEXT("outer");
        const Unprintable value{c.fault};
        TR_CAPTURE(value);
        EXPECT_EQ(detail::context_lines(), "context: outer\n" + c.line) << c.label;
        try {
            TR_ASSERT_EQ(3, 4);
            ADD_FAILURE() << "no failure: " << c.label;
        } catch (const TestFailure& failure) {
            EXPECT_EQ(failure.message(), "assertion `left == right` failed\n  left: 3\n right: 4")
                << c.label;
            EXPECT_EQ(failure.context(), "context: outer\n" + c.line) << c.label;
        }
    }
}

// The same holds for the values of a failed check.
TEST(ContextNotes, AValueThatCannotBeWritten) {
    struct Case {
        const char* label;
        Fault fault;
        std::string text;
    };
    const Case cases[] = {
        {"throws", Fault::throws, "(the value's text could not be written: it threw an exception)"},
        {"fails", Fault::fails, "(the value's text could not be written: it failed a check)"},
        {"fails a non-fatal check", Fault::fails_a_check,
         "(the value's text could not be written: it failed a check)"},
    };
    for (const Case& c : cases) {
        try {
            TR_ASSERT_EQ((Unprintable{c.fault, 1}), (Unprintable{c.fault, 2}));
            ADD_FAILURE() << "no failure: " << c.label;
        } catch (const TestFailure& failure) {
            EXPECT_EQ(failure.message(),
                      "assertion `left == right` failed\n  left: " + c.text + "\n right: " + c.text)
                << c.label;
        }
    }
}

}  // namespace
}  // namespace test_runner

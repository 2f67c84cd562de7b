// FetchError: kinds, equality and the debug text.
#include "sync/fetch_error.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "ingest_test_support.hpp"

namespace {

namespace gi = service::sync::github_ingest;

// Checks gi::FetchError, whose three factories make unauthorized, not-found and transport
// failures, and gi::debug_text, which renders them. A table and a loop over the control bytes pin
// the escaping inside the quoted transport text. The other tests cover how debug_text is found by
// an unqualified call, how kinds are told apart, that the error owns its text, and what equality
// compares.
struct TextCase {
    const char* name;
    gi::FetchError error;
    std::string expected;
};

class FetchErrorDebugText : public ::testing::TestWithParam<TextCase> {};

TEST_P(FetchErrorDebugText, RendersKindAndQuotedText) {
    EXPECT_EQ(gi::debug_text(GetParam().error), GetParam().expected);
}

// Well-formed UTF-8 passes through, while bytes that do not form it are escaped one at a time.
// Space and "~" mark the ends of the printable range, and 0x7f just past it is escaped. The text
// in named_controls has the explicit length 9 because it contains a NUL, where a plain literal
// would end.
INSTANTIATE_TEST_SUITE_P(
    Cases, FetchErrorDebugText,
    ::testing::Values(TextCase{"unauthorized", gi::FetchError::unauthorized(), "Unauthorized"},
                      TextCase{"not_found", gi::FetchError::not_found(), "NotFound"},
                      TextCase{"transport_empty", gi::FetchError::transport(""), "Transport(\"\")"},
                      TextCase{"transport_plain", gi::FetchError::transport("connection reset"),
                               "Transport(\"connection reset\")"},
                      TextCase{"quote_and_backslash", gi::FetchError::transport("say \"hi\" C:\\x"),
                               "Transport(\"say \\\"hi\\\" C:\\\\x\")"},
                      TextCase{"named_controls",
                               gi::FetchError::transport(std::string("a\nb\rc\td\0e", 9)),
                               "Transport(\"a\\nb\\rc\\td\\0e\")"},
                      TextCase{"other_controls", gi::FetchError::transport("\x01\x1b\x1f\x7f"),
                               "Transport(\"\\x01\\x1b\\x1f\\x7f\")"},
                      TextCase{"vertical_tab_form_feed", gi::FetchError::transport("\v\f"),
                               "Transport(\"\\x0b\\x0c\")"},
                      TextCase{"printable_ascii_unchanged", gi::FetchError::transport(" ~'()"),
                               "Transport(\" ~'()\")"},
                      TextCase{"utf8_unchanged",
                               gi::FetchError::transport("caf\xc3\xa9 \xe2\x80\x94"),
                               "Transport(\"caf\xc3\xa9 \xe2\x80\x94\")"},
                      TextCase{"bytes_not_utf8_escaped", gi::FetchError::transport("\x80\xff"),
                               "Transport(\"\\x80\\xff\")"}),
    ingest_test::CaseName());

// The escape of each byte below 0x20, by its value.
constexpr std::array<std::string_view, 32> CONTROL_ESCAPES = {
    "\\0",   "\\x01", "\\x02", "\\x03", "\\x04", "\\x05", "\\x06", "\\x07",
    "\\x08", "\\t",   "\\n",   "\\x0b", "\\x0c", "\\r",   "\\x0e", "\\x0f",
    "\\x10", "\\x11", "\\x12", "\\x13", "\\x14", "\\x15", "\\x16", "\\x17",
    "\\x18", "\\x19", "\\x1a", "\\x1b", "\\x1c", "\\x1d", "\\x1e", "\\x1f",
};

// The table is indexed by the byte itself: 9 expects the short form \t, 11 the hex form \x0b.
// Building the string with a count of 1 makes byte 0 a text of one NUL instead of an empty text.
TEST(FetchError, EveryByteBelowSpaceIsEscaped) {
    for (std::size_t byte = 0; byte < CONTROL_ESCAPES.size(); ++byte) {
        EXPECT_EQ(
            gi::debug_text(gi::FetchError::transport(std::string(1, static_cast<char>(byte)))),
            "Transport(\"" + std::string(CONTROL_ESCAPES[byte]) + "\")")
            << byte;
    }
}

namespace adl_probe {
// An assertion helper's generic fallback; the unqualified call must prefer the module's
// own debug_text, found through the argument's namespace.
template <class T>
std::string debug_text(const T&) {
    return "generic";
}
template <class T>
std::string show(const T& value) {
    // Must stay unqualified: the argument's namespace is then searched when the template is
    // instantiated, and gi::debug_text competes with the fallback above. A qualified call would
    // always take the fallback.
    return debug_text(value);
}
}  // namespace adl_probe

TEST(FetchError, DebugTextIsFoundByArgumentDependentLookup) {
    EXPECT_EQ(adl_probe::show(gi::FetchError::not_found()), "NotFound");
}

// A caller tells the three failures apart by their kind alone: a transport
// failure without a text is no missing table.
TEST(FetchError, TheKindTellsFailuresApartWhateverTheirText) {
    using Kind = gi::FetchError::Kind;
    // The last row's text reads like another kind of failure and must not influence the kind.
    const std::pair<gi::FetchError, Kind> cases[] = {
        {gi::FetchError::unauthorized(), Kind::Unauthorized},
        {gi::FetchError::not_found(), Kind::NotFound},
        {gi::FetchError::transport(""), Kind::Transport},
        {gi::FetchError::transport("not found"), Kind::Transport},
    };
    for (const auto& [error, kind] : cases)
        EXPECT_EQ(error.kind(), kind) << gi::debug_text(error);
}

// The text that a caller shows is the error's own: it stays when the
// text it was made from is gone, and only a transport failure has one.
TEST(FetchError, ATransportFailureKeepsItsText) {
    // Starts as another kind, so the assignment below has to replace both kind and text.
    gi::FetchError error = gi::FetchError::not_found();
    EXPECT_EQ(error.text(), "");
    {
        // At 63 bytes the text is longer than common small-string buffers, so it lives on the
        // heap.
        std::string reply = "connection reset after " + std::string(40, '.');
        error = gi::FetchError::transport(reply);
        // Overwrites the text at the same length before reply goes out of scope, so an error that
        // merely referred to it would show the "x" bytes.
        reply.assign(reply.size(), 'x');
    }
    EXPECT_EQ(error.text(), "connection reset after " + std::string(40, '.'));
}

TEST(FetchError, EqualityComparesKindAndText) {
    EXPECT_EQ(gi::FetchError::not_found(), gi::FetchError::not_found());
    EXPECT_EQ(gi::FetchError::transport("x"), gi::FetchError::transport("x"));
    EXPECT_NE(gi::FetchError::transport("x"), gi::FetchError::transport("y"));
    // Both texts are empty, so only the kind can make these two unequal.
    EXPECT_NE(gi::FetchError::transport(""), gi::FetchError::not_found());
    EXPECT_NE(gi::FetchError::unauthorized(), gi::FetchError::not_found());
}

}  // namespace

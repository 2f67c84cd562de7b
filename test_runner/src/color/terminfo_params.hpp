// Expansion of parameterized terminfo strings (the %-language of capabilities
// such as setaf and cup).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace test_runner {

// A parameter of a capability string: a number or a text.
using TerminfoParam = std::variant<int, std::string>;

// The variables A to Z of %P and %g, which keep their values from one
// expansion to the next; the variables a to z start at 0 in every expansion.
struct TerminfoStaticVars {
    std::array<int, 26> values{};
};

// No capability of a real terminal expands to more than a few hundred bytes;
// a hostile string that would go past this fails instead.
inline constexpr std::size_t MAX_EXPANSION_BYTES = std::size_t{1} << 16;
// A field width or precision above this makes the conversion ignore its
// width, precision and flags altogether.
inline constexpr int MAX_FIELD_WIDTH = 10000;

// The bytes of the capability with its % operators carried out on the
// parameters (%p1 to %p9; a missing parameter is the number 0), or nothing
// when the output would exceed MAX_EXPANSION_BYTES.
//
// Numbers are int and wrap around on overflow. Malformed strings expand as
// the usual implementation expands them: popping an empty stack gives 0 or
// the empty text, a push onto a full stack (20 items) is dropped, division or
// remainder by 0 gives 0, an unknown operator does nothing, and %c of a value
// whose low byte is 0 writes the byte 0x80, as a NUL would end the string.
// '-' and '+' are flags of a conversion only after ':' ("%:-5d"), since
// "%-" and "%+" are operators.
std::optional<std::string> expand_terminfo_params(std::string_view capability,
                                                  std::span<const TerminfoParam> params,
                                                  TerminfoStaticVars& statics);

// As above, with static variables that start at 0.
std::optional<std::string> expand_terminfo_params(std::string_view capability,
                                                  std::span<const TerminfoParam> params = {});

}  // namespace test_runner

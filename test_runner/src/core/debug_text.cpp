// The parts of debug texts that are done out of line, so that the public
// header needs neither number formatting nor string streams.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "core/decimal_digits.hpp"
#include "test_runner/debug_format.hpp"

namespace test_runner::detail {

namespace {

// Positional from 1e-5 up to, not including, 1e16: the shortest digits of a
// double are at most 17, so every whole double below 1e16 shows all its digits
// without an exponent, and a value as small as 1e-5 needs at most four leading
// zeros.
constexpr int SMALLEST_POSITIONAL_EXPONENT = -5;
constexpr int LARGEST_POSITIONAL_EXPONENT = 15;

template <class Float>
std::string float_text(Float value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    const DecimalDigits number = shortest_digits(value);
    const bool zero = number.digits == "0";
    if (!zero && (number.exponent < SMALLEST_POSITIONAL_EXPONENT ||
                  number.exponent > LARGEST_POSITIONAL_EXPONENT))
        return scientific_text(number);
    std::string text = positional_text(number);
    // A whole number keeps its point, so that 1.0 does not read as the integer 1.
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

}  // namespace

std::string float_debug_text(float value) {
    return float_text(value);
}

std::string float_debug_text(double value) {
    return float_text(value);
}

std::string float_debug_text(long double value) {
    return float_text(value);
}

std::string pointer_debug_text(const void* pointer) {
    if (pointer == nullptr)
        return "nullptr";
    char buf[2 + 2 * sizeof(std::uintptr_t)] = {'0', 'x'};
    const auto end =
        std::to_chars(buf + 2, buf + sizeof buf, reinterpret_cast<std::uintptr_t>(pointer), 16).ptr;
    return std::string(buf, end);
}

std::string duration_unit(std::intmax_t num, std::intmax_t den) {
    struct Unit {
        std::intmax_t num;
        std::intmax_t den;
        const char* name;
    };
    static constexpr Unit UNITS[] = {
        {1, 1'000'000'000, "ns"}, {1, 1'000'000, "us"}, {1, 1'000, "ms"}, {1, 1, "s"},
        {60, 1, "min"},           {3'600, 1, "h"},      {86'400, 1, "d"},
    };
    for (const Unit& unit : UNITS) {
        if (unit.num == num && unit.den == den)
            return unit.name;
    }
    // As std::format writes the unit of other durations.
    if (den == 1)
        return "[" + std::to_string(num) + "]s";
    return "[" + std::to_string(num) + "/" + std::to_string(den) + "]s";
}

std::string streamed_text(void (*write)(std::ostream&, const void*), const void* value) {
    std::ostringstream out;
    write(out, value);
    return std::move(out).str();
}

}  // namespace test_runner::detail

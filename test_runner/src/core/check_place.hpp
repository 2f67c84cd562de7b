// Where a failed check is reported: a file, a line and, when it is known, a
// column. Our checks know all three (std::source_location); a failure that
// another library reports through the runner (GoogleTest's, through the gMock
// bridge) knows the file and the line only, and its place is shown without a
// column: "{file}:{line}:".
#pragma once

#include <cstdint>
#include <source_location>

namespace test_runner {

class CheckPlace {
public:
    constexpr CheckPlace() = default;
    // Every source location is a place, column included.
    // NOLINTNEXTLINE(google-explicit-constructor)
    constexpr CheckPlace(const std::source_location& where)
        : file_(where.file_name()), line_(where.line()), column_(where.column()) {}
    // file must outlive every report of the place (core/lasting_text.hpp).
    constexpr CheckPlace(const char* file, std::uint_least32_t line, std::uint_least32_t column = 0)
        : file_(file), line_(line), column_(column) {}

    constexpr const char* file_name() const { return file_; }
    constexpr std::uint_least32_t line() const { return line_; }
    // 0 when unknown: the place is then shown without one.
    constexpr std::uint_least32_t column() const { return column_; }

private:
    const char* file_ = "";
    std::uint_least32_t line_ = 0;
    std::uint_least32_t column_ = 0;
};

}  // namespace test_runner

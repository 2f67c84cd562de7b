// std::source_location for the fuzz build: clang 14 lacks the builtin that
// libstdc++ 12's <source_location> needs, so that header declares nothing.
// The fuzz configuration includes this file ahead of every source; with a
// compiler that has the builtin it does nothing.
#pragma once

#if !__has_builtin(__builtin_source_location)

#include <cstdint>

namespace std {

struct source_location {
    // The defaults are evaluated at the caller, as for the standard type.
    static constexpr source_location current(std::uint_least32_t line = __builtin_LINE(),
                                             std::uint_least32_t column = __builtin_COLUMN(),
                                             const char* file = __builtin_FILE(),
                                             const char* function = __builtin_FUNCTION()) noexcept {
        source_location where;
        where.line_ = line;
        where.column_ = column;
        where.file_ = file;
        where.function_ = function;
        return where;
    }

    constexpr source_location() noexcept = default;

    constexpr std::uint_least32_t line() const noexcept { return line_; }
    constexpr std::uint_least32_t column() const noexcept { return column_; }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }

private:
    std::uint_least32_t line_ = 0;
    std::uint_least32_t column_ = 0;
    const char* file_ = "";
    const char* function_ = "";
};

}  // namespace std

#endif

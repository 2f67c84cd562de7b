// A hand-written descriptor for the fixture programs, whose tests are listed by
// hand: the name, the calling file, and a place at its first line (the goldens
// of these programs do not look at places).
#pragma once

#include <source_location>
#include <string_view>

#include "test_runner/test_descriptor.hpp"

inline test_runner::TestDescriptor listed_test(
    std::string_view name, void (*fn)(), test_runner::TestType type = test_runner::TestType::unit,
    std::source_location where = std::source_location::current()) {
    return {.name = name,
            .source_path = where.file_name(),
            .start_line = 1,
            .start_col = 1,
            .end_line = 1,
            .end_col = 1 + name.size(),
            .test_type = type,
            .test_fn = fn};
}

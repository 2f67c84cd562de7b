// Keys and values of a test for the reports that tools read:
//
//   TR_TEST(imports_the_catalogue) {
//       test_runner::record_property("rows", catalogue.size());
//       test_runner::record_property("source", "catalogue.csv");
//   }
//
// The CI document of XML_OUTPUT_FILE lists them in the <properties> of the
// test's case, and the JSON lines in a "properties" object of the test's
// result event; the other formats do not show them. A key recorded again
// keeps its place and takes the new value. Numbers are written in decimal
// (the shortest digits that read back as a floating-point value), bool as
// true or false. Only the test's own thread records them: called elsewhere,
// record_property fails, as skip() does.
#pragma once

#include <concepts>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>

#include "test_runner/failure_message.hpp"

namespace test_runner {

void record_property(std::string_view key, std::string_view value,
                     std::source_location where = std::source_location::current());

template <class T>
requires std::is_arithmetic_v<T>
void record_property(std::string_view key, T value,
                     std::source_location where = std::source_location::current()) {
    if constexpr (std::same_as<T, bool>)
        record_property(key, std::string_view(value ? "true" : "false"), where);
    else if constexpr (std::same_as<T, char>)
        record_property(key, std::string_view(&value, 1), where);
    else if constexpr (std::integral<T>)
        record_property(key, std::string_view(std::to_string(value)), where);
    else
        record_property(key, std::string_view(detail::shortest_number_text(value)), where);
}

}  // namespace test_runner

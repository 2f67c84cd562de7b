// Builds compiled terminfo files in memory, for tests of the reader.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_runner::testing {

// A value in a file's table. Booleans are stored as their byte; numbers and
// string offsets use -1 for absent and -2 for cancelled.
struct TerminfoImage {
    std::string names = "test|made by a test";
    bool wide_numbers = false;
    // By standard position.
    std::vector<unsigned char> booleans{};
    std::vector<int> numbers{};
    std::vector<std::optional<std::string>> strings{};
    // The user-defined capabilities; written only when has_extended is set.
    bool has_extended = false;
    std::vector<std::pair<std::string, unsigned char>> extended_booleans{};
    std::vector<std::pair<std::string, int>> extended_numbers{};
    std::vector<std::pair<std::string, std::optional<std::string>>> extended_strings{};
};

// The bytes of the file, laid out as the compiler of the database does.
std::vector<unsigned char> build_terminfo(const TerminfoImage& image);

// The offset where the extended section of build_terminfo's result starts
// (the file's size when it has none).
std::size_t standard_part_size(const TerminfoImage& image);

// A vector long enough to hold position index, filled with absent values.
template <class T>
void put_at(std::vector<T>& values, std::size_t index, T value, T absent) {
    if (values.size() <= index)
        values.resize(index + 1, absent);
    values[index] = std::move(value);
}

}  // namespace test_runner::testing

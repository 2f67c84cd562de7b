// One terminfo entry: the names of a terminal and its capabilities by short name.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_runner {

// Capabilities that a file marks absent or cancelled are left out of the maps;
// a boolean the file states as false is kept with the value false.
struct TerminfoEntry {
    // The names of the terminal, the last one usually a long name in words.
    std::vector<std::string> names{};
    std::map<std::string, bool, std::less<>> booleans{};
    std::map<std::string, int, std::less<>> numbers{};
    std::map<std::string, std::string, std::less<>> strings{};

    bool flag(std::string_view name) const {
        auto found = booleans.find(name);
        return found != booleans.end() && found->second;
    }

    std::optional<int> number(std::string_view name) const {
        auto found = numbers.find(name);
        if (found == numbers.end())
            return std::nullopt;
        return found->second;
    }

    const std::string* string(std::string_view name) const {
        auto found = strings.find(name);
        return found == strings.end() ? nullptr : &found->second;
    }

    friend bool operator==(const TerminfoEntry&, const TerminfoEntry&) = default;
};

}  // namespace test_runner

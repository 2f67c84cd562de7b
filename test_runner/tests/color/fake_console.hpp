// A console for tests: fixed attributes to read, and a record of every set.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "color/console.hpp"

namespace test_runner::testing {

class FakeConsole final : public Console {
public:
    explicit FakeConsole(std::optional<std::uint16_t> attributes, bool accepts_sets = true)
        : attributes_(attributes), accepts_sets_(accepts_sets) {}

    std::optional<std::uint16_t> read_attributes() override {
        ++reads;
        return attributes_;
    }

    bool set_attributes(std::uint16_t attributes) override {
        sets.push_back(attributes);
        return accepts_sets_;
    }

    int reads = 0;
    std::vector<std::uint16_t> sets;

private:
    std::optional<std::uint16_t> attributes_;
    bool accepts_sets_;
};

}  // namespace test_runner::testing

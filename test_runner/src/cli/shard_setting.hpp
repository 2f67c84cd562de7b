// The shard of a run, from the settings that Bazel (and other CI sharding) sets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/setting_error.hpp"
#include "core/environment.hpp"

namespace test_runner {

// How many shards the tests are split into, and which of them this run takes.
inline constexpr std::string_view TOTAL_SHARDS_SETTING = "TEST_TOTAL_SHARDS";
inline constexpr std::string_view SHARD_INDEX_SETTING = "TEST_SHARD_INDEX";

// Shard `index` of `total`: index < total.
struct Shard {
    std::uint64_t index = 0;
    std::uint64_t total = 1;

    friend bool operator==(const Shard&, const Shard&) = default;
};

// Neither setting set: no sharding (std::nullopt). Both set: the total must be a
// decimal integer of at least 1 and the index one below the total (an optional
// leading "+" is accepted, as for --test-threads). Only one of them set is an
// error too: Bazel always sets both, so a lone one is a mistake, and running
// every test would run each of them in every shard.
std::variant<std::optional<Shard>, SettingError> read_shard_setting(const Environment& env);

}  // namespace test_runner

// The shard of a run, from the settings that Bazel (and other CI sharding) sets.
#include "cli/shard_setting.hpp"

#include "cli/number_parse.hpp"

namespace test_runner {

namespace {

// Turns the two shard settings into a Shard, an empty optional when neither is set, or an error
// naming the offending setting. Presence is checked first, then the total, then the index.
SettingError lone_setting(std::string_view set, std::string_view missing) {
    return {std::string(set) + " is set but " + std::string(missing) + " is not"};
}

}  // namespace

std::variant<std::optional<Shard>, SettingError> read_shard_setting(const Environment& env) {
    const std::optional<std::string> total = env.get(TOTAL_SHARDS_SETTING);
    const std::optional<std::string> index = env.get(SHARD_INDEX_SETTING);
    if (!total && !index)
        return std::optional<Shard>();
    if (!total)
        return lone_setting(SHARD_INDEX_SETTING, TOTAL_SHARDS_SETTING);
    if (!index)
        return lone_setting(TOTAL_SHARDS_SETTING, SHARD_INDEX_SETTING);

    // The total must be settled before the index, whose upper bound it is. Zero is refused because
    // no index could be below it.
    const ParseUintResult parsed_total = parse_u64(*total);
    if (!parsed_total.has_value() || *parsed_total == 0) {
        return SettingError{std::string(TOTAL_SHARDS_SETTING) + " must be a number > 0 (was `" +
                            *total + "`)"};
    }
    const ParseUintResult parsed_index = parse_u64(*index);
    // With a total of 4, indexes 0 to 3 pass and "4" is an error.
    if (!parsed_index.has_value() || *parsed_index >= *parsed_total) {
        return SettingError{std::string(SHARD_INDEX_SETTING) + " must be a number below " +
                            std::string(TOTAL_SHARDS_SETTING) + " (was `" + *index + "`)"};
    }
    return std::optional<Shard>(Shard{*parsed_index, *parsed_total});
}

}  // namespace test_runner

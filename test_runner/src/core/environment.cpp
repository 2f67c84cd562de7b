// Environment settings.
#include "core/environment.hpp"

#include <cstdlib>

#include "core/utf8_lossy.hpp"

namespace test_runner {

// Each get_bytes looks a value up as bytes and get drops what is not UTF-8, so a switch holding
// such bytes is off, like an unset one; an empty value or "00" is on.
bool setting_is_on(const Environment& env, std::string_view name) {
    const std::optional<std::string> value = env.get(name);
    return value.has_value() && *value != "0";
}

std::optional<std::string> Environment::get(std::string_view name) const {
    std::optional<std::string> value = get_bytes(name);
    if (value && !is_valid_utf8(*value))
        return std::nullopt;
    return value;
}

ProcessEnvironment::ProcessEnvironment(std::span<const std::string_view> taken) {
    for (const std::string_view name : taken) {
        const std::string key(name);
        const char* value = std::getenv(key.c_str());
        // Copied before unsetenv, which may invalidate the pointer. A name listed twice keeps its
        // first value: emplace ignores the second, by then unset.
        taken_.emplace(key, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        ::unsetenv(key.c_str());
    }
}

std::optional<std::string> ProcessEnvironment::get_bytes(std::string_view name) const {
    // A name taken while unset stays absent here, even if the process sets it later.
    if (const auto it = taken_.find(name); it != taken_.end())
        return it->second;
    // getenv needs a terminating null, which a string_view need not have.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

std::optional<std::string> MapEnvironment::get_bytes(std::string_view name) const {
    const auto it = values_.find(name);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

}  // namespace test_runner

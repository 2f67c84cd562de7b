// Environment settings.
#include "core/environment.hpp"

#include <cstdlib>

#include "core/utf8_lossy.hpp"

namespace test_runner {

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

std::optional<std::string> ProcessEnvironment::get_bytes(std::string_view name) const {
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

// Environment settings, behind an interface so that tests can supply their own.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace test_runner {

class Environment {
public:
    Environment() = default;
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    virtual ~Environment() = default;

    // The value of a setting; absent when it is not set or not valid UTF-8.
    std::optional<std::string> get(std::string_view name) const;
    // The value as the bytes it is, whatever they are: for paths and filters,
    // which need not be text.
    virtual std::optional<std::string> get_bytes(std::string_view name) const = 0;
};

// A switch setting: on when set to anything but "0".
bool setting_is_on(const Environment& env, std::string_view name);

// The process's own environment.
class ProcessEnvironment final : public Environment {
public:
    ProcessEnvironment() = default;
    // Reads the settings named now and takes them out of the process's
    // environment, so that programs that the process starts do not see them;
    // this object still gives the values they had.
    explicit ProcessEnvironment(std::span<const std::string_view> taken);

    std::optional<std::string> get_bytes(std::string_view name) const override;

private:
    std::map<std::string, std::optional<std::string>, std::less<>> taken_;
};

// A fixed set of settings.
class MapEnvironment final : public Environment {
public:
    MapEnvironment() = default;
    explicit MapEnvironment(std::map<std::string, std::string, std::less<>> values)
        : values_(std::move(values)) {}

    void set(std::string name, std::string value) { values_[std::move(name)] = std::move(value); }
    std::optional<std::string> get_bytes(std::string_view name) const override;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace test_runner

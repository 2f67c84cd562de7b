// A malformed environment setting of the runner: the program prints
// "error: " + message + "\n" on standard error and exits 101, running nothing.
#pragma once

#include <string>

namespace test_runner {

struct SettingError {
    std::string message;

    friend bool operator==(const SettingError&, const SettingError&) = default;
};

}  // namespace test_runner

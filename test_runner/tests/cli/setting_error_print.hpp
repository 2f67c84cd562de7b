// How GoogleTest shows a rejected setting in a failed comparison.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "cli/setting_error.hpp"

namespace test_runner {

inline void PrintTo(const SettingError& error, std::ostream* os) {
    *os << "SettingError{" << testing::PrintToString(error.message) << "}";
}

}  // namespace test_runner

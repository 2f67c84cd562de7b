// The file that tells a test driver such as Bazel that the program ended
// before its time: there from the start, removed when the program ends normally.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/environment.hpp"

namespace test_runner {

inline constexpr std::string_view PREMATURE_EXIT_FILE_SETTING = "TEST_PREMATURE_EXIT_FILE";

// Created at the start of the program and removed by remove() or the destructor,
// so that a crash, an abort or a test calling exit() leaves the file behind. Best
// effort both ways: a marker that cannot be created or removed does not change
// the run, since the driver then sees what it sees of a program that knows
// nothing of the protocol.
class PrematureExitMarker {
public:
    // Creates (or empties) the file that TEST_PREMATURE_EXIT_FILE names, if it is
    // set to anything but an empty value.
    explicit PrematureExitMarker(const Environment& env);
    ~PrematureExitMarker();
    PrematureExitMarker(const PrematureExitMarker&) = delete;
    PrematureExitMarker& operator=(const PrematureExitMarker&) = delete;

    // Removes the file; later calls do nothing.
    void remove();

private:
    std::optional<std::string> path_;
};

}  // namespace test_runner

// The premature-exit marker: there from construction until remove() or the
// destructor, and only when the setting names a file.
#include "program/premature_exit_marker.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "temp_folder.hpp"

namespace test_runner {
namespace {

using PrematureExitMarkerTest = TempFolderTest;

TEST_F(PrematureExitMarkerTest, ThereUntilRemoved) {
    const std::string marker_path = path("test.exited_prematurely");
    std::ofstream(marker_path) << "an older run's marker";
    MapEnvironment env;
    env.set("TEST_PREMATURE_EXIT_FILE", marker_path);
    PrematureExitMarker marker(env);
    ASSERT_TRUE(exists(marker_path));
    std::ifstream in(marker_path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "");
    marker.remove();
    EXPECT_FALSE(exists(marker_path));
    // A second removal does not touch a file that someone made since.
    std::ofstream(marker_path) << "not ours";
    marker.remove();
    EXPECT_TRUE(exists(marker_path));
}

TEST_F(PrematureExitMarkerTest, TheDestructorRemovesIt) {
    const std::string marker_path = path("marker");
    MapEnvironment env;
    env.set("TEST_PREMATURE_EXIT_FILE", marker_path);
    {
        const PrematureExitMarker marker(env);
        EXPECT_TRUE(exists(marker_path));
    }
    EXPECT_FALSE(exists(marker_path));
}

TEST_F(PrematureExitMarkerTest, NothingWithoutAUsablePath) {
    {
        const PrematureExitMarker no_setting{MapEnvironment()};
        MapEnvironment empty;
        empty.set("TEST_PREMATURE_EXIT_FILE", "");
        const PrematureExitMarker empty_setting(empty);
    }
    // A folder that does not exist: no marker, and nothing goes wrong at the end.
    const std::string unreachable = path("missing/marker");
    MapEnvironment env;
    env.set("TEST_PREMATURE_EXIT_FILE", unreachable);
    {
        const PrematureExitMarker marker(env);
        EXPECT_FALSE(exists(unreachable));
    }
    EXPECT_FALSE(exists(unreachable));
}

}  // namespace
}  // namespace test_runner

// The files a test driver names: their settings, and touching the status file.
#include "program/driver_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "temp_folder.hpp"

namespace test_runner {
namespace {

// A path is bytes: one that is not valid UTF-8 is a path all the same.
TEST(FileSetting, AnEmptyPathCountsAsNotSet) {
    MapEnvironment env;
    EXPECT_EQ(file_setting(env, XML_OUTPUT_FILE_SETTING), std::nullopt);
    env.set("XML_OUTPUT_FILE", "");
    EXPECT_EQ(file_setting(env, XML_OUTPUT_FILE_SETTING), std::nullopt);
    env.set("XML_OUTPUT_FILE", "\xff.xml");
    EXPECT_EQ(file_setting(env, XML_OUTPUT_FILE_SETTING), "\xff.xml");
    EXPECT_EQ(env.get("XML_OUTPUT_FILE"), std::nullopt);
    env.set("XML_OUTPUT_FILE", "out/test.xml");
    EXPECT_EQ(file_setting(env, XML_OUTPUT_FILE_SETTING), "out/test.xml");
    env.set("TEST_SHARD_STATUS_FILE", " ");
    EXPECT_EQ(file_setting(env, SHARD_STATUS_FILE_SETTING), " ");
}

// The driver's settings are read once and taken out of the environment that
// programs started by the tests inherit; the run still reads their values.
TEST(DriverSettings, AreTakenOutOfTheProcessEnvironment) {
    ASSERT_EQ(::setenv("XML_OUTPUT_FILE", "out/test.xml", 1), 0);
    ASSERT_EQ(::setenv("TEST_TOTAL_SHARDS", "2", 1), 0);
    ASSERT_EQ(::unsetenv("TESTBRIDGE_TEST_ONLY"), 0);
    ASSERT_EQ(::setenv("TEST_RUNNER_THREADS", "3", 1), 0);
    const ProcessEnvironment env(DRIVER_SETTINGS);
    for (const std::string_view name : DRIVER_SETTINGS)
        EXPECT_EQ(std::getenv(std::string(name).c_str()), nullptr) << name;
    EXPECT_EQ(env.get("XML_OUTPUT_FILE"), "out/test.xml");
    EXPECT_EQ(env.get("TEST_TOTAL_SHARDS"), "2");
    EXPECT_EQ(env.get("TESTBRIDGE_TEST_ONLY"), std::nullopt);
    // Other settings stay where they are.
    EXPECT_EQ(env.get("TEST_RUNNER_THREADS"), "3");
    EXPECT_NE(std::getenv("TEST_RUNNER_THREADS"), nullptr);
    ASSERT_EQ(::unsetenv("TEST_RUNNER_THREADS"), 0);
}

using TouchFile = TempFolderTest;

TEST_F(TouchFile, CreatesAMissingFile) {
    const std::string status = path("test.shard");
    ASSERT_TRUE(touch_file(status).has_value());
    ASSERT_TRUE(exists(status));
    std::ifstream in(status, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "");
}

TEST_F(TouchFile, KeepsTheContentsAndMovesTheTime) {
    const std::string status = path("test.shard");
    std::ofstream(status) << "kept\n";
    const timespec long_ago[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, status.c_str(), long_ago, 0), 0);
    ASSERT_TRUE(touch_file(status).has_value());
    struct stat info {};
    ASSERT_EQ(::stat(status.c_str(), &info), 0);
    EXPECT_GT(info.st_mtim.tv_sec, 1000);
    std::ifstream in(status, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept\n");
}

TEST_F(TouchFile, ReportsWhyItCannot) {
    const IoStatus missing = touch_file(path("no/such/dir/test.shard"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), IoError{ENOENT});
    const IoStatus directory = touch_file(dir_);
    ASSERT_FALSE(directory.has_value());
    EXPECT_EQ(directory.error(), IoError{EISDIR});
}

}  // namespace
}  // namespace test_runner

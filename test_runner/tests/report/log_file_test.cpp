/*
 * Checks the plain-text log from two sides: the functions that append one line for a result or a
 * listed test to a string, and the sink that writes text to a file. The file tests work in a
 * temporary directory set up before each test and removed after it. A test gets a file name from
 * path(), which also marks the file for removal, passes it to create_log_file and moves the sink
 * out of the result. Written text is checked by reading the file back, and failures by their errno
 * values.
 */
#include "report/log_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test_runner {
namespace {

using std::chrono::milliseconds;

TEST(LogFileLines, ResultLines) {
    const TestDescriptor plain = {.name = "a::b"};
    const TestDescriptor ignored = {.name = "a::b", .ignore = true};
    const TestDescriptor with_message = {
        .name = "a::b", .ignore = true, .ignore_message = "declared"};
    struct Case {
        TestDescriptor desc;
        TestResult result;
        std::optional<Duration> time;
        std::string expected;
    };
    // The reason stands between the colon and the name. A result without one gives the plain word,
    // even when the descriptor declares a message. Times have three decimals, so 1500 ms reads
    // 1.500s.
    const std::vector<Case> cases = {
        {plain, TestResult::ok(), std::nullopt, "ok a::b\n"},
        {plain, TestResult::ok(), milliseconds(12), "ok a::b <0.012s>\n"},
        {plain, TestResult::failed(), std::nullopt, "failed a::b\n"},
        {plain, TestResult::failed_with_message("panicked after reporting success"), std::nullopt,
         "failed: panicked after reporting success a::b\n"},
        {ignored, TestResult::ignored(), std::nullopt, "ignored a::b\n"},
        // The reason is the result's, not the descriptor's; nothing is escaped.
        {with_message, TestResult::ignored("needs \"net\"\tnow"), std::nullopt,
         "ignored: needs \"net\"\tnow a::b\n"},
        {with_message, TestResult::ignored(), std::nullopt, "ignored a::b\n"},
        {plain, TestResult::time_limit_exceeded(), milliseconds(1500),
         "failed (time limit exceeded) a::b <1.500s>\n"},
    };
    for (const auto& c : cases) {
        std::string line = "kept|";
        append_result_log_line(line, c.desc, c.result, c.time);
        EXPECT_EQ(line, "kept|" + c.expected);
    }
}

TEST(LogFileLines, ListedLine) {
    std::string line;
    append_listed_log_line(
        line, {.name = "github_ingest_mapping_skips_invalid_rows_and_emits_warnings"}, "test");
    EXPECT_EQ(line, "test github_ingest_mapping_skips_invalid_rows_and_emits_warnings\n");
}

// A directory of its own under the temporary directory, removed at the end.
class LogFileTest : public testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp fills in the six X characters in place, so it
        // needs the string's own writable buffer.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/log_file_test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // rmdir removes only an empty directory, so a test's files must be named through path() to
        // be deleted first.
        for (const std::string& path : created_)
            ::unlink(path.c_str());
        ::rmdir(dir_.c_str());
    }
    std::string path(const std::string& name) {
        created_.push_back(dir_ + "/" + name);
        return created_.back();
    }
    static std::string read_file(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The result's sink; IoResult hands its value out only as a const reference.
    static std::unique_ptr<OutputSink> take(IoResult<std::unique_ptr<OutputSink>>& result) {
        // Leaves a null pointer behind in the result, so a sink can be taken only once.
        return std::move(const_cast<std::unique_ptr<OutputSink>&>(result.value()));
    }

    std::string dir_;
    std::vector<std::string> created_;
};

// The descriptors this process has open on the path, with their FD_CLOEXEC flags.
std::vector<bool> close_on_exec_flags(const std::string& path) {
    std::vector<bool> flags;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr)
        return flags;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        char target[4096];
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
        // readlink adds no terminating null, hence the explicit length. The entries . and .. are
        // not links, so readlink fails on them and they are skipped.
        if (n <= 0 || std::string(target, static_cast<std::size_t>(n)) != path)
            continue;
        const int fd = std::atoi(entry->d_name);
        flags.push_back((::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0);
    }
    ::closedir(dir);
    return flags;
}

TEST_F(LogFileTest, CreatesWritesAndCloses) {
    const std::string file = path("run.log");
    // The mask takes group write and all rights of others from 0666, which leaves the 0640 checked
    // at the end. It holds for the whole process, so it is put back before an assertion can leave
    // the test.
    const mode_t old_mask = ::umask(027);
    auto result = create_log_file(file);
    ::umask(old_mask);
    ASSERT_TRUE(result.has_value()) << result.error().describe();
    {
        std::unique_ptr<OutputSink> sink = take(result);
        // Exactly one descriptor is open on the file, and it is closed on exec, so a program
        // started from this process does not inherit it.
        EXPECT_EQ(close_on_exec_flags(file), std::vector<bool>{true});
        ASSERT_TRUE(sink->write("ok a <0.001s>\n").has_value());
        ASSERT_TRUE(sink->write("failed b\n").has_value());
        ASSERT_TRUE(sink->flush().has_value());
    }
    // The destructor closed the file.
    EXPECT_EQ(close_on_exec_flags(file), std::vector<bool>{});
    EXPECT_EQ(read_file(file), "ok a <0.001s>\nfailed b\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(LogFileTest, EmptiesAnExistingFile) {
    const std::string file = path("old.log");
    std::ofstream(file) << "an older run's lines\n";
    auto result = create_log_file(file);
    ASSERT_TRUE(result.has_value());
    std::unique_ptr<OutputSink> sink = take(result);
    EXPECT_EQ(read_file(file), "");
    ASSERT_TRUE(sink->write("test x\n").has_value());
    // Read while the sink is still open and without a flush, so the write itself must have reached
    // the file.
    EXPECT_EQ(read_file(file), "test x\n");
}

TEST_F(LogFileTest, CannotCreate) {
    auto missing_dir = create_log_file(dir_ + "/no/such/dir.log");
    ASSERT_FALSE(missing_dir.has_value());
    // Missing parent directories are reported and not created.
    EXPECT_EQ(missing_dir.error(), IoError{ENOENT});

    auto a_directory = create_log_file(dir_);
    ASSERT_FALSE(a_directory.has_value());
    EXPECT_EQ(a_directory.error(), IoError{EISDIR});
}

TEST(LogFileSink, WriteFailureComesBack) {
    // A pipe whose read end is closed: the write fails with EPIPE (with SIGPIPE
    // ignored while the test writes).
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    // By default SIGPIPE would end the whole test process before the write could return EPIPE.
    auto* old_handler = ::signal(SIGPIPE, SIG_IGN);
    {
        LogFileSink sink(fds[1]);
        const IoStatus status = sink.write("ok a\n");
        ASSERT_FALSE(status.has_value());
        EXPECT_EQ(status.error(), IoError{EPIPE});
    }
    ::signal(SIGPIPE, old_handler);
}

}  // namespace
}  // namespace test_runner

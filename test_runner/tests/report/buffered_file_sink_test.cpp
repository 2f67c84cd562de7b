// The file of a second report: created or emptied, written in blocks and at
// close, errors kept.
#include "report/buffered_file_sink.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace test_runner {
namespace {

class BufferedFileSinkTest : public testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base && *base ? base : "/tmp") + "/buffered_file_sink_test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = dir_ + "/test.xml";
    }
    void TearDown() override {
        ::unlink(file_.c_str());
        ::rmdir(dir_.c_str());
    }
    std::string contents() const {
        std::ifstream in(file_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static BufferedFileSink& sink_of(const IoResult<std::unique_ptr<BufferedFileSink>>& result) {
        return *result.value();
    }

    std::string dir_;
    std::string file_;
};

TEST_F(BufferedFileSinkTest, WritesAtCloseAndEmptiesAnOlderFile) {
    std::ofstream(file_) << "an older run's document, longer than this one\n";
    const auto created = create_buffered_file(file_);
    ASSERT_TRUE(created.has_value()) << created.error().describe();
    BufferedFileSink& sink = sink_of(created);
    EXPECT_EQ(contents(), "");
    ASSERT_TRUE(sink.write("<?xml?>").has_value());
    ASSERT_TRUE(sink.flush().has_value());
    ASSERT_TRUE(sink.write("<testsuites/>\n").has_value());
    // Small pieces wait for close, flushes or not.
    EXPECT_EQ(contents(), "");
    ASSERT_TRUE(sink.close().has_value());
    EXPECT_EQ(contents(), "<?xml?><testsuites/>\n");
}

TEST_F(BufferedFileSinkTest, HandsFullBlocksOverBeforeClose) {
    const auto created = create_buffered_file(file_);
    ASSERT_TRUE(created.has_value());
    BufferedFileSink& sink = sink_of(created);
    const std::string piece(1000, 'x');
    std::size_t written = 0;
    while (written < BufferedFileSink::BLOCK_SIZE) {
        ASSERT_TRUE(sink.write(piece).has_value());
        written += piece.size();
    }
    EXPECT_EQ(contents().size(), written);
    ASSERT_TRUE(sink.write("tail").has_value());
    EXPECT_EQ(contents().size(), written);
    ASSERT_TRUE(sink.close().has_value());
    EXPECT_EQ(contents().size(), written + 4);
    EXPECT_TRUE(contents().ends_with("xtail"));
}

TEST_F(BufferedFileSinkTest, CannotCreate) {
    const auto missing = create_buffered_file(dir_ + "/no/such/dir/test.xml");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), IoError{ENOENT});
    const auto a_directory = create_buffered_file(dir_);
    ASSERT_FALSE(a_directory.has_value());
    EXPECT_EQ(a_directory.error(), IoError{EISDIR});
}

// /dev/full takes the open and fails every write with ENOSPC.
TEST(BufferedFileSink, AFailedWriteComesBackAtCloseAndStaysFailed) {
    {
        const auto created = create_buffered_file("/dev/full");
        ASSERT_TRUE(created.has_value());
        BufferedFileSink& sink = *created.value();
        ASSERT_TRUE(sink.write("small").has_value());
        const IoStatus closed = sink.close();
        ASSERT_FALSE(closed.has_value());
        EXPECT_EQ(closed.error(), IoError{ENOSPC});
    }
    {
        const auto created = create_buffered_file("/dev/full");
        ASSERT_TRUE(created.has_value());
        BufferedFileSink& sink = *created.value();
        const IoStatus block = sink.write(std::string(BufferedFileSink::BLOCK_SIZE, 'x'));
        ASSERT_FALSE(block.has_value());
        EXPECT_EQ(block.error(), IoError{ENOSPC});
        const IoStatus later = sink.write("more");
        ASSERT_FALSE(later.has_value());
        EXPECT_EQ(later.error(), IoError{ENOSPC});
        const IoStatus closed = sink.close();
        ASSERT_FALSE(closed.has_value());
        EXPECT_EQ(closed.error(), IoError{ENOSPC});
    }
}

}  // namespace
}  // namespace test_runner

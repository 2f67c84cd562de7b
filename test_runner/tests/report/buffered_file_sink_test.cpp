// The file of a second report: replaced whole at close through a temporary
// file beside it, or written in place when it is not a regular file; errors
// kept and naming the file.
#include "report/buffered_file_sink.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>

namespace test_runner {
namespace {

// Gives each test a new folder of its own, so that listing() shows exactly what the sink has put
// there or taken away at each stage.
class BufferedFileSinkTest : public testing::Test {
protected:
    void SetUp() override {
        // A TMPDIR that is unset or set to an empty string falls back to /tmp.
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base && *base ? base : "/tmp") + "/buffered_file_sink_test.XXXXXX";
        // mkdtemp writes the chosen name over the six X's in place, so the pattern must be a
        // mutable string, and dir_ is taken from it only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = dir_ + "/test.xml";
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload with an error_code reports a failed removal there and does not throw it out
        // of the teardown.
        std::filesystem::remove_all(dir_, ignored);
    }
    static std::string contents(const std::string& path) {
        // A path that cannot be opened also reads as an empty string, so an empty result alone
        // does not prove that the file exists.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The names in the folder.
    std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            names.insert(entry.path().filename().string());
        return names;
    }
    // The unique_ptr inside the result goes on owning the sink, so the reference is good only
    // while that result lives. The result must hold a sink, which the tests assert first.
    static BufferedFileSink& sink_of(const IoResult<std::unique_ptr<BufferedFileSink>>& result) {
        return *result.value();
    }
    // Pieces up to a block, which the sink hands to the file before close, and
    // a tail that waits; returns the size of the block.
    static std::size_t write_more_than_a_block(BufferedFileSink& sink) {
        const std::string piece(1000, 'x');
        std::size_t written = 0;
        // Ends at the first multiple of 1000 that reaches BLOCK_SIZE, so the count returned may be
        // larger than BLOCK_SIZE: a size of 2500 would give 3000. The four bytes of the tail are
        // not in it.
        while (written < BufferedFileSink::BLOCK_SIZE) {
            EXPECT_TRUE(sink.write(piece).has_value());
            written += piece.size();
        }
        EXPECT_TRUE(sink.write("tail").has_value());
        return written;
    }

    std::string dir_;
    std::string file_;
};

TEST_F(BufferedFileSinkTest, AnEarlierFileGoesAtOnceAndTheReportComesWholeAtClose) {
    std::ofstream(file_) << "an older run's document, longer than this one\n";
    const auto created = create_buffered_file(file_);
    ASSERT_TRUE(created.has_value()) << created.error().describe();
    BufferedFileSink& sink = sink_of(created);
    // The older file is gone as soon as the sink exists, before any write, so a run that dies
    // halfway leaves no stale report under this name.
    EXPECT_EQ(listing(), std::set<std::string>{});
    ASSERT_TRUE(sink.write("<?xml?>").has_value());
    ASSERT_TRUE(sink.flush().has_value());
    ASSERT_TRUE(sink.write("<testsuites/>\n").has_value());
    // Small pieces wait for close, flushes or not.
    EXPECT_EQ(listing(), std::set<std::string>{});
    // Only close makes the name appear, and by then the content is complete.
    ASSERT_TRUE(sink.close().has_value());
    EXPECT_EQ(listing(), std::set<std::string>{"test.xml"});
    EXPECT_EQ(contents(file_), "<?xml?><testsuites/>\n");
}

TEST_F(BufferedFileSinkTest, FullBlocksGoToAHiddenFileBesideUntilClose) {
    const auto created = create_buffered_file(file_);
    ASSERT_TRUE(created.has_value());
    BufferedFileSink& sink = sink_of(created);
    const std::size_t block = write_more_than_a_block(sink);
    const std::set<std::string> names = listing();
    // The single name is the temporary file's; test.xml itself does not exist before close.
    ASSERT_EQ(names.size(), 1U);
    const std::string temporary = *names.begin();
    EXPECT_TRUE(temporary.starts_with(".test.xml.")) << temporary;
    // The size is the block's alone: the tail was accepted by write but is still in the sink's
    // buffer.
    EXPECT_EQ(contents(dir_ + "/" + temporary).size(), block);
    ASSERT_TRUE(sink.close().has_value());
    EXPECT_EQ(listing(), std::set<std::string>{"test.xml"});
    EXPECT_EQ(contents(file_).size(), block + 4);
    // The last `x` of the block stands right before the tail, so the buffered rest was appended to
    // what the file already held.
    EXPECT_TRUE(contents(file_).ends_with("xtail"));
}

TEST_F(BufferedFileSinkTest, ASinkThatIsNotClosedLeavesNothing) {
    std::ofstream(file_) << "an older run's document\n";
    {
        // The result owns the sink, so the end of this inner scope destroys it without a close,
        // and the temporary file has to go with it.
        const auto created = create_buffered_file(file_);
        ASSERT_TRUE(created.has_value());
        (void)write_more_than_a_block(sink_of(created));
        EXPECT_EQ(listing().size(), 1U);
    }
    EXPECT_EQ(listing(), std::set<std::string>{});
}

// A path that is not a regular file is written in place: through a symbolic
// link, which stays, and into a device such as /dev/stdout.
TEST_F(BufferedFileSinkTest, WhatIsNotARegularFileIsWrittenInPlace) {
    const std::string target = dir_ + "/target.xml";
    std::ofstream(target) << "an older run's document, longer than this one\n";
    // The link's target is relative and so resolves inside dir_; file_ is now a link and not a
    // regular file.
    ASSERT_EQ(::symlink("target.xml", file_.c_str()), 0);
    const auto created = create_buffered_file(file_);
    ASSERT_TRUE(created.has_value()) << created.error().describe();
    // Opening has already emptied the target through the link. Without that, the end of the older,
    // longer text would remain behind the shorter report.
    EXPECT_EQ(contents(target), "");
    ASSERT_TRUE(sink_of(created).write("<testsuites/>\n").has_value());
    ASSERT_TRUE(sink_of(created).close().has_value());
    EXPECT_EQ(contents(target), "<testsuites/>\n");
    // Renaming a temporary file over this path would have replaced the link with a regular file
    // and left the target untouched.
    EXPECT_TRUE(std::filesystem::is_symlink(file_));
    EXPECT_EQ(listing(), (std::set<std::string>{"target.xml", "test.xml"}));
}

TEST_F(BufferedFileSinkTest, ErrorsOfCreationNameTheFile) {
    const std::string missing = dir_ + "/no/such/dir/test.xml";
    const auto in_missing_folder = create_buffered_file(missing);
    ASSERT_FALSE(in_missing_folder.has_value());
    EXPECT_EQ(in_missing_folder.error().code, ENOENT);
    EXPECT_EQ(in_missing_folder.error().describe(),
              "cannot create `" + missing + "`: No such file or directory (os error 2)");
    // The folder exists, so the failure is one of opening and the message says `cannot open`,
    // where a missing parent gives `cannot create`.
    const auto a_directory = create_buffered_file(dir_);
    ASSERT_FALSE(a_directory.has_value());
    EXPECT_EQ(a_directory.error().describe(),
              "cannot open `" + dir_ + "`: Is a directory (os error 21)");
    const std::string under_a_file = file_ + "/test.xml";
    // With a regular file as the parent of the path, the system answers ENOTDIR (20) and not the
    // ENOENT (2) of a missing folder.
    std::ofstream(file_) << "a file, not a folder\n";
    const auto under_file = create_buffered_file(under_a_file);
    ASSERT_FALSE(under_file.has_value());
    EXPECT_EQ(under_file.error().describe(),
              "cannot create `" + under_a_file + "`: Not a directory (os error 20)");
}

// /dev/full takes the open and fails every write with ENOSPC.
TEST(BufferedFileSink, AFailedWriteComesBackAtCloseAndStaysFailed) {
    const std::string full_error =
        "cannot write `/dev/full`: No space left on device (os error 28)";
    {
        const auto created = create_buffered_file("/dev/full");
        ASSERT_TRUE(created.has_value());
        BufferedFileSink& sink = *created.value();
        // Five bytes fit in the buffer, so this write succeeds and the device's refusal comes to
        // light only at close.
        ASSERT_TRUE(sink.write("small").has_value());
        const IoStatus closed = sink.close();
        ASSERT_FALSE(closed.has_value());
        EXPECT_EQ(closed.error().describe(), full_error);
    }
    {
        const auto created = create_buffered_file("/dev/full");
        ASSERT_TRUE(created.has_value());
        BufferedFileSink& sink = *created.value();
        // Exactly BLOCK_SIZE bytes are enough to make the sink write to the device, so the error
        // comes back from this very call.
        const IoStatus block = sink.write(std::string(BufferedFileSink::BLOCK_SIZE, 'x'));
        ASSERT_FALSE(block.has_value());
        EXPECT_EQ(block.error().describe(), full_error);
        // The first error is kept: a small write that would otherwise just be buffered returns it
        // again, and so does close, with the same text.
        const IoStatus later = sink.write("more");
        ASSERT_FALSE(later.has_value());
        EXPECT_EQ(later.error().describe(), full_error);
        const IoStatus closed = sink.close();
        ASSERT_FALSE(closed.has_value());
        EXPECT_EQ(closed.error().describe(), full_error);
    }
}

}  // namespace
}  // namespace test_runner

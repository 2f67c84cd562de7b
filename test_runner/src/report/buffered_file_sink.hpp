// A file that a report is written to in large blocks, and read only once the
// program has ended (the JUnit document that a test driver asked for).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/io.hpp"

namespace test_runner {

// Gathers what is written and hands it to the file a block at a time. flush()
// hands nothing over: no one reads the file before the run ends, and a report
// that flushes after every piece would otherwise cost a system call per piece.
// close() writes the rest; the report is only complete after it.
//
// A regular file at the path, or none, is replaced whole: the blocks go to a
// temporary file beside it, created when the first block is handed over, which
// close() renames into place. So a reader never sees half a report, and a
// process that dies before close() leaves nothing at the path; an earlier file
// there is removed when the sink is created. Anything else at the path (a
// device such as /dev/stdout, a pipe, a symbolic link) is opened when the sink
// is created and written in place.
//
// Every error names the path and the step that failed ("cannot write
// `/dev/full`").
class BufferedFileSink final : public OutputSink {
public:
    static constexpr std::size_t BLOCK_SIZE = std::size_t{64} * 1024;

    // Writes in place to fd, which the sink owns; path is for messages.
    BufferedFileSink(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    // Replaces the file at path when closed.
    explicit BufferedFileSink(std::string path) : path_(std::move(path)), replace_(true) {}
    BufferedFileSink(const BufferedFileSink&) = delete;
    BufferedFileSink& operator=(const BufferedFileSink&) = delete;
    // Removes a temporary file that close() has not put in place.
    ~BufferedFileSink() override;

    IoStatus write(std::string_view bytes) override;
    IoStatus flush() override { return {}; }
    // Writes what is left, closes the file and, when replacing, renames it into
    // place. Returns the first error of any step, this one's included; after
    // an error nothing more is written, and the temporary file is removed.
    IoStatus close();

private:
    IoStatus write_out();
    IoStatus fail(int code, std::string_view step);
    void remove_temporary();

    std::string path_;
    std::string temporary_path_;
    int fd_ = -1;
    bool replace_ = false;
    std::string pending_;
    IoError error_{};
    bool failed_ = false;
};

// The sink of the file at path: removes a regular file there, and checks that
// its folder takes a new file; or opens what else is there for writing,
// emptying it (mode 0666 less the umask for what it creates).
IoResult<std::unique_ptr<BufferedFileSink>> create_buffered_file(const std::string& path);

}  // namespace test_runner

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
class BufferedFileSink final : public OutputSink {
public:
    static constexpr std::size_t BLOCK_SIZE = std::size_t{64} * 1024;

    explicit BufferedFileSink(int fd) : fd_(fd) {}
    ~BufferedFileSink() override;

    IoStatus write(std::string_view bytes) override;
    IoStatus flush() override { return {}; }
    // Writes what is left and closes the file. Returns the first error of any
    // write, this one's included; after an error nothing more is written.
    IoStatus close();

private:
    IoStatus write_out();

    int fd_;
    std::string pending_;
    IoError error_{};
    bool failed_ = false;
};

// Creates the file, or empties it when it exists (mode 0666 less the umask).
IoResult<std::unique_ptr<BufferedFileSink>> create_buffered_file(const std::string& path);

}  // namespace test_runner

// Output sinks: a file descriptor, and an in-memory sink for tests.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/io.hpp"

namespace test_runner {

// Writes straight to a file descriptor: no buffering of its own, so flush has
// nothing to do and every write is one piece on the device. Short writes and
// EINTR are retried.
class FdSink final : public OutputSink {
public:
    explicit FdSink(int fd) : fd_(fd) {}

    IoStatus write(std::string_view bytes) override;
    IoStatus flush() override { return {}; }
    int fd() const { return fd_; }

private:
    int fd_;
};

// Writes the whole buffer to fd, retrying short writes and EINTR.
IoStatus write_all(int fd, std::string_view bytes);

// Opens path for writing (close-on-exec), creating it when missing and, when
// asked, emptying it; retries EINTR. The descriptor is the caller's to close.
enum class OpenMode { keep, truncate };
IoResult<int> open_for_writing(const std::string& path, OpenMode mode);

// Records every write and flush; can be told to fail from the n-th write on.
class MemorySink final : public OutputSink {
public:
    IoStatus write(std::string_view bytes) override;
    IoStatus flush() override;

    // The concatenated text written so far.
    const std::string& text() const { return text_; }
    // Every write as it came, and "<flush>" for each flush.
    const std::vector<std::string>& events() const { return events_; }
    // Writes from the n-th one on (0-based) fail with the given errno value.
    void fail_from_write(std::size_t n, int code) { fail_at_ = n, fail_code_ = code; }

private:
    std::string text_;
    std::vector<std::string> events_;
    std::size_t writes_ = 0;
    std::optional<std::size_t> fail_at_;
    int fail_code_ = 0;
};

}  // namespace test_runner

// A file that a report is written to in large blocks.
#include "report/buffered_file_sink.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/sinks.hpp"

namespace test_runner {

BufferedFileSink::~BufferedFileSink() {
    if (fd_ >= 0)
        ::close(fd_);
}

IoStatus BufferedFileSink::write(std::string_view bytes) {
    if (failed_)
        return error_;
    pending_ += bytes;
    if (pending_.size() >= BLOCK_SIZE)
        return write_out();
    return {};
}

IoStatus BufferedFileSink::write_out() {
    if (const IoStatus written = write_all(fd_, pending_); !written) {
        failed_ = true;
        error_ = written.error();
    }
    pending_.clear();
    if (failed_)
        return error_;
    return {};
}

IoStatus BufferedFileSink::close() {
    IoStatus status = failed_ ? IoStatus(error_) : write_out();
    if (fd_ >= 0) {
        if (::close(fd_) != 0 && status)
            status = IoError{errno};
        fd_ = -1;
    }
    return status;
}

IoResult<std::unique_ptr<BufferedFileSink>> create_buffered_file(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return IoError{errno};
    return std::make_unique<BufferedFileSink>(fd);
}

}  // namespace test_runner

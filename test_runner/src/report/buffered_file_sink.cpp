// A file that a report is written to in large blocks.
#include "report/buffered_file_sink.hpp"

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
    const IoResult<int> opened = open_for_writing(path, OpenMode::truncate);
    if (!opened)
        return opened.error();
    return std::make_unique<BufferedFileSink>(*opened);
}

}  // namespace test_runner

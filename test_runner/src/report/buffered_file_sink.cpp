// A file that a report is written to in large blocks.
#include "report/buffered_file_sink.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "core/sinks.hpp"

namespace test_runner {

namespace {

std::string step_context(std::string_view step, const std::string& path) {
    std::string context(step);
    context += " `";
    context += path;
    context += '`';
    return context;
}

IoError file_error(int code, std::string_view step, const std::string& path) {
    return IoError{code, step_context(step, path)};
}

// The folder that a new file at path goes into.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside path that no other file has, created empty (mode 0666 less the
// umask, as for the file it stands in for). Hidden, so that a listing or a
// pattern such as "*.xml" does not catch it while it is written.
IoResult<std::pair<std::string, int>> create_temporary_beside(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string stem = folder + "." + base + "." + std::to_string(::getpid()) + "-";
    for (int attempt = 0;; ++attempt) {
        std::string candidate = stem + std::to_string(attempt);
        int fd = -1;
        do {
            fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0)
            return std::pair{std::move(candidate), fd};
        // A file left by a process of the same number that died while writing.
        if (errno != EEXIST || attempt == 100)
            return IoError{errno};
    }
}

}  // namespace

BufferedFileSink::~BufferedFileSink() {
    if (fd_ >= 0)
        ::close(fd_);
    remove_temporary();
}

void BufferedFileSink::remove_temporary() {
    if (!temporary_path_.empty()) {
        (void)::unlink(temporary_path_.c_str());
        temporary_path_.clear();
    }
}

IoStatus BufferedFileSink::fail(int code, std::string_view step) {
    failed_ = true;
    error_ = file_error(code, step, path_);
    return error_;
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
    if (fd_ < 0 && replace_ && temporary_path_.empty()) {
        auto created = create_temporary_beside(path_);
        if (!created)
            return fail(created.error().code, "cannot create");
        temporary_path_ = created.value().first;
        fd_ = created.value().second;
    }
    if (const IoStatus written = write_all(fd_, pending_); !written)
        return fail(written.error().code, "cannot write");
    pending_.clear();
    return {};
}

IoStatus BufferedFileSink::close() {
    IoStatus status = failed_ ? IoStatus(error_) : write_out();
    if (fd_ >= 0) {
        const int closed = ::close(fd_);
        fd_ = -1;
        if (closed != 0 && status)
            status = fail(errno, "cannot write");
    }
    if (replace_ && status && !temporary_path_.empty()) {
        if (::rename(temporary_path_.c_str(), path_.c_str()) != 0)
            status = fail(errno, "cannot replace");
        else
            temporary_path_.clear();
    }
    remove_temporary();
    return status;
}

IoResult<std::unique_ptr<BufferedFileSink>> create_buffered_file(const std::string& path) {
    struct stat there {};
    if (::lstat(path.c_str(), &there) == 0) {
        if (!S_ISREG(there.st_mode)) {
            const IoResult<int> opened = open_for_writing(path, OpenMode::truncate);
            if (!opened)
                return file_error(opened.error().code, "cannot open", path);
            return std::make_unique<BufferedFileSink>(path, *opened);
        }
        // An earlier run's report must not stand for this run's when this one
        // dies before its end.
        if (::unlink(path.c_str()) != 0)
            return file_error(errno, "cannot replace", path);
    } else if (errno != ENOENT) {
        return file_error(errno, "cannot create", path);
    }
    if (::faccessat(AT_FDCWD, folder_of(path).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return file_error(errno, "cannot create", path);
    return std::make_unique<BufferedFileSink>(path);
}

}  // namespace test_runner

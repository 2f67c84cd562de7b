// Output sinks.
#include "core/sinks.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace test_runner {

// Opens files and writes to descriptors, turning errno into IoError values, and offers a sink over
// each of a descriptor and memory. FdSink passes its bytes to write_all, while MemorySink can fail
// on request.
IoResult<int> open_for_writing(const std::string& path, OpenMode mode) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == OpenMode::truncate ? O_TRUNC : 0);
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return IoError{errno};
    return fd;
}

IoStatus write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return IoError{errno};
        }
        // Without this, a write that makes no progress would loop forever.
        if (n == 0)
            return IoError{EIO};
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

IoStatus FdSink::write(std::string_view bytes) {
    return write_all(fd_, bytes);
}

IoStatus MemorySink::write(std::string_view bytes) {
    // Failed writes are counted too: with a limit of 2, writes 0 and 1 succeed and later ones
    // fail, leaving no trace in text or events.
    if (fail_at_ && writes_ >= *fail_at_) {
        ++writes_;
        return IoError{fail_code_};
    }
    ++writes_;
    text_.append(bytes);
    events_.emplace_back(bytes);
    return {};
}

IoStatus MemorySink::flush() {
    // Strictly greater, so flushes fail only after a write has failed.
    if (fail_at_ && writes_ > *fail_at_)
        return IoError{fail_code_};
    events_.emplace_back("<flush>");
    return {};
}

}  // namespace test_runner

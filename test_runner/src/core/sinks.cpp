// Output sinks.
#include "core/sinks.hpp"

#include <unistd.h>

#include <cerrno>

namespace test_runner {

IoStatus write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return IoError{errno};
        }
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
    if (fail_at_ && writes_ > *fail_at_)
        return IoError{fail_code_};
    events_.emplace_back("<flush>");
    return {};
}

}  // namespace test_runner

// Files that a test driver such as Bazel names in the environment of a run.
#include "run/driver_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace test_runner {

std::optional<std::string> file_setting(const Environment& env, std::string_view name) {
    std::optional<std::string> path = env.get(name);
    if (path && path->empty())
        return std::nullopt;
    return path;
}

IoStatus touch_file(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return IoError{errno};
    const int touched = ::futimens(fd, nullptr);
    const int touch_error = errno;
    ::close(fd);
    if (touched != 0)
        return IoError{touch_error};
    return {};
}

}  // namespace test_runner

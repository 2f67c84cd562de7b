// Files that a test driver such as Bazel names in the environment of a run.
#include "program/driver_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/sinks.hpp"

namespace test_runner {

std::optional<std::string> file_setting(const Environment& env, std::string_view name) {
    std::optional<std::string> path = env.get_bytes(name);
    if (path && path->empty())
        return std::nullopt;
    return path;
}

IoStatus touch_file(const std::string& path) {
    const IoResult<int> opened = open_for_writing(path, OpenMode::keep);
    if (!opened)
        return opened.error();
    const int touched = ::futimens(*opened, nullptr);
    const int touch_error = errno;
    ::close(*opened);
    if (touched != 0)
        return IoError{touch_error};
    return {};
}

}  // namespace test_runner

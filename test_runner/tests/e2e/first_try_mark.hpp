// A mark that a test leaves on its first try, for the programs whose tests
// behave otherwise on a later try, in any worker process of the run.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// True on the test's first try in any process of the run: it leaves its mark
// in the folder that the setting names (unset: every try is a first).
inline bool first_try(const char* dir_setting, const std::string& mark) {
    const char* dir = std::getenv(dir_setting);
    if (dir == nullptr)
        return true;
    const std::string path = std::string(dir) + "/" + mark;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

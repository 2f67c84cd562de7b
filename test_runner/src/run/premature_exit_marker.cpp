// The file that tells a test driver that the program ended before its time.
#include "run/premature_exit_marker.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "run/driver_files.hpp"

namespace test_runner {

PrematureExitMarker::PrematureExitMarker(const Environment& env)
    : path_(file_setting(env, PREMATURE_EXIT_FILE_SETTING)) {
    if (!path_)
        return;
    int fd = -1;
    do {
        fd = ::open(path_->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Nothing to remove at the end: a file of that name made by someone else
        // in the meantime is not ours.
        path_.reset();
        return;
    }
    ::close(fd);
}

PrematureExitMarker::~PrematureExitMarker() {
    remove();
}

void PrematureExitMarker::remove() {
    if (path_)
        (void)::unlink(path_->c_str());
    path_.reset();
}

}  // namespace test_runner

// The file that tells a test driver that the program ended before its time.
#include "program/premature_exit_marker.hpp"

#include <unistd.h>

#include "core/sinks.hpp"
#include "program/driver_files.hpp"

namespace test_runner {

PrematureExitMarker::PrematureExitMarker(const Environment& env)
    : path_(file_setting(env, PREMATURE_EXIT_FILE_SETTING)) {
    if (!path_)
        return;
    const IoResult<int> opened = open_for_writing(*path_, OpenMode::truncate);
    if (!opened) {
        // Nothing to remove at the end: a file of that name made by someone else
        // in the meantime is not ours.
        path_.reset();
        return;
    }
    ::close(*opened);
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

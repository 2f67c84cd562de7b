// One worker process of a supervised run, as its supervisor holds it: this
// program started again from /proc/self/exe with the same arguments, in a
// process group of its own, with a pipe for its frames and one for its plan and
// commands. The supervisor's own threads: none but its main thread, so that
// starting a process needs no fork of a threaded process (posix_spawn execs).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace test_runner {

class WorkerProcess {
public:
    // Starts a worker: the arguments as given (the program's own argv), the
    // environment with the worker setting (a test driver's settings are gone
    // from it already: the program took them out as it read them, and the
    // supervisor alone writes their files). Null with *error set (an errno
    // value) when the pipes or the process cannot be had.
    static std::unique_ptr<WorkerProcess> start(const std::vector<std::string>& args, int* error);

    // Ends the worker's whole process group (the worker, if it is still
    // there, and what its tests started), reaps the worker, and closes the pipes.
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    // The read end of the messages' pipe, non-blocking. It never reads an
    // end of file: this process holds a write end too, so that a worker's
    // messages are all in once the worker has ended.
    int events_fd() const { return events_fd_; }
    // Readable once the process has ended; -1 when the system has no process
    // descriptors (then ended() has to be asked).
    int exit_fd() const { return exit_fd_; }

    // Writes to the commands' pipe; false when the worker is gone.
    bool send(std::string_view bytes);
    // Sends the signal to the worker's process group: what its tests started too.
    void signal_group(int sig);
    // The worker's process group (its pid).
    pid_t group() const { return pid_; }
    // Whether the process has ended; reaps it then (without waiting).
    bool ended();
    // Reaps the process, waiting for it to end, and gives its wait status.
    int wait();

private:
    WorkerProcess() = default;

    pid_t pid_ = -1;
    int events_fd_ = -1;
    int commands_fd_ = -1;
    // The worker's own ends, kept open (see start).
    int events_writer_ = -1;
    int commands_reader_ = -1;
    int exit_fd_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

}  // namespace test_runner

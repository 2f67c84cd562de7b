// Per-thread capture of what tests print through std::cout, std::cerr and
// std::clog.
//
// The three streams get a stream buffer that looks at the calling thread: when
// a capture buffer is bound to it, the bytes are appended there; otherwise they
// go to the process's standard output (std::cout: line-buffered per thread) or
// standard error (std::cerr, std::clog: unbuffered). Binding is per thread, so
// tests running at the same time never mix their output, and no process-wide
// redirection is ever switched while tests run.
#pragma once

#include <string>

namespace test_runner {

// Puts the capturing buffers under std::cout, std::cerr and std::clog. Idempotent;
// they stay for the life of the process, since threads a test left running may
// still print after the runner returns.
void install_capturing_streams();

// The capture buffer bound to the calling thread, or null.
std::string* current_capture_buffer();

// Writes out the calling thread's pending std::cout line (uncaptured output).
void flush_thread_output();

// Binds a capture buffer to the calling thread for the scope's life. Scopes
// nest: the previous binding comes back at the end.
class CaptureScope {
public:
    explicit CaptureScope(std::string& buffer);
    CaptureScope(const CaptureScope&) = delete;
    CaptureScope& operator=(const CaptureScope&) = delete;
    ~CaptureScope();

private:
    std::string* previous_;
};

}  // namespace test_runner

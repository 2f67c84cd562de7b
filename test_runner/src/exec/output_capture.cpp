// Per-thread capture of what tests print through the standard C++ streams.
#include "exec/output_capture.hpp"

#include <unistd.h>

#include <iostream>
#include <mutex>
#include <streambuf>

#include "core/sinks.hpp"

namespace test_runner {

namespace {

thread_local std::string* bound_capture = nullptr;

// The calling thread's std::cout bytes not yet written: everything up to the
// last line break goes out at once, the rest waits for a line break, a flush or
// the end of the thread.
struct PendingStdout {
    std::string bytes;
    ~PendingStdout() {
        if (!bytes.empty())
            (void)write_all(STDOUT_FILENO, bytes);
    }
};

// Made on a thread's first pending bytes only: a thread that writes none (a
// test whose output is captured) registers no destructor for them.
thread_local bool has_pending = false;

PendingStdout& pending_stdout() {
    thread_local PendingStdout pending;
    has_pending = true;
    return pending;
}

// Writes out and clears this thread's pending standard output; false when the
// write failed.
bool write_pending(int fd) {
    if (!has_pending)
        return true;
    std::string& pending = pending_stdout().bytes;
    if (pending.empty())
        return true;
    const bool ok = static_cast<bool>(write_all(fd, pending));
    pending.clear();
    return ok;
}

class DispatchBuffer final : public std::streambuf {
public:
    DispatchBuffer(int fd, bool line_buffered) : fd_(fd), line_buffered_(line_buffered) {}

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (n <= 0)
            return 0;
        const std::string_view bytes(s, static_cast<std::size_t>(n));
        if (std::string* capture = bound_capture) {
            capture->append(bytes);
            return n;
        }
        return emit(bytes) ? n : 0;
    }

    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }

    int sync() override {
        if (bound_capture != nullptr || !line_buffered_)
            return 0;
        return flush_pending() ? 0 : -1;
    }

private:
    bool emit(std::string_view bytes) {
        if (!line_buffered_)
            return static_cast<bool>(write_all(fd_, bytes));
        std::string& pending = pending_stdout().bytes;
        const auto last_break = bytes.rfind('\n');
        if (last_break == std::string_view::npos) {
            pending.append(bytes);
            return true;
        }
        pending.append(bytes.substr(0, last_break + 1));
        const bool ok = flush_pending();
        pending.append(bytes.substr(last_break + 1));
        return ok;
    }

    bool flush_pending() { return write_pending(fd_); }

    int fd_;
    bool line_buffered_;
};

}  // namespace

void install_capturing_streams() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Never destroyed: a thread that a test left running may print during exit.
        auto* out = new DispatchBuffer(STDOUT_FILENO, true);
        auto* err = new DispatchBuffer(STDERR_FILENO, false);
        std::cout.flush();
        std::cout.rdbuf(out);
        std::cerr.rdbuf(err);
        std::clog.rdbuf(err);
    });
}

std::string* current_capture_buffer() {
    return bound_capture;
}

void flush_thread_output() {
    (void)write_pending(STDOUT_FILENO);
}

CaptureScope::CaptureScope(std::string& buffer) : previous_(bound_capture) {
    bound_capture = &buffer;
}

CaptureScope::~CaptureScope() {
    bound_capture = previous_;
}

}  // namespace test_runner

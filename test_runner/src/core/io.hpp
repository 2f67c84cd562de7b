// Fallible output: the I/O error value, the result of a write, and the sink
// that report writers write to.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace test_runner {

// An operating-system error, by errno value, and what failed when the error
// belongs to a file that the user named.
struct IoError {
    int code = 0;
    // Names the file and the step, such as "cannot write `/dev/full`"; empty for
    // the console and other outputs that need no name.
    std::string context{};

    // The text shown after "error: io error when listing tests: ", such as
    // "No space left on device (os error 28)", after the context and ": ".
    std::string describe() const;

    friend bool operator==(const IoError&, const IoError&) = default;
};

// A value or the I/O error that prevented it. Mirrors the part of
// std::expected that the writers use.
template <class T>
class [[nodiscard]] IoResult {
public:
    IoResult(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
    IoResult(IoError error)                          // NOLINT(google-explicit-constructor)
        : error_(std::move(error)), ok_(false) {}

    bool has_value() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const T& value() const { return value_; }
    // For values that are moved out, such as owning pointers.
    T& value() { return value_; }
    const T& operator*() const { return value_; }
    const IoError& error() const { return error_; }

private:
    T value_{};
    IoError error_{};
    bool ok_ = true;
};

template <>
class [[nodiscard]] IoResult<void> {
public:
    IoResult() = default;
    IoResult(IoError error)  // NOLINT(google-explicit-constructor)
        : error_(std::move(error)), ok_(false) {}

    bool has_value() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const IoError& error() const { return error_; }

private:
    IoError error_{};
    bool ok_ = true;
};

using IoStatus = IoResult<void>;

// Ends the enclosing function with the error of a failed IoStatus.
#define TEST_RUNNER_TRY(expr)                      \
    do {                                           \
        if (auto tr_status_ = (expr); !tr_status_) \
            return tr_status_.error();             \
    } while (false)

// Where report text goes. Writes are complete or fail: a sink retries short
// writes and EINTR itself.
class OutputSink {
public:
    OutputSink() = default;
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;
    virtual ~OutputSink() = default;

    virtual IoStatus write(std::string_view bytes) = 0;
    virtual IoStatus flush() = 0;
};

}  // namespace test_runner

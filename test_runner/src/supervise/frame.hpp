// What a supervised worker and its supervisor tell each other.
//
// Worker to supervisor: one pipe with many writers (the worker's main thread,
// the handlers of a crashing thread, the thread that answers the supervisor).
// Every frame is at most PIPE_BUF bytes and goes out in one write(), alone or
// with other whole frames of the same writer, so that frames never interleave
// and nobody needs a lock: a signal handler can send one. A frame is a header
// of eight bytes (payload size u16, kind u8, part u8, test u32; native byte
// order, since both ends are one program on one machine), then the payload.
//
// Supervisor to worker: a second pipe with one writer: the plan of the worker,
// then one command at a time.
#pragma once

#include <limits.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "test_runner/test_descriptor.hpp"

namespace test_runner {

enum class FrameKind : std::uint8_t {
    // The worker's first frame. Payload: the hash of the program's test names (u64).
    hello = 1,
    // test_start of the test. Payload: the identifier its thread is going to
    // get (u64), so that a later worker numbers its threads after it.
    started,
    // test_timeout of the test: it has run past the notice time.
    notice,
    // A piece of a text of the test; the part says which text.
    text,
    // test_result of the test, whose output and message came before it as
    // text. Payload: ResultPayload.
    result,
    // The thread of the test (or NO_TEST: a thread that runs none) got a fatal
    // signal. Payload: EndingPayload with the signal. What the test had
    // printed follows as crash_output text.
    crashed,
    // The thread of the test called exit() or quick_exit(). Payload:
    // EndingPayload with the status of exit(), none for quick_exit(). Output
    // follows as for a crash.
    exited,
    // The report on a test past its time limit is complete: its output and,
    // with backtraces on, the frames of its thread came before as text.
    // Payload: EndingPayload without a value.
    hang_report_done,
    // The worker's main thread failed (and has printed why): the run stops.
    runner_failed,
    // The worker has run its whole plan (or stopped at a failure under --fail-fast).
    done,
    // A failed try of the test, which runs again (TEST_RUNNER_RETRIES); its
    // texts came before it as text, as for a result. Payload: ResultPayload.
    failed_try,
};

// Which text of a test a text frame carries a piece of.
enum class TextPart : std::uint8_t {
    output,          // the captured output of its result
    message,         // the message of a failed_with_message result
    crash_output,    // what it had printed when its thread crashed or ended the process
    hang_output,     // what it had printed when it ran past its time limit
    hang_backtrace,  // the frames of its thread then
    ignore_message,  // the ignore message of an ignored result (a skip's reason)
    raised_message,  // the message of the failure the test raised
    raised_text,     // that failure's text as printed
};

// The test of a frame that concerns none.
inline constexpr std::uint32_t NO_TEST = 0xffffffffU;

inline constexpr std::size_t FRAME_HEADER_SIZE = 8;
inline constexpr std::size_t FRAME_BLOCK_SIZE = PIPE_BUF;
inline constexpr std::size_t MAX_FRAME_PAYLOAD = FRAME_BLOCK_SIZE - FRAME_HEADER_SIZE;

struct Frame {
    FrameKind kind{};
    std::uint8_t part = 0;
    std::uint32_t test = NO_TEST;
    std::string_view payload;
};

// The payload of a result frame.
struct ResultPayload {
    std::uint8_t status = 0;  // a TestStatus
    // Whether the worker's backtrace note was still due after the test: a later
    // worker must not print it again once a report showed it.
    bool note_due = false;
    bool has_exec_time = false;
    std::int64_t exec_time_ns = 0;
    std::int64_t measured_time_ns = 0;
    // Of an ignored result, the descriptor's ignore flag and whether it has a
    // message (which came before as text): a test that skipped itself has its
    // reason there.
    bool ignore = false;
    bool has_ignore_message = false;
    // The test raised a failure (its message and text came before as text),
    // printed at this offset of its output.
    bool has_raised = false;
    std::uint64_t raised_output_at = 0;

    friend bool operator==(const ResultPayload&, const ResultPayload&) = default;
};
inline constexpr std::size_t RESULT_PAYLOAD_SIZE = 27;
void encode_result(const ResultPayload& result, char (&out)[RESULT_PAYLOAD_SIZE]);
std::optional<ResultPayload> decode_result(std::string_view payload);

// The payload of the frames that tell how the worker ends.
struct EndingPayload {
    std::optional<std::uint32_t> value;  // the signal, or the status of exit()
    // The worker's backtrace note still due: the report of the test that
    // ended the worker may have shown it.
    bool note_due = false;

    friend bool operator==(const EndingPayload&, const EndingPayload&) = default;
};
inline constexpr std::size_t ENDING_PAYLOAD_SIZE = 5;
void encode_ending(const EndingPayload& ending, char (&out)[ENDING_PAYLOAD_SIZE]);
std::optional<EndingPayload> decode_ending(std::string_view payload);

// Fixed-width numbers in payloads.
void put_u32(char* out, std::uint32_t value);
void put_u64(char* out, std::uint64_t value);
std::uint32_t get_u32(const char* in);
std::uint64_t get_u64(const char* in);

// Whole frames gathered into one block of at most PIPE_BUF bytes, sent with one
// write(). Allocates nothing: usable in a signal handler.
class FrameBlock {
public:
    // Appends a frame; false, and nothing appended, when it does not fit beside
    // the frames already there (a payload above MAX_FRAME_PAYLOAD never fits).
    bool add(FrameKind kind, std::uint32_t test, std::string_view payload = {},
             std::uint8_t part = 0);
    std::string_view bytes() const { return {bytes_, size_}; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }

    // Writes the block with one write() and clears it. EINTR is retried; a pipe
    // takes a block of at most PIPE_BUF bytes whole or not at all. False when
    // the write failed (the supervisor is gone). Async-signal-safe.
    bool send(int fd);

    // Adds a text as text frames of the part, sending full blocks as it goes;
    // the last piece stays in the block, for a closing frame to join it. An
    // empty text adds nothing. False when a send failed.
    bool add_text(int fd, std::uint32_t test, TextPart part, std::string_view text);

private:
    char bytes_[FRAME_BLOCK_SIZE];
    std::size_t size_ = 0;
};

// Cuts the byte stream of the worker's pipe into frames.
class FrameReader {
public:
    // Appends bytes as read from the pipe.
    void feed(std::string_view bytes);
    // The next whole frame; its payload stays valid until the next feed. None
    // when no whole frame is buffered.
    std::optional<Frame> next();
    // Bytes of an incomplete frame left over (a worker that died mid-write).
    std::size_t pending() const { return buffer_.size() - read_; }

private:
    std::string buffer_;
    std::size_t read_ = 0;
};

// The hash of the names of the program's tests, in list order: a worker checks
// that it runs the same program as its supervisor (an executable replaced
// during the run would not).
std::uint64_t names_hash(std::span<const TestDescriptor> tests);

// Supervisor to worker, after the worker's hello: the plan. The tests are
// indexes into the program's list, in the order to run them.
struct WorkerPlan {
    std::uint64_t names_hash = 0;
    std::uint32_t workers = 1;  // 1: serial mode
    // The next identifier the worker gives a thread; 0: its own numbering.
    std::uint64_t first_thread_id = 0;
    bool note_due = true;         // whether the backtrace note is still due
    bool confirm_starts = false;  // wait for go_on after each test_start
    // Tries that the first test has had in earlier workers.
    std::uint32_t first_test_earlier_tries = 0;
    std::vector<std::uint32_t> tests;

    friend bool operator==(const WorkerPlan&, const WorkerPlan&) = default;
};
std::string encode_plan(const WorkerPlan& plan);
// The plan's fixed part: what decode_plan_head needs to know how many tests follow.
inline constexpr std::size_t PLAN_HEAD_SIZE = 1 + 8 + 4 + 8 + 1 + 1 + 4 + 4;
// The plan without its tests, and their count; none when the head is not a plan.
std::optional<WorkerPlan> decode_plan_head(std::string_view head, std::uint32_t* count);

// Supervisor to worker, after the plan: commands of COMMAND_SIZE bytes.
enum class CommandKind : std::uint8_t {
    plan = 1,     // the first byte of the plan
    go_on,        // the supervisor has reported the test_start: start the test
    report_hung,  // the test has run past its time limit: report its output and frames
};
inline constexpr std::size_t COMMAND_SIZE = 5;
std::string encode_command(CommandKind kind, std::uint32_t test = NO_TEST);

}  // namespace test_runner

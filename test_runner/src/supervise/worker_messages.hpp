// What a worker process and its supervisor tell each other.
//
// Worker to supervisor: the run events of the worker's run loop (a test's
// start, the start of each try, a notice, a failed try, a result), made of the
// run's own records by their wire field lists, and what only the process
// boundary adds: how the worker ends (a test's thread crashed or called exit),
// what a crashing or hung test had printed, and that its plan is done.
//
// One pipe, many writers (the worker's main thread, a crashing thread's
// handler, the thread that answers the supervisor): a message goes out as
// frames of at most PIPE_BUF bytes, each in one write(), alone or with other
// whole frames of the same writer, so frames never interleave and nobody needs
// a lock, and a signal handler can send one. A frame is a header of eight
// bytes (payload size u16, kind u8, flags u8, test u32; native byte order,
// since both ends are one program on one machine), then its piece of the
// message; every frame but a message's last has the flag MORE. One writer
// sends one message of a kind for a test at a time, so the reader joins the
// pieces by kind and test.
//
// Supervisor to worker: a second pipe with one writer: the plan, then
// commands, each a record with its size first.
#pragma once

#include <limits.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/test_result_wire.hpp"
#include "run/test_run.hpp"
#include "test_runner/test_descriptor.hpp"

namespace test_runner {

enum class MessageKind : std::uint8_t {
    // The worker's first message: a Hello.
    hello = 1,
    // The run loop's events, for the test of the frame.
    test_start,  // nothing more
    try_start,   // a TryStart
    notice,      // nothing more: the still-running notice
    failed_try,  // a FailedTry: the test runs again
    result,      // a ResultMessage
    // How the worker ends: the thread of the test (or NO_TEST: a thread of no
    // test) got a fatal signal, or called exit() or quick_exit(). An Ending;
    // what the test had printed follows as crash_output.
    crashed,
    exited,
    // Texts, as they are: what a test printed when its thread ended the
    // process, or when it ran past its time limit, and its frames then.
    crash_output,
    hang_output,
    hang_backtrace,
    // The report on a test past its time limit is complete. An Ending without a value.
    hang_report_done,
    // The worker's main thread failed (and has printed why): the run stops.
    runner_failed,
    // The worker's run loop has ended: a Done.
    done,
};
inline constexpr MessageKind LAST_MESSAGE_KIND = MessageKind::done;

// The test of a message that concerns none.
inline constexpr std::uint32_t NO_TEST = 0xffffffffU;

inline constexpr std::size_t FRAME_HEADER_SIZE = 8;
inline constexpr std::size_t FRAME_BLOCK_SIZE = PIPE_BUF;
inline constexpr std::size_t MAX_FRAME_PAYLOAD = FRAME_BLOCK_SIZE - FRAME_HEADER_SIZE;

// The hello: the hash of the program's test names, and which file the program
// was started from, so that a supervisor can tell a program replaced during
// the run from one whose test names change from start to start.
struct Hello {
    std::uint64_t names_hash = 0;
    std::uint64_t program_device = 0;
    std::uint64_t program_inode = 0;
    std::int64_t program_mtime_ns = 0;
};

// A result, with whether the worker's backtrace note was still due after it:
// a later worker must not print the note again once a report showed it.
struct ResultMessage {
    CompletedTest test{};
    bool note_due = false;
};

struct Ending {
    std::optional<std::uint32_t> value{};  // the signal, or the status of exit()
    // The worker's backtrace note still due: the report of the test that
    // ended the worker may have shown it.
    bool note_due = false;
};

struct Done {
    // The run loop ended the run before its plan did (--fail-fast).
    bool stopped = false;
    bool note_due = false;
};

// One entry of a worker's plan: a test (an index into the program's list) and
// what an earlier worker left of it.
struct PlanEntry {
    std::uint32_t test = 0;
    std::optional<CarriedTest> carried{};
};

// The plan of a worker, after its hello.
struct WorkerPlan {
    std::uint64_t names_hash = 0;
    std::uint32_t threads = 1;  // 1: serial mode
    // The next identifier the worker gives a thread; 0: its own numbering.
    std::uint64_t first_thread_id = 0;
    bool note_due = true;         // whether the backtrace note is still due
    bool confirm_starts = false;  // wait for go_on after each test_start
    std::vector<PlanEntry> tests{};
};

enum class CommandKind : std::uint8_t {
    go_on = 1,    // the supervisor has reported the test_start: start the test
    report_hung,  // the test has run past its time limit: report its output and frames
};

struct Command {
    CommandKind kind = CommandKind::go_on;
    std::uint32_t test = NO_TEST;
};

namespace wire {

template <>
struct EnumLast<CommandKind> {
    static constexpr CommandKind value = CommandKind::report_hung;
};

template <>
struct Fields<Hello> {
    static constexpr auto list = std::tuple{&Hello::names_hash, &Hello::program_device,
                                            &Hello::program_inode, &Hello::program_mtime_ns};
};

template <>
struct Fields<ResultMessage> {
    static constexpr auto list = std::tuple{&ResultMessage::test, &ResultMessage::note_due};
};

template <>
struct Fields<Ending> {
    static constexpr auto list = std::tuple{&Ending::value, &Ending::note_due};
};

template <>
struct Fields<Done> {
    static constexpr auto list = std::tuple{&Done::stopped, &Done::note_due};
};

template <>
struct Fields<PlanEntry> {
    static constexpr auto list = std::tuple{&PlanEntry::test, &PlanEntry::carried};
};

template <>
struct Fields<WorkerPlan> {
    static constexpr auto list = std::tuple{&WorkerPlan::names_hash,      &WorkerPlan::threads,
                                            &WorkerPlan::first_thread_id, &WorkerPlan::note_due,
                                            &WorkerPlan::confirm_starts,  &WorkerPlan::tests};
};

template <>
struct Fields<Command> {
    static constexpr auto list = std::tuple{&Command::kind, &Command::test};
};

}  // namespace wire

// A record as the supervisor sends it: its size, then its bytes.
template <class Record>
std::string sized_record(const Record& record) {
    std::string bytes(sizeof(std::uint64_t), '\0');
    wire::encode(record, bytes);
    const std::uint64_t size = bytes.size() - sizeof size;
    std::memcpy(bytes.data(), &size, sizeof size);
    return bytes;
}

// The largest encoded Ending: a handler encodes one into a buffer of its stack.
inline constexpr std::size_t ENDING_SIZE = 1 + 4 + 1;

// Whole frames gathered into one block of at most PIPE_BUF bytes, sent with one
// write(). Allocates nothing: usable in a signal handler.
class FrameBlock {
public:
    // Appends the frame of a message that fits one frame; false, and nothing
    // appended, when it does not fit beside the frames already there.
    bool add(MessageKind kind, std::uint32_t test, std::string_view payload = {});

    // Adds a message of any size, sending full blocks as it goes; its last
    // piece stays in the block, for others to join it. False when a send failed.
    bool add_message(int fd, MessageKind kind, std::uint32_t test, std::string_view message);

    std::string_view bytes() const { return {bytes_, size_}; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }

    // Writes the block with one write() and clears it. EINTR is retried; a pipe
    // takes a block of at most PIPE_BUF bytes whole or not at all. False when
    // the write failed (the supervisor is gone). Async-signal-safe.
    bool send(int fd);

private:
    bool add_frame(MessageKind kind, std::uint32_t test, std::string_view piece, bool more);

    char bytes_[FRAME_BLOCK_SIZE];
    std::size_t size_ = 0;
};

// A message as the reader has joined it again.
struct Message {
    MessageKind kind{};
    std::uint32_t test = NO_TEST;
    // Valid until the next call of the reader.
    std::string_view body;
};

// Cuts the byte stream of the worker's pipe into frames and joins their pieces
// into messages.
class MessageReader {
public:
    // Appends bytes as read from the pipe.
    void feed(std::string_view bytes);
    // The next whole message; none when none is complete yet. A frame of no
    // kind known ends the stream: what follows cannot be trusted.
    std::optional<Message> next();
    // Bytes of frames or messages not complete (a worker that died mid-write).
    std::size_t pending() const;

private:
    std::string buffer_;
    std::size_t read_ = 0;
    bool broken_ = false;
    // Messages whose last piece has not come yet, by kind and test.
    std::map<std::pair<MessageKind, std::uint32_t>, std::string> partial_;
    std::string joined_;
};

// The hash of the names of the program's tests, in list order: a worker checks
// that it runs the same program as its supervisor.
std::uint64_t names_hash(std::span<const TestDescriptor> tests);

// The hello of this process: the names' hash and the file it was started from.
Hello hello_of(std::span<const TestDescriptor> tests);

}  // namespace test_runner

// The watch of a supervised worker over its test threads.
#include "supervise/worker_watch.hpp"

#include <semaphore.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <optional>
#include <string>

#include "core/backtrace_mode.hpp"
#include "core/captured_stack.hpp"
#include "exec/backtrace_text.hpp"
#include "exec/failure_report.hpp"
#include "exec/output_capture.hpp"
#include "exec/stack_symbolizer.hpp"
#include "supervise/worker_messages.hpp"

namespace test_runner {

namespace {

// What the handlers read: plain values, set before any test starts.
thread_local std::uint32_t thread_test = NO_TEST;
std::atomic<SupervisorPipes*> pipes{nullptr};
// A child that a test forked shares the pipe and the handlers, and must not
// speak for the worker.
std::atomic<pid_t> worker_pid{0};

bool in_worker() {
    return ::getpid() == worker_pid.load();
}

// The first thread to report the end of the process claims it; the others wait
// for its frames to be out before they end the process themselves.
std::atomic<bool> end_claimed{false};
std::atomic<bool> end_sent{false};

constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previous_actions[std::size(FATAL_SIGNALS)];

// A stack overflow leaves the handler no stack of the thread's own.
constexpr std::size_t ALT_STACK_SIZE = std::size_t{64} * 1024;
struct AltStack {
    void* memory = nullptr;
    stack_t previous{};
};
thread_local AltStack alt_stack;

// The report of a test past its time limit: the thread of the test answers
// the signal with its output and its frames.
int report_signal() {
    return SIGRTMAX - 2;
}
std::atomic<std::uint32_t> hung_test{NO_TEST};
std::uintptr_t hung_frames[CapturedStack::MAX_FRAMES];
std::size_t hung_frame_count = 0;
sem_t hung_answered;

// An Ending encoded into a buffer of the caller's stack.
struct EndingBytes {
    char bytes[ENDING_SIZE];
    std::size_t size = 0;

    explicit EndingBytes(const Ending& ending) {
        wire::Writer writer(bytes, sizeof bytes);
        wire::put(writer, ending);
        size = writer.size();
    }
    std::string_view view() const { return {bytes, size}; }
};

// Sends the message that ends the process, then what the thread's test had
// printed: the message first, since reading a buffer that the crash may have
// left half-written can crash again.
void send_end(MessageKind kind, std::optional<std::uint32_t> value) {
    const int fd = pipes.load()->events();
    const std::uint32_t test = thread_test;
    const EndingBytes ending(Ending{value, backtrace_note_due()});
    FrameBlock block;
    if (!block.add(kind, test, ending.view()) || !block.send(fd))
        return;
    if (const std::string* captured = current_capture_buffer()) {
        if (block.add_message(fd, MessageKind::crash_output, test, *captured))
            (void)block.send(fd);
    }
}

void wait_for_end_sent() {
    for (int i = 0; i < 200 && !end_sent.load(); ++i) {
        timespec pause{0, 10'000'000};
        (void)nanosleep(&pause, nullptr);
    }
}

void restore_previous(int sig) {
    for (std::size_t i = 0; i < std::size(FATAL_SIGNALS); ++i) {
        if (FATAL_SIGNALS[i] != sig)
            continue;
        if (sig == SIGABRT) {
            // The runner's own abort handler would print the failure text that
            // the report of the crash carries already.
            struct sigaction plain {};
            plain.sa_handler = SIG_DFL;
            sigemptyset(&plain.sa_mask);
            sigaction(sig, &plain, nullptr);
        } else {
            // A sanitizer's handler, or the default: the process ends as it
            // would have without the worker's handler.
            sigaction(sig, &previous_actions[i], nullptr);
        }
    }
}

void on_fatal_signal(int sig, siginfo_t* info, void* /*context*/) {
    const int saved_errno = errno;
    if (in_worker() && !end_claimed.exchange(true)) {
        send_end(MessageKind::crashed, static_cast<std::uint32_t>(sig));
        end_sent.store(true);
    } else if (in_worker()) {
        wait_for_end_sent();
    }
    restore_previous(sig);
    errno = saved_errno;
    // A fault returns to its instruction, which faults again under the restored
    // action; a signal that was sent has to be sent again.
    if (sig == SIGABRT || info == nullptr || info->si_code <= 0)
        (void)raise(sig);
}

void on_process_exit(int status, void* /*arg*/) {
    if (thread_test == NO_TEST || !in_worker() || end_claimed.exchange(true))
        return;
    send_end(MessageKind::exited, static_cast<std::uint32_t>(status));
    end_sent.store(true);
}

void on_quick_exit() {
    if (thread_test == NO_TEST || !in_worker() || end_claimed.exchange(true))
        return;
    send_end(MessageKind::exited, std::nullopt);
    end_sent.store(true);
}

std::uintptr_t interrupted_pc(void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (uc == nullptr)
        return 0;
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
    return 0;
#endif
}

// The frames of the calling thread from the interrupted instruction on (the
// handler's own frames left out when that instruction is found), into
// hung_frames. The unwinder was primed at install: it allocates on first use.
void capture_hung_frames(void* context) {
    struct Walk {
        std::uintptr_t pc;
        std::size_t first = 0;
        bool found = false;
        static _Unwind_Reason_Code on_frame(_Unwind_Context* frame, void* data) {
            auto& walk = *static_cast<Walk*>(data);
            if (hung_frame_count == CapturedStack::MAX_FRAMES)
                return _URC_END_OF_STACK;
            int before_instruction = 0;
            const std::uintptr_t ip = _Unwind_GetIPInfo(frame, &before_instruction);
            if (ip == 0)
                return _URC_END_OF_STACK;
            if (!walk.found && ip == walk.pc) {
                walk.found = true;
                walk.first = hung_frame_count;
            }
            hung_frames[hung_frame_count++] = before_instruction != 0 ? ip : ip - 1;
            return _URC_NO_REASON;
        }
    } walk{interrupted_pc(context)};
    hung_frame_count = 0;
    _Unwind_Backtrace(&Walk::on_frame, &walk);
    if (walk.found && walk.first > 0) {
        for (std::size_t i = walk.first; i < hung_frame_count; ++i)
            hung_frames[i - walk.first] = hung_frames[i];
        hung_frame_count -= walk.first;
    }
}

void on_report_signal(int /*sig*/, siginfo_t* /*info*/, void* context) {
    const int saved_errno = errno;
    const std::uint32_t test = thread_test;
    if (test != NO_TEST && test == hung_test.load() && in_worker()) {
        const int fd = pipes.load()->events();
        FrameBlock block;
        if (const std::string* captured = current_capture_buffer()) {
            if (block.add_message(fd, MessageKind::hang_output, test, *captured))
                (void)block.send(fd);
        }
        if (backtrace_mode() != BacktraceMode::off)
            capture_hung_frames(context);
    }
    (void)sem_post(&hung_answered);
    errno = saved_errno;
}

}  // namespace

WorkerWatch::WorkerWatch(SupervisorPipes& pipes, std::span<const TestDescriptor> tests,
                         std::span<const PlanEntry> plan)
    : pipes_(pipes) {
    index_.reserve(plan.size());
    for (const PlanEntry& entry : plan)
        index_.emplace(tests[entry.test].name, entry.test);
}

void WorkerWatch::install() {
    pipes.store(&pipes_);
    worker_pid.store(::getpid());
    (void)sem_init(&hung_answered, 0, 0);
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (std::size_t i = 0; i < std::size(FATAL_SIGNALS); ++i)
        sigaction(FATAL_SIGNALS[i], &action, &previous_actions[i]);
    action.sa_sigaction = on_report_signal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigaction(report_signal(), &action, nullptr);
    // Handlers run last registered first: registered now, after the program's
    // own, these run before the destructors of its static objects.
    (void)on_exit(on_process_exit, nullptr);
    (void)at_quick_exit(on_quick_exit);
    if (backtrace_mode() != BacktraceMode::off)
        (void)CapturedStack::capture();
}

std::uint32_t WorkerWatch::index_of(const TestDescriptor& desc) const {
    const auto it = index_.find(desc.name);
    return it == index_.end() ? NO_TEST : it->second;
}

void WorkerWatch::test_begins(const TestDescriptor& desc) {
    const std::uint32_t test = index_of(desc);
    thread_test = test;
    if (alt_stack.memory == nullptr) {
        alt_stack.memory = std::malloc(ALT_STACK_SIZE);
        if (alt_stack.memory != nullptr) {
            stack_t stack{};
            stack.ss_sp = alt_stack.memory;
            stack.ss_size = ALT_STACK_SIZE;
            if (sigaltstack(&stack, &alt_stack.previous) != 0) {
                std::free(alt_stack.memory);
                alt_stack.memory = nullptr;
            }
        }
    }
    const std::lock_guard<std::mutex> lock(threads_mutex_);
    threads_[test] = pthread_self();
}

void WorkerWatch::test_ends(const TestDescriptor& /*desc*/) {
    {
        const std::lock_guard<std::mutex> lock(threads_mutex_);
        threads_.erase(thread_test);
    }
    if (alt_stack.memory != nullptr) {
        stack_t previous = alt_stack.previous;
        previous.ss_flags &= SS_DISABLE;
        (void)sigaltstack(&previous, nullptr);
        std::free(alt_stack.memory);
        alt_stack.memory = nullptr;
    }
    thread_test = NO_TEST;
}

void WorkerWatch::report_hung(std::uint32_t test) {
    hung_test.store(test);
    bool asked = false;
    {
        // Held while the signal goes out: the thread cannot leave its test (and
        // end) in the meantime.
        const std::lock_guard<std::mutex> lock(threads_mutex_);
        if (const auto it = threads_.find(test); it != threads_.end())
            asked = pthread_kill(it->second, report_signal()) == 0;
    }
    bool answered = false;
    if (asked) {
        timespec deadline{};
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += 1;
        int waited = 0;
        do {
            waited = sem_timedwait(&hung_answered, &deadline);
        } while (waited != 0 && errno == EINTR);
        answered = waited == 0;
    }
    hung_test.store(NO_TEST);
    const int fd = pipes_.events();
    FrameBlock block;
    if (answered && hung_frame_count > 0) {
        const CapturedStack stack(std::span<const std::uintptr_t>(hung_frames, hung_frame_count));
        const std::string text = backtrace_of(stack, backtrace_mode(), program_symbolizer());
        if (!block.add_message(fd, MessageKind::hang_backtrace, test, text))
            return;
    }
    const EndingBytes ending(Ending{std::nullopt, backtrace_note_due()});
    if (block.add_message(fd, MessageKind::hang_report_done, test, ending.view()))
        (void)block.send(fd);
}

}  // namespace test_runner

// The runner's entry: parse the command line, then list or run the tests.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "color/color_terminal_factory.hpp"
#include "core/environment.hpp"
#include "core/sinks.hpp"
#include "report/log_file.hpp"
#include "report/run_reporter.hpp"
#include "run/failure_report.hpp"
#include "run/fatal_failure.hpp"
#include "run/output_capture.hpp"
#include "run/selection.hpp"
#include "run/test_list_check.hpp"
#include "run/test_run.hpp"
#include "run/test_thread.hpp"
#include "run/thread_identity.hpp"
#include "run/worker_count.hpp"
#include "run/writer_factory.hpp"
#include "test_runner/test_runner.hpp"

namespace test_runner {

namespace {

// Turns a command line and a list of tests into an exit status, 0 or 101. The entry at the end
// checks the list, sets up process-wide state and copies the arguments; main_stage then parses
// them and chooses between help, an error message, listing and running. Both stages write through
// the one stdout sink that main_stage owns. I/O errors travel as return values and become a
// message and 101, while exceptions are caught only at the outermost level.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 101;

// The result of the write is dropped on purpose: stderr is the last place to report to, and the
// status is 101 either way.
int io_error_exit(const IoError& error) {
    const std::string line = "error: io error when listing tests: " + error.describe() + "\n";
    (void)write_all(STDERR_FILENO, line);
    return EXIT_FAILED;
}

// Success with a null pointer means that no log was asked for. Callers test for an error first and
// then pass on the raw pointer, null or not.
IoResult<std::unique_ptr<OutputSink>> open_log(const RunOptions& options) {
    if (!options.logfile)
        return std::unique_ptr<OutputSink>();
    return create_log_file(*options.logfile);
}

int list_stage(const RunOptions& options, std::span<const TestDescriptor> tests,
               const Environment& env, OutputSink& out) {
    const ListLine list_line =
        setting_is_on(env, LIST_TYPES_SETTING) ? ListLine::with_test_type : ListLine::plain;
    auto writer = make_list_writer(options.format, out, list_line);
    auto log = open_log(options);
    if (!log)
        return io_error_exit(log.error());
    const std::vector<const TestDescriptor*> chosen = select_tests(tests, options);
    const bool ignore_cleared = clears_ignore(options);
    // The listing gets its own copies, since as_selected may change what a descriptor says while
    // the caller's tests are read-only.
    std::vector<TestDescriptor> selected;
    selected.reserve(chosen.size());
    for (const TestDescriptor* test : chosen)
        selected.push_back(as_selected(*test, ignore_cleared));
    if (auto listed = list_tests(*writer, selected, log.value().get()); !listed) {
        return io_error_exit(listed.error());
    }
    return EXIT_OK;
}

std::uint64_t clock_seed() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
}

int run_stage(const RunOptions& options, std::span<const TestDescriptor> tests,
              const Environment& env, FdSink& stdout_sink) {
    const bool capture = !options.nocapture;
    std::unique_ptr<ColorTerminal> terminal;
    // Both conditions must hold, so formats other than pretty and terse never get a terminal,
    // whatever the colour option says.
    if (should_use_color(options.color, capture, isatty(STDOUT_FILENO) == 1) &&
        (options.format == OutputFormat::pretty || options.format == OutputFormat::terse)) {
        terminal = open_color_terminal(env, stdout_sink);
    }
    // Falls back to plain stdout when terminal is null. The writer made below uses this reference,
    // so terminal must be declared before it and destroyed after it.
    OutputSink& out = terminal ? static_cast<OutputSink&>(*terminal) : stdout_sink;

    RunSettings settings;
    settings.workers = worker_count(options, env);
    settings.body = {capture, options.time_options};
    settings.run_tests = options.run_tests;
    settings.ignore_cleared = clears_ignore(options);
    settings.fail_fast = options.fail_fast;
    settings.stack_size = test_stack_size(env);

    auto writer = make_run_writer(options.format, out, terminal.get(), settings.workers > 1,
                                  options.time_options);
    auto log = open_log(options);
    if (!log)
        return io_error_exit(log.error());
    // The reporter gets a bare pointer; log keeps ownership and has to outlive it.
    RunReporter reporter(*writer, log.value().get(), options.show_output);

    const auto started = std::chrono::steady_clock::now();
    std::vector<const TestDescriptor*> selected = select_tests(tests, options);
    // With 10 tests given and 7 selected, 3 are reported. The subtraction is unsigned, so the
    // selection must never be larger than the list.
    reporter.filtered_out(tests.size() - selected.size());
    // A given seed shuffles even without the shuffle option, and 0 counts as a seed because
    // presence is tested, not value. The clock is used only when shuffling was asked for without a
    // seed.
    std::optional<std::uint64_t> seed = options.shuffle_seed;
    if (!seed && options.shuffle)
        seed = clock_seed();
    if (auto status = reporter.run_start(selected.size(), seed); !status) {
        return io_error_exit(status.error());
    }
    if (seed)
        shuffle_tests(selected, *seed);
    bool left_running = false;
    const IoStatus ran = run_tests(selected, settings, reporter, &left_running);
    // The verdict has two layers: `!verdict` is an I/O error, while `*verdict` tells whether the
    // run passed. A verdict holding false thus gives 101 with no error message.
    int status = EXIT_FAILED;
    if (!ran) {
        status = io_error_exit(ran.error());
    } else if (const auto verdict = reporter.run_finish(std::chrono::steady_clock::now() - started);
               !verdict) {
        status = io_error_exit(verdict.error());
    } else {
        status = *verdict ? EXIT_OK : EXIT_FAILED;
    }
    if (left_running) {
        // Tests still running use the program's static objects (their names,
        // their data): end here rather than return and have them destroyed
        // under those tests.
        flush_thread_output();
        // _Exit runs no destructors or atexit handlers, so output still held back must be flushed
        // before this.
        std::_Exit(status);
    }
    return status;
}

int main_stage(const std::vector<std::string>& args, std::span<const TestDescriptor> tests,
               const Environment& env) {
    FdSink stdout_sink(STDOUT_FILENO);
    CommandLineOutcome outcome = parse_command_line(args, env);
    if (const auto* help = std::get_if<HelpRequest>(&outcome)) {
        if (auto status = stdout_sink.write(help->text); !status) {
            return io_error_exit(status.error());
        }
        return EXIT_OK;
    }
    if (const auto* rejection = std::get_if<CommandLineRejection>(&outcome)) {
        (void)write_all(STDERR_FILENO, "error: " + rejection->message + "\n");
        return EXIT_FAILED;
    }
    // Refers into outcome, which must therefore live until the chosen stage returns.
    const RunOptions& options = std::get<RunOptions>(outcome);
    if (options.logfile) {
        if (auto status = stdout_sink.write("warning: `--logfile` is deprecated"); !status) {
            return io_error_exit(status.error());
        }
    }
    return options.list ? list_stage(options, tests, env, stdout_sink)
                        : run_stage(options, tests, env, stdout_sink);
}

}  // namespace

int test_main_static(int argc, char** argv, std::span<const TestDescriptor> tests) {
    // A closed pipe must show as a failed write, not end the process.
    (void)std::signal(SIGPIPE, SIG_IGN);
    // Comes before the arguments are read, so a bad list gives 101 even when only help was asked
    // for.
    if (const auto problem = test_list_problem(tests)) {
        (void)write_all(STDERR_FILENO, "error: " + *problem + "\n");
        return EXIT_FAILED;
    }
    // A name the calling thread already has is kept, and no thread id is used up then.
    if (current_thread_name() == "<unnamed>")
        set_current_thread_identity("main", next_thread_id());
    install_capturing_streams();
    install_fatal_failure_handlers();
    const ProcessEnvironment env;
    configure_failure_reports(env);

    std::vector<std::string> args;
    // Stops at the first null entry even if argc promises more; a null argv gives an empty list.
    for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i)
        args.emplace_back(argv[i]);
    try {
        return main_stage(args, tests, env);
    } catch (const TestFailure& failure) {
        report_failure(place_of(failure.where()), failure.message());
    } catch (const std::exception& error) {
        report_failure({"<runner>", 0, 0}, error.what());
    }
    return EXIT_FAILED;
}

}  // namespace test_runner

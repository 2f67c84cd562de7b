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
#include "exec/failure_report.hpp"
#include "exec/fatal_failure.hpp"
#include "exec/output_capture.hpp"
#include "exec/test_exit_report.hpp"
#include "exec/thread_identity.hpp"
#include "face/gtest_command_line.hpp"
#include "face/gtest_face.hpp"
#include "program/death_child.hpp"
#include "program/driver_files.hpp"
#include "program/premature_exit_marker.hpp"
#include "program/program_settings.hpp"
#include "program/test_list_check.hpp"
#include "program/writer_factory.hpp"
#include "program/xml_output_file.hpp"
#include "report/log_file.hpp"
#include "report/run_reporter.hpp"
#include "report/tee_writer.hpp"
#include "run/selection.hpp"
#include "run/test_run.hpp"
#include "run/test_thread.hpp"
#include "run/worker_count.hpp"
#include "supervise/supervisor.hpp"
#include "supervise/worker.hpp"
#include "test_runner/test_runner.hpp"

namespace test_runner {

namespace {

// Turns a test list, a command line and the environment into an exit status. test_main_static
// prepares the process and hands over to main_stage, which picks the gtest face, a help text, a
// worker, a listing or a run. A worker and an unsupervised run get their settings from the same
// run_settings, so both treat tests alike. left_running travels back up from the run to
// test_main_static, which decides by it how the process may end.
constexpr int EXIT_OK = 0;
// Failed tests, a refused command line or setting and an I/O error share this status, so only the
// messages tell them apart.
constexpr int EXIT_FAILED = 101;

int io_error_exit(const IoError& error) {
    const std::string line = "error: io error when listing tests: " + error.describe() + "\n";
    (void)write_all(STDERR_FILENO, line);
    return EXIT_FAILED;
}

// A null sink in a successful result means that no log was asked for, so callers check the result
// for an error first and then pass the pointer on, null or not.
IoResult<std::unique_ptr<OutputSink>> open_log(const RunOptions& options) {
    if (!options.logfile)
        return std::unique_ptr<OutputSink>();
    return create_log_file(*options.logfile);
}

// Listing ignores sharding and the files of a test driver's run: no shard is
// taken, and no JUnit document is written.
int list_stage(const RunOptions& options, std::span<const TestDescriptor> tests,
               const Environment& env, OutputSink& out) {
    ListLine list_line =
        setting_is_on(env, LIST_TYPES_SETTING) ? ListLine::with_test_type : ListLine::plain;
    // The place only adds to the type: with LIST_PLACES_SETTING on and LIST_TYPES_SETTING off, the
    // lines stay plain.
    if (list_line == ListLine::with_test_type && setting_is_on(env, LIST_PLACES_SETTING))
        list_line = ListLine::with_type_and_place;
    auto writer = make_list_writer(options.format, out, list_line);
    auto log = open_log(options);
    if (!log)
        return io_error_exit(log.error());
    const std::vector<const TestDescriptor*> chosen = select_tests(tests, options);
    const bool ignore_cleared = clears_ignore(options);
    // Holds descriptors rather than pointers, since as_selected applies the cleared ignore to each
    // one and the program's own list is const.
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

// run_stage and the worker branch of main_stage both build their settings here, so an option added
// here reaches supervised and unsupervised tests alike.
RunSettings run_settings(const RunOptions& options, const Environment& env,
                         const ProgramSettings& program) {
    RunSettings settings;
    settings.threads = worker_count(options, env);
    settings.body = {!options.nocapture};
    settings.run_tests = options.run_tests;
    settings.ignore_cleared = clears_ignore(options);
    // Repeating until a failure has reached its goal at the first one, so it implies fail_fast
    // even when the option is not given.
    settings.fail_fast = options.fail_fast || program.tries.repeat.until_fail;
    settings.tries = {program.tries.effective_retries(), program.tries.repeat.count,
                      options.time_options};
    settings.stack_size = program.stack_size;
    return settings;
}

// Log, XML file and shard status file are opened or touched before run_start, so a path that
// cannot be written ends the process before any test runs. *left_running is written only on the
// unsupervised path; the caller sets it to false beforehand.
int run_stage(const RunOptions& options, const ProgramSettings& program,
              std::span<const TestDescriptor> tests, const Environment& env,
              const std::vector<std::string>& args, FdSink& stdout_sink, bool* left_running) {
    const bool capture = !options.nocapture;
    std::unique_ptr<ColorTerminal> terminal;
    // Colour needs both the user's choice and a format made for people; for other formats the
    // terminal stays null and the output goes to stdout_sink as it is.
    if (should_use_color(options.color, capture, isatty(STDOUT_FILENO) == 1,
                         no_color_requested(env)) &&
        (options.format == OutputFormat::pretty || options.format == OutputFormat::terse)) {
        terminal = open_color_terminal(env, stdout_sink);
    }
    OutputSink& out = terminal ? static_cast<OutputSink&>(*terminal) : stdout_sink;

    const RunSettings settings = run_settings(options, env, program);

    // Keeps using out and the terminal, which are declared earlier and so destroyed later; keep
    // that order.
    auto writer = make_run_writer(options.format, out, terminal.get(), settings.threads > 1,
                                  options.time_options);
    auto log = open_log(options);
    if (!log)
        return io_error_exit(log.error());
    // args is empty when the process was started with argc 0, and front() on an empty vector is
    // undefined.
    const std::string_view program_path = args.empty() ? std::string_view() : args.front();
    auto xml_file = open_xml_output_file(env, program_path);
    if (!xml_file)
        return io_error_exit(xml_file.error());
    if (const auto status_file = file_setting(env, SHARD_STATUS_FILE_SETTING)) {
        if (auto touched = touch_file(*status_file); !touched)
            return io_error_exit(touched.error());
    }
    // The document of the file is fed the same events after the console's writer.
    std::optional<TeeWriter> both_writers;
    ReportWriter* run_writer = writer.get();
    // Null when no XML file is wanted; the reporter then writes to the console's writer directly.
    // The tee sits in an optional declared before the reporter, so it outlives it.
    if (XmlOutputFile* xml = xml_file.value().get()) {
        both_writers.emplace(*writer, xml->writer());
        run_writer = &*both_writers;
    }
    RunReporter reporter(*run_writer, log.value().get(), options.show_output);

    // A steady clock, so that setting the system time during a run cannot distort the reported
    // duration.
    const auto started = std::chrono::steady_clock::now();
    std::vector<const TestDescriptor*> selected = select_tests(tests, options);
    // The tests of other shards count as filtered out.
    if (program.shard)
        keep_shard(selected, *program.shard);
    // With 10 tests, 6 of them selected and 3 of those kept by the shard, 7 are reported as
    // filtered out.
    reporter.filtered_out(tests.size() - selected.size());
    // A given seed shuffles by itself, even without the shuffle option; the clock is asked only
    // when shuffling is on and no seed was given.
    std::optional<std::uint64_t> seed = options.shuffle_seed;
    if (!seed && options.shuffle)
        seed = clock_seed();
    // The seed is reported before the tests run, so a failing order can be repeated even if the
    // run never finishes.
    if (auto status = reporter.run_start(selected.size(), seed); !status) {
        return io_error_exit(status.error());
    }
    // Shuffling comes after the shard is cut, so the seed changes the order of this process's
    // tests but not which tests it has.
    if (seed)
        shuffle_tests(selected, *seed);
    bool troubled = false;
    if (program.supervision.on) {
        const IoResult<SupervisedRun> ran = supervise_tests(
            selected, tests, settings, {args, program.supervision.time_limit}, reporter);
        if (!ran)
            return io_error_exit(ran.error());
        // As an unsupervised run whose main thread failed: no summary.
        if (ran.value().stopped)
            return EXIT_FAILED;
        // Kept apart from the reporter's verdict: trouble fails the run at the end even if the
        // verdict is good, but the summary is still written.
        troubled = ran.value().troubled;
    } else {
        install_test_exit_report();
        RunEnd end;
        // end is copied out before the error check, so that test_main_static learns of tests still
        // running even when the run ended in an I/O error.
        const IoStatus ran = run_tests(selected, settings, reporter, &end);
        *left_running = end.left_running;
        if (!ran)
            return io_error_exit(ran.error());
    }
    const auto verdict = reporter.run_finish(std::chrono::steady_clock::now() - started);
    // Two questions in one value: the result itself tells whether writing worked, and the bool
    // inside it whether the tests passed.
    if (!verdict)
        return io_error_exit(verdict.error());
    // Closed only after run_finish, which feeds the document its last event. A failed close fails
    // the run even if every test passed.
    if (XmlOutputFile* xml = xml_file.value().get()) {
        if (auto closed = xml->close(); !closed)
            return io_error_exit(closed.error());
    }
    return *verdict && !troubled ? EXIT_OK : EXIT_FAILED;
}

// *left_running is set when the run ended with tests still running. worker:
// this process is a supervised run's worker.
int main_stage(const std::vector<std::string>& args, std::span<const TestDescriptor> tests,
               const Environment& env, const std::optional<WorkerSetting>& worker,
               bool* left_running) {
    // Asked before parse_command_line, which would judge the arguments by the runner's own
    // options.
    if (chooses_gtest_face(args, env))
        return run_gtest_face(args, tests, env, worker, left_running);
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
    const RunOptions& options = std::get<RunOptions>(outcome);
    // A worker runs tests whatever its arguments say, so it reads the settings of a run even if
    // they include the list option.
    const auto settings = read_program_settings(env, options.list && !worker);
    if (const auto* error = std::get_if<SettingError>(&settings)) {
        (void)write_all(STDERR_FILENO, "error: " + error->message + "\n");
        return EXIT_FAILED;
    }
    const ProgramSettings& program = std::get<ProgramSettings>(settings);
    // The supervisor alone reports.
    if (worker)
        return run_worker(*worker, tests, run_settings(options, env, program), left_running);
    if (options.logfile) {
        if (auto status = stdout_sink.write("warning: `--logfile` is deprecated"); !status) {
            return io_error_exit(status.error());
        }
    }
    return options.list ? list_stage(options, tests, env, stdout_sink)
                        : run_stage(options, program, tests, env, args, stdout_sink, left_running);
}

}  // namespace

int test_main_static(int argc, char** argv, std::span<const TestDescriptor> tests) {
    // A closed pipe must show as a failed write, not end the process.
    (void)std::signal(SIGPIPE, SIG_IGN);
    // Comes before the death child and the worker branch off, so they too can rely on every test
    // having a function and a name of its own.
    if (const auto problem = test_list_problem(tests)) {
        (void)write_all(STDERR_FILENO, "error: " + *problem + "\n");
        return EXIT_FAILED;
    }
    // A name that the thread already has is kept.
    if (current_thread_name() == "<unnamed>")
        set_current_thread_identity("main", next_thread_id());
    install_capturing_streams();
    install_fatal_failure_handlers();
    const ProcessEnvironment env(DRIVER_SETTINGS);
    // The process of a death check runs one test up to the check, and nothing else.
    if (const std::optional<DeathChildSetting> death = take_death_child_setting(env)) {
        configure_failure_reports(env);
        // Returns before the marker is made: this process is expected to die, and must not leave a
        // premature-exit file behind.
        return run_death_child(*death, tests);
    }
    const std::optional<WorkerSetting> worker = take_worker_setting(env);
    // Before anything can go wrong, so that a crash is told from a clean end.
    PrematureExitMarker premature_exit(env);
    configure_failure_reports(env);

    std::vector<std::string> args;
    // Stops at a null entry as well as at argc, and leaves args empty for a null argv.
    for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i)
        args.emplace_back(argv[i]);
    bool left_running = false;
    // Stays a failure if main_stage throws.
    int status = EXIT_FAILED;
    try {
        status = main_stage(args, tests, env, worker, &left_running);
    } catch (const TestFailure& failure) {
        report_failure(place_of(failure.where()), failure.message(), failure.stack());
    } catch (const std::exception& error) {
        // Such an exception carries no place of its own, so a placeholder stands in for file and
        // line.
        report_failure({"<runner>", 0, 0}, error.what());
    }
    // Called here rather than left to the destructor, which std::_Exit below would skip, leaving
    // the file behind after a normal end.
    premature_exit.remove();
    if (left_running) {
        // Tests still running use the program's static objects (their names,
        // their data): end here rather than return and have them destroyed
        // under those tests.
        flush_thread_output();
        std::_Exit(status);
    }
    return status;
}

}  // namespace test_runner

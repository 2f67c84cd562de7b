// The GoogleTest face of a test program.
#include "face/gtest_face.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include "cli/command_line.hpp"
#include "color/color_terminal_factory.hpp"
#include "core/failure_break.hpp"
#include "core/sinks.hpp"
#include "exec/test_exit_report.hpp"
#include "face/gmock_flags.hpp"
#include "face/gtest_command_line.hpp"
#include "face/gtest_console_writer.hpp"
#include "face/gtest_filter.hpp"
#include "face/gtest_json_document.hpp"
#include "face/gtest_names.hpp"
#include "face/gtest_run_events.hpp"
#include "face/gtest_run_record.hpp"
#include "face/gtest_text_listing.hpp"
#include "face/gtest_xml_document.hpp"
#include "program/program_settings.hpp"
#include "run/selection.hpp"
#include "run/test_run.hpp"
#include "run/worker_count.hpp"
#include "supervise/supervisor.hpp"
#include "supervise/worker.hpp"

namespace test_runner {

namespace {

// Takes a GoogleTest command line from its arguments to an exit status. run_gtest_face parses the
// arguments and reads the program's settings, then either serves as a supervised worker or names
// and filters the tests and hands the matches to Face, which lists or runs them. Face::run settles
// the plan and the list of cases once and calls iterate for each repetition; iterate orders its
// own copy of the plan, lets the run's events reach the console and the cases, and tells whether
// the iteration failed or stopped. The cases of the last iteration become the record behind the
// XML or JSON document.
constexpr int EXIT_PASSED = 0;
constexpr int EXIT_FAILED = 1;
// Seeds lie between 1 and this value. 0 stays outside the range because, as an option, it asks for
// a seed taken from the clock.
constexpr std::uint32_t MAX_RANDOM_SEED = 99999;

// The result of the write is dropped on purpose: the status is already that of a failure, and
// there is no other place to report to.
int refuse(std::string_view message) {
    (void)write_all(STDERR_FILENO, "error: " + std::string(message) + "\n");
    return EXIT_FAILED;
}

int io_error_exit(const IoError& error) {
    return refuse("io error when reporting: " + error.describe());
}

// Replaces whatever the file held before. A failure is reported on stderr here, so callers just
// pass the returned status on.
int write_document(const std::string& path, std::string_view content) {
    const std::filesystem::path file(path);
    // An error from creating the directories is not looked at: if the directory is really missing,
    // the open below fails and its errno supplies the message.
    std::error_code ignored;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ignored);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return refuse("could not write " + path + ": " + std::strerror(errno));
    // The outcome is kept in a variable so that the descriptor is closed on both paths before the
    // error is looked at.
    const IoStatus written = write_all(fd, content);
    ::close(fd);
    if (!written)
        return refuse("could not write " + path + ": " + written.error().describe());
    return EXIT_PASSED;
}

// The program's tests in the order of the listing: suite by suite, each suite
// where its first test stands in the program's list.
std::vector<GtestCase> cases_in_listing_order(std::span<const TestDescriptor> tests,
                                              const std::vector<GtestName>& names) {
    // names[i] belongs to tests[i], so names must be at least as long as tests. The cases point
    // into tests and must not outlive it.
    std::vector<GtestCase> cases;
    cases.reserve(tests.size());
    for (std::size_t i = 0; i < tests.size(); ++i)
        cases.push_back({&tests[i], names[i]});
    std::vector<GtestCase> ordered;
    ordered.reserve(cases.size());
    // Tests a.x, b.y, a.z come out as a.x, a.z, b.y: the suite a stands first because of a.x and
    // draws a.z forward.
    for (const GtestSuite& suite : group_by_suite(cases))
        ordered.insert(ordered.end(), suite.cases.begin(), suite.cases.end());
    return ordered;
}

// Used both by Face::run and for a worker process, so the two derive their settings by the same
// rules.
RunSettings face_run_settings(const GtestOptions& options, const Environment& env,
                              const ProgramSettings& program) {
    RunSettings settings;
    // The options are passed empty, so no GoogleTest flag enters into the number of threads.
    settings.threads = worker_count(RunOptions{}, env);
    settings.body.capture = !setting_is_on(env, NOCAPTURE_SETTING);
    settings.body.catch_exceptions = options.catch_exceptions;
    settings.ignore_cleared = options.also_run_disabled;
    // The until_fail setting brings fail_fast with it even without the flag, and this also ends
    // the loop in Face::run after a failed iteration.
    settings.fail_fast = options.fail_fast || program.tries.repeat.until_fail;
    // This repeat count comes from the program's settings and goes to the runner with each run.
    // The count of --gtest_repeat is a separate one, kept by the loop in Face::run.
    settings.tries = {program.tries.effective_retries(), program.tries.repeat.count, std::nullopt};
    settings.stack_size = program.stack_size;
    return settings;
}

bool console_in_color(GtestColor color, const Environment& env) {
    switch (color) {
        case GtestColor::yes:
            return true;
        case GtestColor::no:
            return false;
        case GtestColor::automatic:
            break;
    }
    // Automatic colour needs every condition at once: stdout is a terminal, TERM is set, not empty
    // and not "dumb", and the environment does not ask for no colour. Output sent to a file is
    // therefore plain whatever TERM says.
    const std::optional<std::string> term = env.get("TERM");
    return isatty(STDOUT_FILENO) == 1 && term && !term->empty() && *term != "dumb" &&
           !no_color_requested(env);
}

std::uint32_t first_seed(const GtestOptions& options) {
    if (options.random_seed != 0)
        return options.random_seed;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // The remainder is 0 to 99998, and adding 1 moves it to 1 to 99999, so the result can't be 0.
    // For example, 199999 ms leaves 1 and gives the seed 2.
    return static_cast<std::uint32_t>(ms % MAX_RANDOM_SEED) + 1;
}

std::size_t suite_count(const std::vector<GtestCase>& cases) {
    return group_by_suite(cases).size();
}

// Holds references, a view and a pointer but no data of its own, so the arguments, options and
// settings must outlive it. run_gtest_face builds it from its locals and uses it at once.
struct Face {
    const std::vector<std::string>& args;
    std::span<const TestDescriptor> tests;
    const Environment& env;
    const GtestOptions& options;
    const ProgramSettings& program;
    // Written after a run in this process, but only read after a supervised one, so the caller
    // must give it a value beforehand.
    bool* left_running;

    std::string program_path() const { return args.empty() ? std::string() : args.front(); }

    int list(const std::vector<GtestCase>& matched) const {
        const std::vector<GtestSuite> suites = group_by_suite(matched);
        // The text goes out before the document is tried, so the listing is on stdout even when
        // the document can't be written.
        if (const IoStatus written = stdout_sink_.write(gtest_text_listing(suites)); !written)
            return io_error_exit(written.error());
        if (!options.output)
            return EXIT_PASSED;
        const std::string path = gtest_document_path(*options.output, program_path());
        return write_document(path, options.output->kind == GtestDocument::Kind::xml
                                        ? gtest_xml_listing(suites)
                                        : gtest_json_listing(suites));
    }

    // What run() needs to know of one iteration: failed adds to the final status, while stopped
    // ends the whole program run with status 1 and no document.
    struct Iteration {
        bool failed = false;
        // No summary: the run stopped as at a failure of the main thread.
        bool stopped = false;
    };

    // One run of the plan: each test's block on the console, its outcome in
    // cases, and the summary.
    IoResult<Iteration> iterate(GtestConsoleWriter& console,
                                std::vector<const TestDescriptor*> plan,
                                std::vector<GtestCase>& cases, std::optional<std::int64_t> number,
                                std::optional<std::uint32_t> seed, const RunSettings& settings,
                                bool supervised) const {
        // plan is this call's own copy and starts in listing order, so the order of an iteration
        // follows from its seed and not from earlier shuffles.
        if (seed)
            shuffle_tests(plan, *seed);
        // Until its test reports, a case is either disabled or skipped, so those not disabled are
        // the planned ones. The list serves to count suites: one whose tests are all disabled is
        // not counted.
        std::vector<GtestCase> planned;
        for (const GtestCase& one : cases) {
            if (one.outcome != GtestOutcome::disabled)
                planned.push_back(one);
        }
        TEST_RUNNER_TRY(console.iteration_start(
            {number, options.filter, seed, plan.size(), suite_count(planned)}));
        const auto started = std::chrono::steady_clock::now();
        GtestRunEvents events(console, cases);
        Iteration iteration;
        if (supervised) {
            const IoResult<SupervisedRun> ran = supervise_tests(
                plan, tests, settings, {args, program.supervision.time_limit}, events);
            if (!ran)
                return ran.error();
            if (ran.value().stopped) {
                // failed is still false here, so the caller has to look at stopped first.
                iteration.stopped = true;
                return iteration;
            }
            iteration.failed = ran.value().troubled;
        } else {
            // left_running is handed on before the status is examined, so the caller learns of
            // tests still running even when the run ended in an I/O error.
            RunEnd end;
            const IoStatus ran = run_tests(plan, settings, events, &end);
            *left_running = end.left_running;
            if (!ran)
                return ran.error();
        }
        const std::vector<std::string> failed = events.names_of(GtestOutcome::failed, true);
        // A supervised run can be troubled without any case being marked as failed, so either sign
        // is enough.
        iteration.failed = iteration.failed || !failed.empty();
        GtestIterationEnd end;
        end.tests = events.finished();
        end.suites = suite_count(planned);
        end.elapsed = std::chrono::steady_clock::now() - started;
        end.passed = events.passed();
        end.skipped = events.names_of(GtestOutcome::skipped, true);
        end.failed = failed;
        end.disabled = options.also_run_disabled ? 0 : count_of(cases, GtestOutcome::disabled);
        TEST_RUNNER_TRY(console.iteration_end(end));
        return iteration;
    }

    // An I/O error or a stopped iteration returns at once, before any document is written.
    // Otherwise the status covers all iterations, while the document shows the last one.
    int run(const std::vector<GtestCase>& matched) const {
        const RunSettings settings = face_run_settings(options, env, program);
        // The tests to run, and those left unrun as disabled, in listing order.
        std::vector<const TestDescriptor*> plan;
        for (const GtestCase& one : matched) {
            if (!one.desc->ignore || options.also_run_disabled)
                plan.push_back(one.desc);
        }
        // The tests of other shards are left out, as filtered ones.
        if (program.shard)
            keep_shard(plan, *program.shard);
        // Built after the shard is cut out, so membership means that this process is to run the
        // test.
        const std::unordered_set<const TestDescriptor*> planned(plan.begin(), plan.end());
        std::vector<GtestCase> cases;
        // Walks matched and not plan, so that disabled cases keep their place in the listing. With
        // a, b (disabled) and c matched and a shard that keeps just a, the cases are a as skipped
        // and b as disabled; c fits neither branch and is left out.
        for (const GtestCase& one : matched) {
            if (planned.contains(one.desc)) {
                cases.push_back(one);
                // The starting outcome: a planned test that the run does not reach, as after a
                // fail-fast end, stays skipped.
                cases.back().outcome = GtestOutcome::skipped;
            } else if (one.desc->ignore && !options.also_run_disabled) {
                cases.push_back(one);
                cases.back().outcome = GtestOutcome::disabled;
            }
        }
        // A debugger on one test wants it in this process, on a thread of its own.
        const bool debugging =
            plan.size() == 1 && (options.break_on_failure || !options.catch_exceptions);
        const bool supervised = program.supervision.on && !debugging;
        if (!supervised)
            install_test_exit_report();
        GtestConsoleWriter console(stdout_sink_, {console_in_color(options.color, env),
                                                  options.brief, options.print_time});
        std::optional<std::uint32_t> seed;
        if (options.shuffle)
            seed = first_seed(options);
        bool failed = false;
        GtestRunRecord record;
        // A negative count has no upper bound. A count of 0 runs nothing, which leaves the record
        // empty and the status 0.
        for (std::int64_t number = 1; options.repeat < 0 || number <= options.repeat; ++number) {
            // A fresh copy for each iteration, so outcomes and failures do not carry over into the
            // next.
            std::vector<GtestCase> iteration_cases = cases;
            const auto started = std::chrono::system_clock::now();
            // Gives cases whose test does not run a start time for the document, too.
            for (GtestCase& one : iteration_cases)
                one.started = started;
            // The system clock above gives the timestamp; the elapsed time comes from the steady
            // clock, which a change of the system time does not disturb.
            const auto steady_start = std::chrono::steady_clock::now();
            const IoResult<Iteration> ran =
                iterate(console, plan, iteration_cases,
                        options.repeat == 1 ? std::nullopt : std::optional(number), seed, settings,
                        supervised);
            if (!ran)
                return io_error_exit(ran.error());
            if (ran.value().stopped)
                return EXIT_FAILED;
            failed = failed || ran.value().failed;
            // Overwritten each time, so only the cases of the latest iteration are kept, however
            // long the repetition goes on.
            record = {group_by_suite(iteration_cases), started,
                      std::chrono::steady_clock::now() - steady_start};
            // No new iteration begins while tests of this one are still running. The record is
            // already stored, so the document is written after this exit as well.
            if (*left_running || (settings.fail_fast && ran.value().failed))
                break;
            // Each iteration gets the next seed, so its order can be had again by starting from
            // that seed. After 99999 comes 1.
            if (seed)
                seed = *seed >= MAX_RANDOM_SEED ? 1 : *seed + 1;
        }
        if (options.output) {
            const std::string path = gtest_document_path(*options.output, program_path());
            // A document that can't be written turns the status into 1 even when all tests passed.
            const int written =
                write_document(path, options.output->kind == GtestDocument::Kind::xml
                                         ? gtest_xml_results(record)
                                         : gtest_json_results(record));
            if (written != EXIT_PASSED)
                return written;
        }
        return failed ? EXIT_FAILED : EXIT_PASSED;
    }

    // Declared last, so it takes the last value in the braces that build a Face; aggregate
    // initialisation goes by the order of declaration.
    FdSink& stdout_sink_;
};

}  // namespace

int run_gtest_face(const std::vector<std::string>& args, std::span<const TestDescriptor> tests,
                   const Environment& env, const std::optional<WorkerSetting>& worker,
                   bool* left_running) {
    FdSink out(STDOUT_FILENO);
    const GtestCommandLine line = parse_gtest_command_line(args);
    if (const auto* help = std::get_if<GtestHelp>(&line)) {
        if (const IoStatus written = out.write(help->text); !written)
            return io_error_exit(written.error());
        return EXIT_PASSED;
    }
    if (const auto* refusal = std::get_if<GtestRefusal>(&line))
        return refuse(refusal->message);
    const GtestOptions& options = std::get<GtestOptions>(line);
    // This and the break setting come before the worker branch, so that a worker process runs its
    // tests under the same flags.
    hand_over_gmock_flags(options.gmock_flags);
    set_break_on_failure(options.break_on_failure);

    const auto settings = read_program_settings(env, options.list_tests && !worker);
    if (const auto* error = std::get_if<SettingError>(&settings))
        return refuse(error->message);
    const ProgramSettings& program = std::get<ProgramSettings>(settings);
    // A worker gets the whole list of tests: it leaves before names, filter and shard, since its
    // supervisor chooses what it runs.
    if (worker) {
        return run_worker(*worker, tests, face_run_settings(options, env, program), left_running);
    }

    const std::string program_path = args.empty() ? std::string() : args.front();
    const auto named = gtest_names(tests, gtest_program_suite(program_path));
    if (const auto* clash = std::get_if<GtestNameClash>(&named))
        return refuse(clash->message);
    const std::vector<GtestCase> all =
        cases_in_listing_order(tests, std::get<std::vector<GtestName>>(named));
    const GtestFilter filter(options.filter);
    std::vector<GtestCase> matched;
    for (const GtestCase& one : all) {
        // Patterns are held against the full name of suite and test, not against either part
        // alone.
        if (filter.matches(one.name.full()))
            matched.push_back(one);
    }
    const Face face{args, tests, env, options, program, left_running, out};
    return options.list_tests ? face.list(matched) : face.run(matched);
}

}  // namespace test_runner

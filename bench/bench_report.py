#!/usr/bin/env python3
"""Runs every benchmark of bench/ and prints one table: each figure, its target, and the
ratio of the figure to the target (a ratio of at most 1.00 meets the target).

  bench_report.py BUILD_DIR [--quick] [--only ingest|runner|cpu|supervision|compile] [--json FILE]

Whole-process timings come from hyperfine (output through a pipe). hyperfine runs all
runs of one command before the next, so each comparison is measured in several rounds of
one hyperfine call each, with the command order reversed every round; the times of all
rounds are pooled and the medians compared. Peak memory (max RSS) comes from GNU time
(wait4 on the child), alternating the programs compared.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

MIB = 1024 * 1024
INGEST_SIZES = [1_000, 10_000, 100_000, 1_000_000]
INGEST_OPERATIONS = ['map_rows', 'compute_changes', 'run_ingest', 'fetch_copy']


def note(text):
    print(text, file=sys.stderr, flush=True)


def busy_share(seconds=1.0):
    """Share of all cores' time spent outside idle over the next seconds."""
    def ticks():
        with open('/proc/stat', encoding='ascii') as f:
            values = [int(v) for v in f.readline().split()[1:]]
        return sum(values), values[3] + values[4]  # idle, iowait
    total0, idle0 = ticks()
    time.sleep(seconds)
    total1, idle1 = ticks()
    return 1 - (idle1 - idle0) / max(total1 - total0, 1)


def wait_for_quiet(figures, section, limit=180):
    """Waits (up to limit seconds) until other processes leave the cores nearly idle, and
    notes how busy they were when the section started."""
    waited = 0
    busy = busy_share()
    while busy > 0.10 and waited < limit:
        if waited == 0:
            note(f'  waiting for a quiet machine ({busy:.0%} busy)')
        time.sleep(5)
        waited += 6
        busy = busy_share()
    figures.setdefault('busy_at_start', {})[section] = round(busy, 3)


def load_average():
    with open('/proc/loadavg', encoding='ascii') as f:
        return ' '.join(f.read().split()[:3])


# --- measuring ---------------------------------------------------------------------------

def hyperfine_rounds(commands, rounds, runs, warmup, output='pipe', cpu=None, failing=False):
    """Pooled wall times (seconds) per command name over alternating rounds. With a dict
    as cpu, each round's mean CPU time (user + system) per command goes into it too. With
    failing, a command's non-zero exit is expected (checked beforehand) and timed as well."""
    times = {name: [] for name, _ in commands}
    with tempfile.TemporaryDirectory() as tmp:
        export = Path(tmp) / 'round.json'
        for round_index in range(rounds):
            ordered = commands if round_index % 2 == 0 else list(reversed(commands))
            args = ['hyperfine', '-N', '--style', 'none', '--output', output,
                    '--warmup', str(warmup), '--runs', str(runs), '--export-json', str(export)]
            if failing:
                args.append('--ignore-failure')
            for name, command in ordered:
                args += ['-n', name, command]
            subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
            for result in json.loads(export.read_text())['results']:
                times[result['command']] += result['times']
                if cpu is not None:
                    cpu.setdefault(result['command'], []).append(
                        result['user'] + result['system'])
    return times


def max_rss(argv):
    """Peak resident set of one run of argv, in bytes, with its output read through a pipe.

    GNU time reports the child's own peak: taken from wait4 in a process as small as time
    itself, since a child's peak counts what its parent was before the exec (ru_maxrss
    straight from this Python process would read Python's size for small programs).
    """
    with tempfile.NamedTemporaryFile('r') as report:
        run = subprocess.run(['/usr/bin/time', '-f', '%M', '-o', report.name] + argv,
                             stdout=subprocess.PIPE, check=True)
        kib = int(report.read().split()[-1])
    return kib * 1024, run.stdout


def alternating_rss(programs, runs):
    """Median peak RSS per name, alternating the programs run by run."""
    peaks = {name: [] for name, _ in programs}
    outputs = {}
    for _ in range(runs):
        for name, argv in programs:
            peak, output = max_rss(argv)
            peaks[name].append(peak)
            outputs[name] = output
    return {name: statistics.median(values) for name, values in peaks.items()}, outputs


def ingest_benchmarks(program, repetitions):
    """Median real time (seconds) per (operation, rows) from Google Benchmark's JSON."""
    with tempfile.TemporaryDirectory() as tmp:
        out = Path(tmp) / 'ingest.json'
        subprocess.run([program, f'--benchmark_out={out}', '--benchmark_out_format=json',
                        f'--benchmark_repetitions={repetitions}'],
                       check=True, stdout=subprocess.DEVNULL)
        data = json.loads(out.read_text())
    medians = {}
    for entry in data['benchmarks']:
        if entry.get('aggregate_name') != 'median':
            continue
        operation, rows = entry['run_name'].split('/')[:2]
        scale = {'ns': 1e-9, 'us': 1e-6, 'ms': 1e-3, 's': 1.0}[entry['time_unit']]
        medians[(operation, int(rows))] = entry['real_time'] * scale
    return medians


# --- the table ---------------------------------------------------------------------------

class Table:
    def __init__(self):
        self.rows = []

    def add(self, measure, figure, target='', ratio=None):
        verdict = '' if ratio is None else ('met' if ratio <= 1.0 else 'MISSED')
        ratio_text = '' if ratio is None else f'{ratio:.2f}'
        self.rows.append((measure, figure, target, ratio_text, verdict))

    def section(self, title):
        self.rows.append((title,))

    def text(self):
        header = ('measure', 'figure', 'target', 'ratio', '')
        full = [r for r in self.rows if len(r) == 5]
        widths = [max(len(r[i]) for r in full + [header]) for i in range(5)]
        line = lambda r: '  '.join(c.ljust(w) for c, w in zip(r, widths)).rstrip()
        out = [line(header), line(tuple('-' * w for w in widths))]
        for r in self.rows:
            out.append(f'[{r[0]}]' if len(r) == 1 else line(r))
        return '\n'.join(out)


def seconds_text(value):
    if value >= 1:
        return f'{value:.3f} s'
    if value >= 1e-3:
        return f'{value * 1e3:.1f} ms'
    return f'{value * 1e6:.0f} us'


def rate_text(per_second):
    return f'{per_second / 1e6:.2f} M rows/s' if per_second >= 1e6 else \
        f'{per_second / 1e3:.0f} k rows/s'


def size_text(rows):
    return f'{rows // 1_000_000}M' if rows >= 1_000_000 else f'{rows // 1000}k'


def ingest_section(table, build, quick, figures):
    program = str(build / 'bench' / 'ingest_bench')
    wait_for_quiet(figures, 'ingest')
    note('ingest: Google Benchmark, 1k to 1M rows')
    medians = ingest_benchmarks(program, 3 if quick else 5)
    figures['ingest_seconds'] = {f'{op}/{rows}': t for (op, rows), t in medians.items()}
    table.section('ingest (median of repetitions; rows per second of the table)')
    for operation in INGEST_OPERATIONS:
        for rows in INGEST_SIZES:
            seconds = medians[(operation, rows)]
            measure = f'{operation}, {size_text(rows)} rows'
            figure = f'{seconds_text(seconds)} = {rate_text(rows / seconds)}'
            if operation == 'run_ingest' and rows == 1_000_000:
                table.add(measure + ' (end to end)', figure, '<= 1 s', seconds / 1.0)
            elif operation == 'fetch_copy':
                table.add(f'fetch copy + release alone, {size_text(rows)} rows', figure)
            else:
                table.add(measure, figure)
    run, copy = medians[('run_ingest', 1_000_000)], medians[('fetch_copy', 1_000_000)]
    table.add('run_ingest, 1M rows, less the copy alone',
              f'{seconds_text(run - copy)} (the copy is {copy / run:.0%} of the run)')
    pages = [json.loads(subprocess.run([str(build / 'bench' / 'fresh_pages')], check=True,
                                       capture_output=True, text=True).stdout)
             for _ in range(3)]
    figures['fresh_pages'] = pages
    table.add('this machine: 1 GiB of fresh pages / written again',
              f'{statistics.median(p["fresh_ms"] for p in pages):.0f} / '
              f'{statistics.median(p["rewrite_ms"] for p in pages):.0f} ms')
    table.section('ingest growth per 10x rows')
    for operation in INGEST_OPERATIONS:
        for small, large in zip(INGEST_SIZES, INGEST_SIZES[1:]):
            growth = medians[(operation, large)] / medians[(operation, small)]
            table.add(f'{operation}, {size_text(small)} -> {size_text(large)}',
                      f'{growth:.1f}x', '<= 11x', growth / 11)

    wait_for_quiet(figures, 'ingest memory')
    note('ingest: peak memory of the 1M-row run, in child processes')
    memory_program = str(build / 'bench' / 'ingest_peak_memory')
    register, ingest, run_peaks = [], [], []
    for _ in range(1 if quick else 3):
        peak, _ = max_rss([memory_program, '1000000', 'register'])
        register.append(peak)
        peak, output = max_rss([memory_program, '1000000', 'ingest'])
        facts = json.loads(output)
        ingest.append(peak)
        run_peaks.append(peak - facts['resident_before_run'])
    footprint = facts['footprint_bytes']
    run_peak = statistics.median(run_peaks)
    figures['ingest_memory'] = {'footprint': footprint, 'peak_register': register,
                                'peak_ingest': ingest, 'run_peaks': run_peaks, 'facts': facts}
    table.add('registered 1M rows: footprint', f'{footprint / MIB:.0f} MiB')
    table.add('process: peak without a run / size before the run',
              f'{statistics.median(register) / MIB:.0f} / '
              f'{facts["resident_before_run"] / MIB:.0f} MiB')
    table.add('process: peak with one run', f'{statistics.median(ingest) / MIB:.0f} MiB')
    table.add("the run's own peak (peak less size before)",
              f'{run_peak / MIB:.0f} MiB = {run_peak / footprint:.2f}x footprint',
              '<= 2x footprint', run_peak / footprint / 2)


def medians(figures, key, times):
    """Keeps the pooled times under key in figures; gives the median per command."""
    figures[key] = times
    return {name: statistics.median(values) for name, values in times.items()}


def minimums(figures, key, times):
    """Keeps the pooled times under key in figures; gives the fastest run per command: on a
    machine others share, what a compiler needs is closest to its fastest run."""
    figures[key] = times
    return {name: min(values) for name, values in times.items()}


def add_time_ratio(table, measure, a, b, limit=None):
    """A row "a / b = ratio", checked against limit (at most limit times b) when given."""
    figure = f'{seconds_text(a)} / {seconds_text(b)} = {a / b:.2f}x'
    if limit is None:
        table.add(measure, figure)
    else:
        table.add(measure, figure, f'<= {limit}x', a / b / limit)


def runner_section(table, build, quick, figures):
    bench = build / 'bench'
    ours10k = str(bench / 'runner_trivial_10000')
    ours100k = str(bench / 'runner_trivial_100000')
    floor = str(bench / 'thread_floor_trivial_10000')
    gtest10k = str(bench / 'gtest_trivial_10000')
    rounds = 2 if quick else 6

    table.section('runner: whole processes, output through a pipe (median wall time)')
    wait_for_quiet(figures, 'trivial')
    note('runner: 10,000 trivial tests, ours against the floor and GoogleTest')
    t = hyperfine_rounds([('ours', ours10k), ('floor', floor), ('floor3', f'{floor} pieces'),
                          ('gtest', gtest10k)],
                         rounds, 3 if quick else 5, 1)
    m = medians(figures, 'trivial_10k', t)
    table.add('10,000 trivial tests: ours', seconds_text(m['ours']))
    table.add('10,000 trivial tests: floor', seconds_text(m['floor']))
    table.add('10,000 trivial tests: floor, 3 writes a line', seconds_text(m['floor3']))
    table.add('10,000 trivial tests: GoogleTest', seconds_text(m['gtest']))
    table.add('ours / floor', f'{m["ours"] / m["floor"]:.2f}x', '<= 1.15x',
              m['ours'] / m['floor'] / 1.15)
    table.add('ours / floor with 3 writes a line (the pretty pieces)',
              f'{m["ours"] / m["floor3"]:.2f}x')

    wait_for_quiet(figures, 'trivial memory')
    note('runner: peak memory of the 10,000-test run')
    peaks, _ = alternating_rss([('ours', [ours10k]), ('gtest', [gtest10k])], 3 if quick else 5)
    figures['trivial_10k_rss'] = peaks
    table.add('10,000 trivial tests: max RSS, ours / GoogleTest',
              f'{peaks["ours"] / MIB:.1f} / {peaks["gtest"] / MIB:.1f} MiB', '<= GoogleTest',
              peaks['ours'] / peaks['gtest'])

    cpu_section(table, build, quick, figures)

    wait_for_quiet(figures, 'start-up')
    note('runner: start-up, github_ingest_tests against a 2-test GoogleTest program')
    t = hyperfine_rounds([('ours', str(build / 'crates/service/tests/github_ingest_tests')),
                          ('gtest', str(bench / 'gtest_ingest_twin'))],
                         rounds, 20 if quick else 50, 5)
    m = medians(figures, 'startup', t)
    add_time_ratio(table, 'start-up, 2 tests: ours / GoogleTest', m['ours'], m['gtest'], 1.15)

    wait_for_quiet(figures, 'scaling')
    note('runner: per-test cost at 10,000 and 100,000 tests')
    t = hyperfine_rounds([('10k', ours10k), ('100k', ours100k)], rounds, 1 if quick else 2, 1)
    m = medians(figures, 'scaling', t)
    per10k, per100k = m['10k'] / 10_000, m['100k'] / 100_000
    table.add('per test at 10k / 100k tests',
              f'{per10k * 1e6:.1f} / {per100k * 1e6:.1f} us = {per100k / per10k:.2f}x',
              '<= 1.10x', per100k / per10k / 1.10)


def check_crash_suite(program):
    """One supervised run of the crashing suite: every test reported once, the ten crashes
    failed with their line, the 990 others passed."""
    env = dict(os.environ, TEST_RUNNER_SUPERVISE='1', BENCH_CRASH='1')
    run = subprocess.run([program], env=env, capture_output=True, text=True)
    results = [line for line in run.stdout.splitlines()
               if line.startswith('test ') and not line.startswith('test result: ')]
    names = [line.split(' ')[1] for line in results]
    crashed = run.stdout.count('error: test crashed: signal 11 (SIGSEGV)\n')
    passed = sum(1 for line in results if line.endswith(' ... ok'))
    if (run.returncode != 101 or len(names) != 1000 or len(set(names)) != 1000 or
            crashed != 10 or passed != 990):
        raise SystemExit(f'the crashing suite did not report as it should: exit '
                         f'{run.returncode}, {len(names)} results, {crashed} crashes, '
                         f'{passed} passed')


def supervision_section(table, build, quick, figures):
    """The same programs run by a supervisor (TEST_RUNNER_SUPERVISE=1) and in one process:
    the supervisor's cost per test, and what crashes cost."""
    bench = build / 'bench'
    rounds = 2 if quick else 6

    def both(program):
        return [('supervised', f'env TEST_RUNNER_SUPERVISE=1 {program}'),
                ('unsupervised', f'env TEST_RUNNER_SUPERVISE=0 {program}')]

    table.section('supervision: the same program supervised and not (median wall time)')
    wait_for_quiet(figures, 'supervised trivial')
    note('supervision: 10,000 trivial tests')
    t = hyperfine_rounds(both(bench / 'runner_trivial_10000'), rounds, 3 if quick else 5, 1)
    m = medians(figures, 'supervised_trivial_10k', t)
    add_time_ratio(table, '10,000 trivial tests: supervised / unsupervised', m['supervised'],
                   m['unsupervised'], 1.10)

    wait_for_quiet(figures, 'supervised cpu')
    note('supervision: 1,000 CPU-bound tests')
    t = hyperfine_rounds(both(bench / 'runner_cpu_1000'), rounds, 2 if quick else 3, 1)
    m = medians(figures, 'supervised_cpu_1k', t)
    add_time_ratio(table, '1,000 CPU-bound tests: supervised / unsupervised', m['supervised'],
                   m['unsupervised'], 1.03)

    wait_for_quiet(figures, 'crashes')
    note('supervision: 1,000 trivial tests of which 10 crash')
    crash_program = bench / 'runner_crash_1000'
    check_crash_suite(str(crash_program))
    t = hyperfine_rounds([('crashes', f'env TEST_RUNNER_SUPERVISE=1 BENCH_CRASH=1 {crash_program}'),
                          ('none', f'env TEST_RUNNER_SUPERVISE=1 BENCH_CRASH=0 {crash_program}')],
                         rounds, 3 if quick else 5, 1, failing=True)
    m = medians(figures, 'supervised_crashes_1k', t)
    figure = f'{seconds_text(m["crashes"])} / {seconds_text(m["none"])} = ' \
             f'{m["crashes"] / m["none"]:.2f}x'
    table.add('1,000 tests, 10 crash (990 reported once): supervised / none crash', figure,
              '< 3x', m['crashes'] / m['none'] / 3)


def cpu_section(table, build, quick, figures):
    """1,000 CPU-bound tests on our runner, the floor and GoogleTest, and the same work in
    two plain processes."""
    bench = build / 'bench'
    rounds = 2 if quick else 6
    wait_for_quiet(figures, 'cpu')
    note('runner: 1,000 CPU-bound tests')
    t = hyperfine_rounds([('ours', str(bench / 'runner_cpu_1000')),
                          ('floor', str(bench / 'thread_floor_cpu_1000')),
                          ('gtest', str(bench / 'gtest_cpu_1000')),
                          ('two', str(bench / 'two_processes_cpu_1000'))],
                         rounds, 2 if quick else 3, 1)
    m = medians(figures, 'cpu_1k', t)
    add_time_ratio(table, '1,000 CPU-bound tests (2 ms): ours / GoogleTest', m['ours'],
                   m['gtest'], 0.55)
    add_time_ratio(table, '1,000 CPU-bound tests: floor / GoogleTest', m['floor'], m['gtest'])
    # The work alone, split between two processes: what is left above it is the time the
    # cores wait between the end of one test and the start of the next.
    add_time_ratio(table, '1,000 CPU-bound tests to a pipe, ours / two plain processes',
                   m['ours'], m['two'], 1.05)
    add_time_ratio(table, '1,000 CPU-bound tests to a pipe, floor / two plain processes',
                   m['floor'], m['two'])
    # The reader of the pipe is a third busy process on two cores: a serial program leaves
    # it a core, two workers do not. The same suites with output discarded show the cost.
    t = hyperfine_rounds([('ours', str(bench / 'runner_cpu_1000')),
                          ('gtest', str(bench / 'gtest_cpu_1000'))],
                         rounds, 2 if quick else 3, 1, output='null')
    m = medians(figures, 'cpu_1k_null', t)
    add_time_ratio(table, '1,000 CPU-bound tests, output discarded: ours / GoogleTest',
                   m['ours'], m['gtest'])


def minimums(figures, key, times):
    """Keeps the pooled times under key in figures; gives the minimum per command."""
    figures[key] = times
    return {name: min(values) for name, values in times.items()}


def placement_section(table, build, quick, figures):
    """Where test threads run decides both kinds of suite: short tests pay for every
    system call of a test's start, CPU-bound tests for every moment a core waits. One
    table, each pair timed in alternation, minimums compared, so that a change that helps
    one row and hurts another shows in the same run."""
    bench = build / 'bench'
    ours10k = bench / 'runner_trivial_10000'
    floor = bench / 'thread_floor_trivial_10000'
    rounds = 3 if quick else 6
    runs = 3 if quick else 5
    table.section('placement of test threads: both kinds of suite at once (minimum wall time)')

    def pair(key, what, a, b, limit, warmup=1, count=runs):
        wait_for_quiet(figures, key)
        note(f'placement: {what}')
        m = minimums(figures, key, hyperfine_rounds([('a', a), ('b', b)], rounds, count, warmup))
        add_time_ratio(table, what, m['a'], m['b'], limit)

    pair('placement_trivial_2', '10,000 trivial tests, 2 threads: ours / thread floor',
         f'env TEST_RUNNER_THREADS=2 {ours10k}', f'{floor} 2', 1.15)
    # One thread is the console's serial mode: the name of each test goes out before its
    # thread is made, so that a running test's name shows. The floor that writes the same
    # two pieces a test is timed in the same rounds.
    wait_for_quiet(figures, 'placement_trivial_1')
    note('placement: 10,000 trivial tests, 1 thread: ours / thread floor / floor writing the name first')
    m = minimums(figures, 'placement_trivial_1', hyperfine_rounds(
        [('a', f'env TEST_RUNNER_THREADS=1 {ours10k}'), ('b', f'{floor} 1'),
         ('c', f'{floor} 1 name-first')], rounds, runs, 1))
    add_time_ratio(table, '10,000 trivial tests, 1 thread: ours / thread floor', m['a'], m['b'],
                   1.15)
    add_time_ratio(table, '10,000 trivial tests, 1 thread: ours / thread floor writing the name '
                   'first', m['a'], m['c'], 1.15)
    pair('placement_cpu', '1,000 CPU-bound tests (2 ms): ours / two plain processes',
         str(bench / 'runner_cpu_1000'), str(bench / 'two_processes_cpu_1000'), 1.05,
         count=2 if quick else 3)
    # Between the two kinds: tests longer than a start and a report, too short for the
    # system to spread two of them over two cores by itself. No target: the row shows
    # what a change does to them.
    pair('placement_medium', '1,000 CPU-bound tests (0.2 ms): ours / two plain processes',
         str(bench / 'runner_medium_1000'), str(bench / 'two_processes_medium_1000'), None)
    pair('placement_supervised', '10,000 trivial tests: supervised / unsupervised',
         f'env TEST_RUNNER_SUPERVISE=1 {ours10k}', f'env TEST_RUNNER_SUPERVISE=0 {ours10k}',
         1.10)
    pair('placement_startup', 'start-up, 2 tests: ours / GoogleTest',
         str(build / 'crates/service/tests/github_ingest_tests'),
         str(bench / 'gtest_ingest_twin'), 1.15, warmup=5, count=20 if quick else 50)


def death_section(table, build, quick, figures):
    """100 death checks, one per test, one test at a time: the run against the same run
    without the checks, and a check's share against the program's start-up."""
    program = build / 'bench' / 'runner_death_100'
    rounds = 2 if quick else 6
    table.section('death checks: 100 tests of one death check each, one at a time (minimum)')
    wait_for_quiet(figures, 'death checks')
    note('death checks: 100 of them, and the program\'s start-up')
    t = hyperfine_rounds([('checks', f'env BENCH_DEATH=1 {program} --test-threads 1'),
                          ('none', f'env BENCH_DEATH=0 {program} --test-threads 1'),
                          ('startup', f'{program} --exact no_such_test')],
                         rounds, 3 if quick else 5, 1)
    m = minimums(figures, 'death_100', t)
    per_check = (m['checks'] - m['none']) / 100
    excess = per_check - m['startup']
    table.add('per death check / start-up of the program',
              f'{per_check * 1e3:.2f} / {m["startup"] * 1e3:.2f} ms')
    table.add('per death check beyond the start-up', f'{excess * 1e3:.2f} ms', '<= 3 ms',
              max(excess, 0) / 0.003)


def cmake_cache_value(build, name):
    for line in (build / 'CMakeCache.txt').read_text().splitlines():
        if line.startswith(name + ':'):
            return line.split('=', 1)[1]
    raise KeyError(name)


def compile_section(table, build, quick, figures):
    """Compiler time over one test file of 1,000 tests with three checks each (the third a
    non-fatal one), ours against GoogleTest's: the same compiler and flags (-std=c++20 -O0,
    both include directories, no precompiled header), the object written to a scratch
    directory. Then the same with gMock's matchers in each check: TR_CHECK_THAT against
    EXPECT_THAT."""
    bench = build / 'bench'
    compiler = cmake_cache_value(build, 'CMAKE_CXX_COMPILER')
    include = Path(__file__).resolve().parent.parent / 'test_runner' / 'include'
    for program in ('checks_ours_1000', 'checks_gtest_1000', 'checks_ours_that_1000',
                    'checks_gtest_that_1000'):
        subprocess.run([str(bench / program)], check=True, stdout=subprocess.DEVNULL)

    table.section('test files: compile time at -O0 (median wall time; fastest run)')
    wait_for_quiet(figures, 'compile')
    note('compile: 1,000 tests of three checks (one non-fatal), ours against GoogleTest')
    with tempfile.TemporaryDirectory() as tmp:
        headers = {'ours': '#include "test_runner/test_runner.hpp"\n',
                   'gtest': '#include <gtest/gtest.h>\n'}
        for name, text in headers.items():
            (Path(tmp) / f'headers_{name}.cpp').write_text(text)

        def command(source):
            return f'{compiler} -std=c++20 -O0 -I{include} -c {source} -o {tmp}/out.o'

        cpu = {}
        t = hyperfine_rounds([('ours', command(bench / 'checks_ours_1000.cpp')),
                              ('gtest', command(bench / 'checks_gtest_1000.cpp'))],
                             2 if quick else 4, 1 if quick else 2, 0, cpu=cpu)
        m = medians(figures, 'compile_1k_checks', t)
        add_time_ratio(table, '1,000 tests x 3 checks: ours / GoogleTest', m['ours'],
                       m['gtest'], 0.5)
        f = minimums(figures, 'compile_1k_checks_fastest', t)
        add_time_ratio(table, '1,000 tests x 3 checks, fastest runs: ours / GoogleTest',
                       f['ours'], f['gtest'], 0.5)
        # The compiler is one busy process: on a loaded machine its CPU time (median of
        # the rounds' means) says more than its wall time.
        c = medians(figures, 'compile_1k_checks_cpu', cpu)
        add_time_ratio(table, '1,000 tests x 3 checks, CPU time: ours / GoogleTest',
                       c['ours'], c['gtest'])
        note('compile: 1,000 tests of three gMock matcher checks, TR_CHECK_THAT against '
             'EXPECT_THAT')
        t = hyperfine_rounds([('ours', command(bench / 'checks_ours_that_1000.cpp')),
                              ('gtest', command(bench / 'checks_gtest_that_1000.cpp'))],
                             2 if quick else 4, 1 if quick else 2, 0)
        m = medians(figures, 'compile_1k_matchers', t)
        add_time_ratio(table, '1,000 tests x 3 matchers: TR_CHECK_THAT / EXPECT_THAT',
                       m['ours'], m['gtest'])
        f = minimums(figures, 'compile_1k_matchers_fastest', t)
        add_time_ratio(table, '1,000 tests x 3 matchers, fastest runs: TR_CHECK_THAT / '
                       'EXPECT_THAT', f['ours'], f['gtest'])
        t = hyperfine_rounds([('ours', command(Path(tmp) / 'headers_ours.cpp')),
                              ('gtest', command(Path(tmp) / 'headers_gtest.cpp'))],
                             2 if quick else 4, 3 if quick else 5, 1)
        m = medians(figures, 'compile_headers', t)
        add_time_ratio(table, 'the headers alone: ours / GoogleTest', m['ours'], m['gtest'])


def main():
    build = Path(sys.argv[1])
    quick = '--quick' in sys.argv
    json_out = sys.argv[sys.argv.index('--json') + 1] if '--json' in sys.argv else None
    only = sys.argv[sys.argv.index('--only') + 1] if '--only' in sys.argv else None
    figures = {'load_before': load_average()}
    table = Table()
    if only in (None, 'ingest'):
        ingest_section(table, build, quick, figures)
    if only in (None, 'runner'):
        runner_section(table, build, quick, figures)
    if only in (None, 'death'):
        death_section(table, build, quick, figures)
    if only in (None, 'placement'):
        placement_section(table, build, quick, figures)
    if only == 'cpu':
        table.section('runner: whole processes, output through a pipe (median wall time)')
        cpu_section(table, build, quick, figures)
    if only in (None, 'runner', 'supervision'):
        supervision_section(table, build, quick, figures)
    if only in (None, 'compile'):
        compile_section(table, build, quick, figures)
    figures['load_after'] = load_average()
    print(table.text())
    print(f'\nload average before: {figures["load_before"]}; after: {figures["load_after"]} '
          f'({os.cpu_count()} cores)')
    print('cores busy when each part started: ' +
          ', '.join(f'{k} {v:.0%}' for k, v in figures['busy_at_start'].items()))
    if json_out:
        Path(json_out).write_text(json.dumps(figures, indent=1))


if __name__ == '__main__':
    main()

// The GoogleTest face's record of a run.
#include "face/gtest_run_record.hpp"

#include <ctime>
#include <map>

namespace test_runner {

// Groups cases into suites and supplies the counts, times and timestamps that the documents print.
// The grouping copies each case and maps a suite's name to its position, so cases need not be
// adjacent: suites a, b, a give a with two cases, then b. The other functions keep no state: some
// reduce a span of cases to one value, the rest format a count, duration or time point.
std::vector<GtestSuite> group_by_suite(std::span<const GtestCase> cases) {
    std::vector<GtestSuite> suites;
    std::map<std::string, std::size_t, std::less<>> index;
    for (const GtestCase& one : cases) {
        const auto [at, fresh] = index.emplace(one.name.suite, suites.size());
        if (fresh)
            suites.push_back({one.name.suite, {}});
        suites[at->second].cases.push_back(one);
    }
    return suites;
}

std::string gtest_count(std::size_t n, std::string_view what) {
    std::string text = std::to_string(n) + " " + std::string(what);
    if (n != 1)
        text += 's';
    return text;
}

}  // namespace test_runner

namespace test_runner {

// 12 ms gives "0" and the fraction 12, padded to "012", hence "0.012"; 1500 ms gives "1" and
// "500", trimmed to "1.5". Anything below a millisecond is cut off, so 999 microseconds give "0".
std::string gtest_seconds(Duration time) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time).count();
    std::string text = std::to_string(ms / 1000);
    if (const auto fraction = ms % 1000; fraction != 0) {
        std::string digits = std::to_string(fraction);
        digits.insert(0, 3 - digits.size(), '0');
        // The fraction is not zero here, so the loop stops at a digit other than '0'.
        while (digits.ends_with('0'))
            digits.pop_back();
        text += "." + digits;
    }
    return text;
}

namespace {

std::string two_digits(int value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// tm_year counts from 1900 and tm_mon from 0: 124 and 4 give "2024-05".
std::string date_and_time(const std::tm& parts) {
    return std::to_string(parts.tm_year + 1900) + "-" + two_digits(parts.tm_mon + 1) + "-" +
           two_digits(parts.tm_mday) + "T" + two_digits(parts.tm_hour) + ":" +
           two_digits(parts.tm_min) + ":" + two_digits(parts.tm_sec);
}

}  // namespace

std::string gtest_local_timestamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
    // Fills our own buffer, where localtime would share a static one between threads.
    localtime_r(&seconds, &parts);
    // time_t holds whole seconds here, so the milliseconds are taken from the time point itself.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() %
        1000;
    // The remainder is negative for a time before the epoch, and is then shown as 000; 7 is padded
    // to "007".
    std::string millis = std::to_string(ms < 0 ? 0 : ms);
    millis.insert(0, 3 - millis.size(), '0');
    return date_and_time(parts) + "." + millis;
}

std::string gtest_utc_timestamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    return date_and_time(parts) + "Z";
}

std::size_t count_of(std::span<const GtestCase> cases, GtestOutcome outcome) {
    std::size_t n = 0;
    for (const GtestCase& one : cases)
        n += one.outcome == outcome ? 1 : 0;
    return n;
}

Duration total_time(std::span<const GtestCase> cases) {
    Duration sum{};
    for (const GtestCase& one : cases)
        sum += one.time;
    return sum;
}

std::chrono::system_clock::time_point first_start(std::span<const GtestCase> cases,
                                                  std::chrono::system_clock::time_point fallback) {
    bool any = false;
    std::chrono::system_clock::time_point first = fallback;
    for (const GtestCase& one : cases) {
        // A start still at the epoch means the case never started; counting it would make it the
        // earliest of all.
        if (one.outcome == GtestOutcome::disabled || one.started.time_since_epoch().count() == 0)
            continue;
        // The first start found replaces the fallback even when it is later; from then on only an
        // earlier one does.
        if (!any || one.started < first)
            first = one.started;
        any = true;
    }
    return first;
}

}  // namespace test_runner

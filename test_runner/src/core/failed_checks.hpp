// The failed non-fatal checks of one test. The test's own thread and the
// helper threads it starts share one record, so it is locked; only failures
// touch the lock, a passing check never does.
//
// A record is listed as running from its creation until close(): a check
// that fails on a thread of no test is charged to every listed record, since
// nothing tells which of the tests running at the time started that thread.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/check_place.hpp"

namespace test_runner {

class CapturedStack;

class FailedChecks : public std::enable_shared_from_this<FailedChecks> {
public:
    // What the test's thread reads once the test function has returned.
    struct Summary {
        std::size_t count = 0;
        CheckPlace first_place{};
        std::shared_ptr<const CapturedStack> first_stack{};
        // The texts of the test's own failed checks as they were printed, in
        // the order in which they failed.
        std::string texts{};
        // The texts of checks that failed on threads of no test while the test
        // ran, for the test's output.
        std::string charged_texts{};
    };

    // Listed as running at once; the name is borrowed and must outlive it.
    explicit FailedChecks(std::string_view test_name);
    FailedChecks(const FailedChecks&) = delete;
    FailedChecks& operator=(const FailedChecks&) = delete;
    ~FailedChecks();

    std::string_view test_name() const { return test_name_; }

    // Counts a failed check of this test and keeps its text, which the caller
    // prints; the first one keeps its place and stack. False once the record
    // is closed: the check then counts for no test through this record.
    bool add(const CheckPlace& where, const std::shared_ptr<const CapturedStack>& stack,
             std::string_view text);

    // How many checks have failed so far.
    std::size_t count() const;

    // Takes the record off the running list and hands over what it holds;
    // later checks are refused (add gives false).
    Summary close();

    // Charges a check that failed on a thread of no test to every running
    // record: each counts it and keeps its text. Gives the names of those
    // tests, ", " between them (empty when no test runs).
    static std::string charge_running(const CheckPlace& where,
                                      const std::shared_ptr<const CapturedStack>& stack,
                                      std::string_view text);

private:
    void count_locked(const CheckPlace& where, const std::shared_ptr<const CapturedStack>& stack);

    std::string_view test_name_;
    mutable std::mutex mutex_;
    Summary summary_;
    bool closed_ = false;
    // The running list, guarded by its own lock (taken before mutex_).
    FailedChecks* previous_running_ = nullptr;
    FailedChecks* next_running_ = nullptr;
    bool listed_ = false;
};

}  // namespace test_runner

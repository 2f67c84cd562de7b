// What a test's own thread tells an observer around the test's function: the
// hook through which a supervised worker learns which test each thread runs
// (to name the test of a thread that crashes) and sets the thread up for it.
#pragma once

#include "test_runner/test_descriptor.hpp"

namespace test_runner {

class TestWatch {
public:
    TestWatch() = default;
    TestWatch(const TestWatch&) = delete;
    TestWatch& operator=(const TestWatch&) = delete;
    virtual ~TestWatch() = default;

    // On the test's thread, its output capture bound, just before its function
    // is called.
    virtual void test_begins(const TestDescriptor& desc) = 0;
    // On the same thread, when the function has returned or raised.
    virtual void test_ends(const TestDescriptor& desc) = 0;
};

}  // namespace test_runner

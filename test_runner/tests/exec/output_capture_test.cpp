/*
 * Checks that text written to std::cout, std::cerr and std::clog lands in the string a
 * CaptureScope is given, for as long as that scope lives. Each test calls
 * install_capturing_streams first, then opens scopes on local strings and compares what they
 * collected. The binding belongs to the thread that opened the scope: threads writing at once keep
 * their texts apart, and a new thread starts with no buffer.
 */
#include "exec/output_capture.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace test_runner {
namespace {

TEST(OutputCapture, AllThreeStreamsLandInTheBoundBuffer) {
    install_capturing_streams();
    std::string buffer;
    {
        const CaptureScope scope(buffer);
        std::cout << "out " << 42 << '\n';
        std::cerr << "err" << std::endl;
        std::clog << "log";
        EXPECT_EQ(current_capture_buffer(), &buffer);
    }
    EXPECT_EQ(current_capture_buffer(), nullptr);
    EXPECT_EQ(buffer, "out 42\nerr\nlog");
}

TEST(OutputCapture, ScopesNest) {
    install_capturing_streams();
    std::string outer;
    std::string inner;
    {
        const CaptureScope a(outer);
        std::cout << "1";
        {
            const CaptureScope b(inner);
            std::cout << "2";
        }
        // Closing the inner scope binds the outer buffer again, so "3" joins "1".
        std::cout << "3";
    }
    EXPECT_EQ(outer, "13");
    EXPECT_EQ(inner, "2");
}

TEST(OutputCapture, ConcurrentThreadsNeverMix) {
    install_capturing_streams();
    constexpr int threads = 8;
    constexpr int lines = 2000;
    std::vector<std::string> buffers(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &buffers] {
            const CaptureScope scope(buffers[static_cast<std::size_t>(t)]);
            for (int i = 0; i < lines; ++i) {
                std::cout << "thread " << t << " line " << i << '\n';
                std::cerr << 'e';
            }
        });
    }
    // The buffers may be read only once their writers have ended.
    for (auto& w : workers)
        w.join();
    for (int t = 0; t < threads; ++t) {
        std::string expected;
        for (int i = 0; i < lines; ++i) {
            expected += "thread " + std::to_string(t) + " line " + std::to_string(i) + "\ne";
        }
        EXPECT_EQ(buffers[static_cast<std::size_t>(t)], expected) << t;
    }
}

TEST(OutputCapture, ThreadsStartedInsideAreNotBound) {
    install_capturing_streams();
    std::string buffer;
    const CaptureScope scope(buffer);
    // Starts out non-null, so the null checked below can only come from the thread.
    std::string* seen = &buffer;
    std::thread([&seen] { seen = current_capture_buffer(); }).join();
    EXPECT_EQ(seen, nullptr);
}

}  // namespace
}  // namespace test_runner

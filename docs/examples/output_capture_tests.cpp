// What the runner captures of a test's output, and what it cannot: output
// through C stdio, output of a thread that the test starts, and a test that
// ends the process.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "test_runner/test_runner.hpp"

TR_TEST(prints_through_iostreams) {
    std::cout << "to std::cout\n";
    std::cerr << "to std::cerr\n";
}

TR_TEST(prints_through_printf) {
    std::printf("to printf\n");
}

TR_TEST(prints_on_a_thread_of_its_own) {
    std::thread worker([] { std::cout << "from the test's own thread\n"; });
    worker.join();
}

TR_TEST(prints_then_fails) {
    std::cout << "state before the failure\n";
    TR_ASSERT_EQ(1 + 1, 3);
}

TR_TEST(aborts, test_runner::ignored("ends the process")) {
    std::cout << "about to abort\n";
    std::abort();
}

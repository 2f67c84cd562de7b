// Death checks: a port parser that ends the program on a value it cannot
// take, and checks that find it ends otherwise than a test thought.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "test_runner/test_runner.hpp"

namespace {

// Ends the program on a port it cannot take, as a server's start-up does.
int port_or_exit(const std::string& text) {
    const int port = std::atoi(text.c_str());
    if (port <= 0 || port > 65535) {
        std::cerr << "fatal: bad port `" << text << "`\n";
        std::exit(2);
    }
    return port;
}

int checked_port(int port) {
    if (port == 0)
        std::abort();
    return port;
}

}  // namespace

TR_TEST(ends_on_a_bad_port) {
    TR_ASSERT_EQ(port_or_exit("8080"), 8080);
    TR_CHECK_EXIT(port_or_exit("99999"), test_runner::exited_with(2), "bad port `99999`");
    TR_CHECK_DEATH(checked_port(0), "");
    TR_CHECK_EXIT(std::raise(SIGTERM), test_runner::killed_by(SIGTERM), "");
}

TR_TEST(thinks_a_good_port_ends_it) {
    TR_CHECK_DEATH(checked_port(80), "");
    TR_ASSERT_EXIT(port_or_exit("0"), test_runner::exited_with(1), "bad port");
}

// Names and small numeric identifiers of threads, as failure texts show them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace test_runner {

// The next identifier of the process-wide counter: the main thread is 1, and
// every thread the runner starts takes the next number when it is started.
std::uint64_t next_thread_id();

// Names the calling thread for failure texts. The runner does this for the main
// thread ("main") and for every test thread (the test's name).
void set_current_thread_identity(std::string name, std::uint64_t id);

// The calling thread's name; "<unnamed>" for a thread the runner did not start.
const std::string& current_thread_name();

// The calling thread's identifier; a thread the runner did not start takes the
// next number when it first asks.
std::uint64_t current_thread_id();

}  // namespace test_runner

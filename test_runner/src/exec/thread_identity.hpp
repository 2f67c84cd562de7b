// Names and small numeric identifiers of threads, as failure texts show them.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace test_runner {

// The next identifier of the process-wide counter: the main thread is 1, and
// every thread the runner starts takes the next number when it is started.
std::uint64_t next_thread_id();

// The identifier that next_thread_id will give next, without taking it.
std::uint64_t peek_next_thread_id();

// Makes the counter give `next` next: a supervised worker that takes over from
// another numbers its threads after those of the one before.
void continue_thread_ids_from(std::uint64_t next);

// Names the calling thread for failure texts. The runner does this for the main
// thread ("main") and for every test thread (the test's name). The name is
// borrowed: it lives as long as the thread may use it (a test's name lives as
// long as the process).
void set_current_thread_identity(std::string_view name, std::uint64_t id);
// A name that dies with the call's statement cannot be borrowed.
template <class Name>
requires std::same_as<Name, std::string>
void set_current_thread_identity(Name&& name, std::uint64_t id) = delete;

// The calling thread's name; "<unnamed>" for a thread the runner did not start.
std::string_view current_thread_name();

// The calling thread's identifier; a thread the runner did not start takes the
// next number when it first asks.
std::uint64_t current_thread_id();

}  // namespace test_runner

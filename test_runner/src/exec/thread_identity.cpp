// Names and small numeric identifiers of threads.
#include "exec/thread_identity.hpp"

#include <atomic>

namespace test_runner {

namespace {

// Hands out process-wide thread numbers from one atomic counter and keeps a name and number per
// thread in thread-local storage, so setting or reading an identity needs no lock.
std::atomic<std::uint64_t> id_counter{1};

// Plain values: nothing to destroy when the thread ends.
struct Identity {
    std::string_view name = "<unnamed>";
    std::uint64_t id = 0;
};

Identity& identity() {
    thread_local Identity current;
    return current;
}

}  // namespace

std::uint64_t next_thread_id() {
    return id_counter.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t peek_next_thread_id() {
    return id_counter.load(std::memory_order_relaxed);
}

void continue_thread_ids_from(std::uint64_t next) {
    id_counter.store(next, std::memory_order_relaxed);
}

void set_current_thread_identity(std::string_view name, std::uint64_t id) {
    Identity& self = identity();
    self.name = name;
    self.id = id;
}

std::string_view current_thread_name() {
    return identity().name;
}

std::uint64_t current_thread_id() {
    Identity& self = identity();
    // The counter starts at 1, so 0 can stand for no number yet; a thread without one draws it
    // here and keeps it.
    if (self.id == 0)
        self.id = next_thread_id();
    return self.id;
}

}  // namespace test_runner

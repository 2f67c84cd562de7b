// Linked into the instrumented build of scripts/hot-functions (every function
// compiled with -finstrument-functions): notes each function that runs once,
// and at exit appends their names to the file named by HOT_FUNCTIONS_OUT. The
// names of functions the dynamic symbol table lacks (local ones) go out as
// "?OFFSET", their offset in the program, for the script to look up.
#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::size_t SLOTS = std::size_t{1} << 17;  // far more than the functions that run
std::atomic<void*> seen[SLOTS];

}  // namespace

extern "C" {

__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* fn, void* /*site*/) {
    std::size_t slot = (reinterpret_cast<std::uintptr_t>(fn) >> 4) & (SLOTS - 1);
    for (std::size_t probes = 0; probes < SLOTS; ++probes) {
        void* expected = nullptr;
        if (seen[slot].load(std::memory_order_relaxed) == fn ||
            seen[slot].compare_exchange_strong(expected, fn) || expected == fn)
            return;
        slot = (slot + 1) & (SLOTS - 1);
    }
}

__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void* /*fn*/, void* /*site*/) {
}

}  // extern "C"

namespace {

__attribute__((no_instrument_function, destructor)) void write_seen() {
    const char* path = std::getenv("HOT_FUNCTIONS_OUT");
    if (path == nullptr)
        return;
    std::FILE* out = std::fopen(path, "a");
    if (out == nullptr)
        return;
    for (std::atomic<void*>& slot : seen) {
        void* fn = slot.load();
        Dl_info info{};
        if (fn == nullptr || dladdr(fn, &info) == 0)
            continue;
        if (info.dli_sname != nullptr) {
            std::fprintf(out, "%s\n", info.dli_sname);
        } else {
            const auto offset = static_cast<unsigned long>(static_cast<char*>(fn) -
                                                           static_cast<char*>(info.dli_fbase));
            std::fprintf(out, "?%lx\n", offset);
        }
    }
    std::fclose(out);
}

}  // namespace

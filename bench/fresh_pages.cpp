// What memory costs on this machine, for reading the ingest figures: the time to touch
// 1 GiB of pages that the kernel has not handed out yet (a fault and a zeroed page each),
// and the time to write the same GiB again. A 1M-row run needs well over a gigabyte.
#include <sys/mman.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>

int main() {
    constexpr std::size_t SIZE = std::size_t{1} << 30;
    constexpr std::size_t PAGE = 4096;
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };

    const auto start = Clock::now();
    void* block = mmap(nullptr, SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    auto* bytes = static_cast<volatile char*>(block);
    for (std::size_t at = 0; at < SIZE; at += PAGE)
        bytes[at] = 1;
    const auto touched = Clock::now();
    std::memset(block, 2, SIZE);
    const auto rewritten = Clock::now();
    munmap(block, SIZE);
    std::printf("{\"fresh_ms\": %.1f, \"rewrite_ms\": %.1f}\n", ms(touched - start),
                ms(rewritten - touched));
    return 0;
}

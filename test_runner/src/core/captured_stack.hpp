// The stack of a thread at the point where a failure was raised: the code
// addresses of its frames, innermost first. Taken cheaply at the failure; what
// the addresses mean is looked up only when the backtrace is printed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace test_runner {

class CapturedStack {
public:
    // Deeper stacks keep their innermost frames: the failure and the test.
    static constexpr std::size_t MAX_FRAMES = 128;

    // Up to MAX_FRAMES addresses, as given.
    explicit CapturedStack(std::span<const std::uintptr_t> addresses);

    // The calling thread's stack, the function that captures it included. Each
    // address lies inside its call instruction (a return address less one), so
    // that it names the line of the call.
    static std::shared_ptr<const CapturedStack> capture();

    std::span<const std::uintptr_t> addresses() const { return {addresses_.data(), count_}; }

private:
    CapturedStack() = default;

    std::array<std::uintptr_t, MAX_FRAMES> addresses_{};
    std::size_t count_ = 0;
};

}  // namespace test_runner

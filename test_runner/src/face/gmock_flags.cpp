// The flags of gMock, for the gMock bridge.
#include "face/gmock_flags.hpp"

#include <atomic>

namespace test_runner {

namespace {

std::atomic<GmockFlagsHandler> handler{nullptr};

}  // namespace

void set_gmock_flags_handler(GmockFlagsHandler new_handler) {
    handler.store(new_handler);
}

void hand_over_gmock_flags(std::span<const std::string> flags) {
    if (const GmockFlagsHandler take = handler.load(); take != nullptr && !flags.empty())
        take(flags);
}

}  // namespace test_runner

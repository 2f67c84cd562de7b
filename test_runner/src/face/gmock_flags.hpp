// The flags of gMock (--gmock_*) given to a program behind the GoogleTest
// face: the gMock bridge, when the program links it, takes them through the
// handler that it sets before main runs. Without a handler they are ignored.
#pragma once

#include <span>
#include <string>

namespace test_runner {

using GmockFlagsHandler = void (*)(std::span<const std::string> flags);

void set_gmock_flags_handler(GmockFlagsHandler handler);

// Hands the flags, as given, to the handler when there is one.
void hand_over_gmock_flags(std::span<const std::string> flags);

}  // namespace test_runner

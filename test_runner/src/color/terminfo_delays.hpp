// Removal of the delay markers that terminfo strings carry for slow terminals.
#pragma once

#include <string>
#include <string_view>

namespace test_runner {

// The text without its delay markers "$<" ms ">" (ms being digits with an
// optional fraction, then any of '*' and '/', as in "$<2>" or "$<5.5*/>").
// A marker asks the sender to wait; sent as text it would show on screen as
// "$<2>". Anything that is not a complete marker stays as it is.
std::string remove_delays(std::string_view text);

}  // namespace test_runner

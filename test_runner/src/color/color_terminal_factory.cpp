// The choice of colour terminal.
#include "color/color_terminal_factory.hpp"

#include "color/capability_terminal.hpp"
#include "color/msys_console_entry.hpp"
#include "color/terminfo_reader.hpp"
#include "color/terminfo_search.hpp"

#ifdef _WIN32
#include "color/console_attribute_terminal.hpp"
#include "color/windows_console.hpp"
#endif

namespace test_runner {

// Picks a terminal for coloured output and decides whether colour is wanted. A readable terminfo
// entry for TERM comes first, then the built-in entry for mintty; failing both, Windows falls back
// to console attributes and other platforms return null, which callers must handle.
std::unique_ptr<ColorTerminal> open_color_terminal(const Environment& env, OutputSink& out) {
    if (auto term = env.get("TERM")) {
        // A missing or broken entry is no error: the next choice is taken.
        if (auto path = find_terminfo_file(*term, env)) {
            if (auto entry = read_terminfo_file(*path))
                return std::make_unique<CapabilityTerminal>(out, std::move(*entry));
        }
        // Reached only with TERM set; an unset MSYSCON compares unequal.
        if (env.get("MSYSCON") == "mintty.exe")
            return std::make_unique<CapabilityTerminal>(out, msys_console_entry());
    }
#ifdef _WIN32
    return std::make_unique<ConsoleAttributeTerminal>(out, standard_output_console());
#else
    return nullptr;
#endif
}

bool no_color_requested(const Environment& env) {
    const std::optional<std::string> value = env.get("NO_COLOR");
    // An empty NO_COLOR counts as not set.
    return value.has_value() && !value->empty();
}

bool should_use_color(ColorConfig config, bool capture_on, bool stdout_is_tty, bool no_color) {
    switch (config) {
        case ColorConfig::always:
            return true;
        case ColorConfig::never:
            return false;
        case ColorConfig::auto_color:
            break;
    }
    // Only the automatic choice looks at capture, tty and NO_COLOR; "always" wins even over
    // NO_COLOR.
    return capture_on && stdout_is_tty && !no_color;
}

}  // namespace test_runner

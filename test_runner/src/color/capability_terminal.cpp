// Terminfo-driven colours.
#include "color/capability_terminal.hpp"

#include <cerrno>

#include "color/terminfo_delays.hpp"

namespace test_runner {

// Looks up the colour capabilities once, then expands them on demand and writes them to the sink
// that also takes the plain text. set_foreground_ is initialised from entry_, so entry_ must stay
// declared before it.
CapabilityTerminal::CapabilityTerminal(OutputSink& out, TerminfoEntry entry)
    : out_(out), entry_(std::move(entry)), set_foreground_(entry_.string("setaf")) {
    auto colors = entry_.number("colors");
    // Otherwise the count stays 0, which makes set_foreground write nothing.
    if (colors && set_foreground_ != nullptr && entry_.string("setab") != nullptr)
        color_count_ = static_cast<unsigned>(*colors);
    for (const char* name : {"sgr0", "sgr", "op"}) {
        reset_ = entry_.string(name);
        if (reset_ != nullptr)
            break;
    }
}

IoStatus CapabilityTerminal::write(std::string_view bytes) {
    return out_.write(bytes);
}

IoStatus CapabilityTerminal::flush() {
    return out_.flush();
}

IoStatus CapabilityTerminal::set_foreground(unsigned color) {
    // Also guards the dereference below: a count above 0 implies that setaf was found.
    if (color >= color_count_)
        return {};
    // color_count_ came from an int, so the colour fits in one.
    const TerminfoParam params[] = {static_cast<int>(color)};
    return write_capability(*set_foreground_, params);
}

IoStatus CapabilityTerminal::reset_colors() {
    if (reset_ == nullptr)
        return {};
    return write_capability(*reset_, {});
}

IoStatus CapabilityTerminal::write_capability(const std::string& capability,
                                              std::span<const TerminfoParam> params) {
    // statics_ belongs to the terminal, so the same variables are passed to every expansion.
    auto expanded = expand_terminfo_params(capability, params, statics_);
    // A capability that can't be expanded is reported as EINVAL, with nothing written.
    if (!expanded)
        return IoError{EINVAL};
    // Delays are for hardware terminals; as text they would show on screen.
    std::string bytes = remove_delays(*expanded);
    if (bytes.empty())
        return {};
    return out_.write(bytes);
}

}  // namespace test_runner

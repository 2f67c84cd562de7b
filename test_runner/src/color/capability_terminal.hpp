// Colour on a terminal described by a terminfo entry.
#pragma once

#include "color/terminfo_entry.hpp"
#include "color/terminfo_params.hpp"
#include "core/color_terminal.hpp"

namespace test_runner {

// Writes pass through to the sink unchanged; colours are the entry's setaf
// and reset strings, expanded and written to the same sink.
class CapabilityTerminal final : public ColorTerminal {
public:
    // The sink must outlive the terminal.
    CapabilityTerminal(OutputSink& out, TerminfoEntry entry);

    IoStatus write(std::string_view bytes) override;
    IoStatus flush() override;
    // Writes setaf expanded with the colour when the colour is below
    // color_count(); otherwise writes nothing.
    IoStatus set_foreground(unsigned color) override;
    // Writes the first of sgr0, sgr and op that the entry has, expanded with
    // no parameters; nothing when it has none of them.
    IoStatus reset_colors() override;

    // The entry's "colors" when it has both setaf and setab, else 0.
    unsigned color_count() const { return color_count_; }

private:
    IoStatus write_capability(const std::string& capability, std::span<const TerminfoParam> params);

    OutputSink& out_;
    TerminfoEntry entry_;
    // Found once: entry_ does not change after construction.
    const std::string* set_foreground_ = nullptr;  // setaf
    const std::string* reset_ = nullptr;           // the first of sgr0, sgr and op
    unsigned color_count_ = 0;
    TerminfoStaticVars statics_{};
};

}  // namespace test_runner

// The fixed colour table of purpose colours.
#include "sync/purpose_palette.hpp"

#include <array>
#include <string_view>

namespace service::sync::github_ingest {
namespace {

struct PaletteEntry {
    std::string_view name;
    std::string_view hex;
};

// The size is written out: a ninth row needs a larger number to compile, while a missing row would
// leave an entry with an empty name that matches empty input.
constexpr std::array<PaletteEntry, 8> PALETTE{{
    {"BLUE", "#4a7cff"},
    {"GREEN", "#4caf50"},
    {"YELLOW", "#f0c030"},
    {"ORANGE", "#f0a030"},
    {"RED", "#e05050"},
    {"PINK", "#e060a0"},
    {"PURPLE", "#9060e0"},
    {"GRAY", "#8a92a8"},
}};

}  // namespace

// Stops at the first match: "GREEN" ends at the second entry, "green" passes all eight.
std::string_view purpose_color_hex(std::string_view name) noexcept {
    for (const PaletteEntry& entry : PALETTE) {
        if (entry.name == name)
            return entry.hex;
    }
    return DEFAULT_PURPOSE_COLOR;
}

}  // namespace service::sync::github_ingest

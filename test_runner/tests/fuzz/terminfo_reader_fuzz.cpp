// Fuzzes the compiled-terminfo reader on any bytes (ASan watches every read),
// then drives a capability terminal with each entry that comes out: colours
// 0 to 15 and the reset must expand within the expander's bound.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "color/capability_terminal.hpp"
#include "color/terminfo_params.hpp"
#include "color/terminfo_reader.hpp"
#include "core/sinks.hpp"
#include "fuzz_check.hpp"

namespace test_runner {
namespace {

constexpr unsigned COLOURS_TRIED = 16;

bool is_sane_name(std::string_view name) {
    return !name.empty() && name.find('\0') == std::string_view::npos;
}

void check_entry(const TerminfoEntry& entry, std::span<const unsigned char> bytes) {
    // The header's first value says how wide the numbers are.
    const bool narrow = bytes[0] == (TERMINFO_MAGIC & 0xff) && bytes[1] == (TERMINFO_MAGIC >> 8);
    const int largest_number = narrow ? 0x7fff : INT_MAX;

    std::size_t name_bytes = 0;
    for (const std::string& name : entry.names) {
        FUZZ_CHECK(name.find('\0') == std::string::npos && name.find('|') == std::string::npos,
                   "terminal name " + fuzz::visible(name));
        name_bytes += name.size();
    }
    FUZZ_CHECK(name_bytes <= bytes.size(), "names longer than the file");
    for (const auto& [name, value] : entry.booleans)
        FUZZ_CHECK(is_sane_name(name), "boolean name " + fuzz::visible(name));
    for (const auto& [name, value] : entry.numbers) {
        FUZZ_CHECK(is_sane_name(name), "number name " + fuzz::visible(name));
        // Absent (-1) and cancelled (-2) numbers are left out.
        FUZZ_CHECK(value >= 0 && value <= largest_number,
                   "number " + name + " = " + std::to_string(value));
    }
    for (const auto& [name, value] : entry.strings) {
        FUZZ_CHECK(is_sane_name(name), "string name " + fuzz::visible(name));
        FUZZ_CHECK(value.find('\0') == std::string::npos && value.size() < bytes.size(),
                   "string " + name + " = " + fuzz::visible(value));
    }
}

void check_terminal(const TerminfoEntry& entry) {
    MemorySink sink;
    CapabilityTerminal terminal(sink, entry);
    const auto colors = entry.number("colors");
    const bool has_colours =
        colors && entry.string("setaf") != nullptr && entry.string("setab") != nullptr;
    FUZZ_CHECK(terminal.color_count() == (has_colours ? static_cast<unsigned>(*colors) : 0U),
               "color_count " + std::to_string(terminal.color_count()));

    // A capability that would expand past the bound fails the write instead.
    for (unsigned colour = 0; colour < COLOURS_TRIED; ++colour)
        static_cast<void>(terminal.set_foreground(colour));
    static_cast<void>(terminal.reset_colors());
    FUZZ_CHECK(sink.text().size() <= (COLOURS_TRIED + 1) * MAX_EXPANSION_BYTES,
               "terminal wrote " + std::to_string(sink.text().size()) + " bytes");
}

}  // namespace
}  // namespace test_runner

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace test_runner;
    const std::span<const unsigned char> bytes(data, size);
    const auto entry = parse_terminfo(bytes);
    if (!entry)
        return 0;
    FUZZ_CHECK(size >= 12, "an entry from " + std::to_string(size) + " bytes");
    check_entry(*entry, bytes);
    FUZZ_CHECK(parse_terminfo(bytes) == entry, "a second parse gives another entry");
    check_terminal(*entry);
    return 0;
}

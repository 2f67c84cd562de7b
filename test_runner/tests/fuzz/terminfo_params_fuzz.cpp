// Fuzzes the expansion of parameterized capability strings: hostile widths,
// deep %? nesting and long text parameters must neither crash nor grow the
// output past MAX_EXPANSION_BYTES; the run's -timeout catches slow inputs.
//
// Input: the capability, then NUL-separated parameters; a parameter that reads
// as a decimal int (with an optional '-') is a number, any other a text.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "color/terminfo_params.hpp"
#include "fuzz_check.hpp"

namespace test_runner {
namespace {

TerminfoParam param_of(std::string_view text) {
    int number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (!text.empty() && error == std::errc{} && stop == end)
        return number;
    return std::string(text);
}

std::string describe(std::string_view capability, const std::vector<TerminfoParam>& params) {
    std::string text = "capability " + fuzz::visible(capability) + "\nparameters:";
    for (const TerminfoParam& param : params) {
        if (const int* number = std::get_if<int>(&param))
            text += " " + std::to_string(*number);
        else
            text += " " + fuzz::visible(std::get<std::string>(param));
    }
    return text;
}

void check_bound(const std::optional<std::string>& expanded, const std::string& context) {
    FUZZ_CHECK(!expanded || expanded->size() <= MAX_EXPANSION_BYTES,
               context + "\nexpanded to " + std::to_string(expanded->size()) + " bytes");
}

}  // namespace
}  // namespace test_runner

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace test_runner;
    // unsigned char may alias any object, so viewing the bytes as chars is sound.
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t first_nul = input.find('\0');
    const std::string_view capability = input.substr(0, first_nul);
    std::vector<TerminfoParam> params;
    if (first_nul != std::string_view::npos) {
        for (std::string_view rest = input.substr(first_nul + 1);;) {
            const std::size_t nul = rest.find('\0');
            params.push_back(param_of(rest.substr(0, nul)));
            if (nul == std::string_view::npos)
                break;
            rest.remove_prefix(nul + 1);
        }
    }
    const std::string context = describe(capability, params);

    // Twice with the same static variables, as a terminal expands setaf again
    // and again; then once more from fresh ones, which must repeat the first.
    TerminfoStaticVars statics;
    const auto first = expand_terminfo_params(capability, params, statics);
    check_bound(first, context);
    check_bound(expand_terminfo_params(capability, params, statics), context);
    FUZZ_CHECK(expand_terminfo_params(capability, params) == first,
               context + "\nnot the same from fresh static variables");

    // Text without operators is its own expansion.
    if (capability.find('%') == std::string_view::npos) {
        FUZZ_CHECK(capability.size() > MAX_EXPANSION_BYTES ? !first : first == capability,
                   context + "\nplain text changed");
    }
    return 0;
}

// The GoogleTest-shaped names of the tests.
#include "face/gtest_names.hpp"

#include <cstdint>
#include <map>

namespace test_runner {

namespace {

// Turns the `::`-separated names of tests into pairs of suite and name in a small alphabet of
// bytes. gtest_names drives the work: gtest_name_of shapes each test on its own, full names held
// by several tests then get a hash suffix, and a last pass looks for names that still collide. No
// state outlives a call, so the same tests and program suite give the same names.
constexpr std::string_view DISABLED_PREFIX = "DISABLED_";
constexpr std::string_view PART_SEPARATOR = "::";

bool is_name_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Returns views into `name`, good only as long as its bytes live. There is at least one part,
// which gtest_name_of relies on when it calls back(): "" gives one empty part, and "a::" gives "a"
// and "".
std::vector<std::string_view> split_parts(std::string_view name) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t at = name.find(PART_SEPARATOR);
        if (at == std::string_view::npos) {
            parts.push_back(name);
            return parts;
        }
        parts.push_back(name.substr(0, at));
        name.remove_prefix(at + PART_SEPARATOR.size());
    }
}

// A test that runs must not read as disabled to the tools.
void keep_from_disabled(std::string& part) {
    if (part.starts_with(DISABLED_PREFIX))
        part.insert(part.begin(), '_');
}

}  // namespace

// in_run is set once a run has its '_', so "a - b" gives "a_b". A '_' already in the text is a
// name byte and ends the run, so "a_-b" gives "a__b".
std::string gtest_safe_part(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    bool in_run = false;
    for (const char c : text) {
        if (is_name_byte(c)) {
            safe += c;
            in_run = false;
        } else if (!in_run) {
            safe += '_';
            in_run = true;
        }
    }
    if (safe.empty())
        safe = "_";
    return safe;
}

// "build/ini-tests.exe" gives "ini_tests". A path that ends in '/' leaves no file name and gives
// "tests".
std::string gtest_program_suite(std::string_view program_path) {
    const std::size_t slash = program_path.find_last_of('/');
    std::string_view file =
        slash == std::string_view::npos ? program_path : program_path.substr(slash + 1);
    if (file.ends_with(".exe"))
        file.remove_suffix(4);
    return file.empty() ? std::string("tests") : gtest_safe_part(file);
}

GtestName gtest_name_of(const TestDescriptor& test, std::string_view program_suite) {
    std::vector<std::string_view> parts = split_parts(test.name);
    std::string label;
    // The size check keeps a part for the test's name: a row whose name has no "::" gets no label.
    if (test.row_fn != nullptr && parts.size() > 1) {
        label = "/" + gtest_safe_part(parts.back());
        parts.pop_back();
    }
    GtestName name;
    name.name = gtest_safe_part(parts.back());
    parts.pop_back();
    if (parts.empty()) {
        name.suite = std::string(program_suite);
    } else {
        for (const std::string_view part : parts) {
            if (!name.suite.empty())
                name.suite += '_';
            name.suite += gtest_safe_part(part);
        }
    }
    // The label is still apart here, so the prefix lands on the test's name: an ignored row
    // "ini::reads::plain" becomes "DISABLED_reads/plain" in suite "ini".
    if (test.ignore) {
        name.name.insert(0, DISABLED_PREFIX);
    } else {
        keep_from_disabled(name.suite);
        keep_from_disabled(name.name);
    }
    name.name += label;
    return name;
}

std::string gtest_clash_suffix(std::string_view our_name) {
    std::uint32_t hash = 2166136261U;
    for (const char c : our_name) {
        // Without the cast, a byte above 0x7f would be sign-extended where char is signed, and the
        // suffix would differ between platforms. The multiplication wraps at 32 bits, as FNV-1a
        // needs.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619U;
    }
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string suffix = "_";
    // Goes from the highest four bits to the lowest, so leading zeros are kept and the suffix has
    // a fixed length.
    for (int shift = 28; shift >= 0; shift -= 4)
        suffix += DIGITS[(hash >> static_cast<unsigned>(shift)) & 0xfU];
    return suffix;
}

std::variant<std::vector<GtestName>, GtestNameClash> gtest_names(
    std::span<const TestDescriptor> tests, std::string_view program_suite) {
    std::vector<GtestName> names;
    names.reserve(tests.size());
    std::map<std::string, std::size_t> holders;
    for (const TestDescriptor& test : tests) {
        names.push_back(gtest_name_of(test, program_suite));
        ++holders[names.back().full()];
    }
    // The counts were taken before any suffix, and each name is looked up before it changes, so
    // every sharer gets a suffix, the first included: "a b" and "a-b" both start as "a_b".
    for (std::size_t i = 0; i < tests.size(); ++i) {
        if (holders[names[i].full()] > 1)
            names[i].name += gtest_clash_suffix(tests[i].name);
    }
    std::map<std::string, std::size_t> taken;
    for (std::size_t i = 0; i < tests.size(); ++i) {
        // A suffixed name can still equal another test's plain one, and two tests with the same
        // own name get the same suffix. emplace keeps the earlier holder, whose index names it in
        // the message.
        const auto [at, fresh] = taken.emplace(names[i].full(), i);
        if (!fresh) {
            return GtestNameClash{"the tests `" + std::string(tests[at->second].name) + "` and `" +
                                  std::string(tests[i].name) +
                                  "` would share the GoogleTest name " + names[i].full() +
                                  ": rename one of them"};
        }
    }
    return names;
}

}  // namespace test_runner

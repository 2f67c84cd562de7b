// A small INI parser and its tests: a GoogleTest suite moved to the runner,
// with fixtures, tables of cases, a suite, skips, checks that let the test go
// on, context notes, diffs and values of the standard library. Five tests fail
// on purpose: each comment above one of them names its fault.
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "test_runner/test_runner.hpp"

namespace ini {

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A value read as the first type it spells: an integer, a fraction, a flag or
// else a text; nothing when the key is missing.
using Value = std::variant<std::monostate, long long, double, bool, std::string>;

// "[section]" opens a section, "key = value" sets a key of the current
// section; blank lines and lines that start with ';' are left out. Paths are
// read relative to the file's directory.
class IniFile {
public:
    explicit IniFile(std::string_view text, std::filesystem::path directory = {})
        : directory_(std::move(directory)) {
        std::string section;
        std::size_t number = 0;
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            const std::string_view line = trimmed(text.substr(0, end));
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            ++number;
            if (line.empty() || line.front() == ';')
                continue;
            if (line.front() == '[') {
                section = line.substr(1, line.size() - 2);
                sections_[section];
                continue;
            }
            const std::size_t equals = line.find('=');
            if (equals == std::string_view::npos)
                throw ParseError("line " + std::to_string(number) + ": no '='");
            sections_[section][std::string(trimmed(line.substr(0, equals)))] =
                trimmed(line.substr(equals + 1));
        }
    }

    std::optional<std::string> value(std::string_view section, std::string_view key) const {
        const auto found = sections_.find(std::string(section));
        if (found == sections_.end())
            return std::nullopt;
        const auto value = found->second.find(std::string(key));
        if (value == found->second.end())
            return std::nullopt;
        return value->second;
    }

    Value typed(std::string_view section, std::string_view key) const {
        const std::optional<std::string> text = value(section, key);
        if (!text)
            return {};
        if (*text == "true" || *text == "false")
            return *text == "true";
        if (!text->empty() && text->find_first_not_of("0123456789") == std::string::npos)
            return std::stoll(*text);
        if (!text->empty() && text->find_first_not_of("0123456789.") == std::string::npos)
            return std::stod(*text);
        return *text;
    }

    // "250ms", "3s".
    std::chrono::milliseconds duration(std::string_view section, std::string_view key) const {
        const std::string text = value(section, key).value_or("0ms");
        const long long count = std::stoll(text);
        if (text.ends_with("ms"))
            return std::chrono::milliseconds(count);
        return std::chrono::seconds(count);
    }

    std::filesystem::path path(std::string_view section, std::string_view key) const {
        return directory_ / value(section, key).value_or("");
    }

    std::vector<std::string> sections() const {
        std::vector<std::string> names;
        for (const auto& [name, keys] : sections_)
            names.push_back(name);
        return names;
    }

    std::map<std::string, std::string> section(const std::string& name) const {
        const auto found = sections_.find(name);
        return found == sections_.end() ? std::map<std::string, std::string>() : found->second;
    }

    std::size_t size() const {
        std::size_t keys = 0;
        for (const auto& [name, section_keys] : sections_)
            keys += section_keys.size();
        return keys;
    }

    // The file written back: each section with its keys.
    std::string text() const {
        std::string text;
        for (const auto& [name, keys] : sections_) {
            text += (text.empty() ? "[" : "\n[") + name + "]\n";
            for (const auto& [key, value] : keys)
                text += key + " = " + value + "\n";
        }
        return text;
    }

private:
    std::filesystem::path directory_;
    std::map<std::string, std::map<std::string, std::string>> sections_;
};

TR_SUITE(ini)

// One test per row, named by the row's member `name`.
struct ValueCase {
    std::string_view name;
    std::string_view line;
    std::string_view value;
};

constexpr ValueCase VALUE_CASES[] = {
    {"plain", "key=value", "value"},
    {"spaced", "key = value", "value"},
    {"empty", "key =", ""},
    {"inner_spaces", "key = two words", "two words"},
    // Fails on purpose: the parser keeps the quotes.
    {"quoted", "key = \"value\"", "value"},
};

TR_TEST_CASES(reads_values, VALUE_CASES, const ValueCase& row) {
    const IniFile file("[s]\n" + std::string(row.line));
    TR_ASSERT_EQ(file.value("s", "key"), std::optional<std::string>(row.value));
}

// Rows without a name are numbered.
constexpr std::string_view IGNORED_LINES[] = {"; comment", "   ; indented", "", "   "};

TR_TEST_CASES(leaves_out, IGNORED_LINES, std::string_view line) {
    TR_ASSERT_EQ(IniFile(line).size(), 0);
}

TR_TEST(refuses_a_line_without_equals) {
    TR_CHECK_THROWS(IniFile("[s]\nkey value"), ParseError);
}

constexpr std::string_view SAMPLE = R"(; the service's settings
[server]
host = example.org ; the public name
port = 8080
timeout = 1.5s

[client]
retries = 3
backoff = 0.25
ratio = 1e-3
verbose = true

[storage]
data = ./data

[logging]
level = info
)";

// A fresh fixture for each test.
struct SampleFile {
    IniFile file{SAMPLE, "/etc/app"};
};

TR_TEST_F(SampleFile, finds_keys_by_section) {
    TR_CHECK_EQ(file.value("server", "port"), std::optional<std::string>("8080"));
    TR_CHECK_EQ(file.value("client", "port"), std::nullopt);
    TR_CHECK_NE(file.value("client", "retries"), file.value("server", "port"));
    TR_CHECK(file.value("storage", "data").has_value(), "the storage section has data");
}

TR_TEST_F(SampleFile, counts_every_key) {
    TR_CHECK_EQ(file.size(), 9);
    TR_CHECK_GE(file.section("client").size(), 4) << "keys of [client]";
}

TR_TEST_F(SampleFile, reads_numbers_in_range) {
    using namespace std::chrono_literals;
    const long long retries = std::get<long long>(file.typed("client", "retries"));
    TR_CHECK_GT(retries, 0);
    TR_CHECK_LE(retries, 10);
    TR_CHECK_NEAR(std::get<double>(file.typed("client", "backoff")), 0.25, 1e-9);
    TR_CHECK_LT(file.duration("server", "timeout"), 1min);
}

// Fails on purpose: section names are case-sensitive.
TR_TEST_F(SampleFile, finds_sections_in_any_case) {
    TR_ASSERT_EQ(file.value("SERVER", "port"), std::optional<std::string>("8080"));
}

// Fails on purpose: sections come in the order of their names, and a comment
// after a value stays in it.
TR_TEST_F(SampleFile, reads_every_section) {
    TR_CHECK_EQ(file.sections(), {"server", "client", "storage", "logging"})
        << "sections in the order of the file";
    const std::map<std::string, std::map<std::string, std::string>> expected = {
        {"server", {{"host", "example.org"}, {"port", "8080"}, {"timeout", "1.5s"}}},
        {"client", {{"backoff", "0.25"}, {"ratio", "1e-3"}, {"retries", "3"}, {"verbose", "true"}}},
        {"storage", {{"data", "./data"}}},
        {"logging", {{"level", "info"}}},
    };
    for (const std::string& name : file.sections()) {
        TR_CONTEXT("section [" + name + "]");
        TR_CHECK_EQ(file.section(name), expected.at(name));
    }
}

// Fails on purpose: "1e-3" is no number to the parser, fractions of a second
// are cut off, and "./" stays in paths.
TR_TEST_F(SampleFile, reads_typed_values) {
    using namespace std::chrono_literals;
    const std::tuple<std::string_view, std::string_view, Value> rows[] = {
        {"server", "port", 8080LL},
        {"client", "verbose", true},
        {"client", "ratio", 0.001},
        {"client", "proxy", Value()},
    };
    for (const auto& row : rows) {
        TR_CAPTURE(row);
        TR_CHECK_EQ(file.typed(std::get<0>(row), std::get<1>(row)), std::get<2>(row));
    }
    TR_CHECK_EQ(file.duration("server", "timeout"), 1500ms);
    TR_CHECK_EQ(file.path("storage", "data"), std::filesystem::path("/etc/app/data"));
}

// Fails on purpose: comments are left out, and every '=' gets spaces.
TR_TEST(writes_back_what_it_read) {
    const std::string text =
        "[client]\nretries = 3\n\n[server]\n; the public name\nhost = example.org\nport=8080\n";
    TR_CHECK_EQ(IniFile(text).text(), text);
}

TR_TEST(reads_the_system_file) {
    const char* path = std::getenv("INI_SYSTEM_FILE");
    if (path == nullptr)
        test_runner::skip("INI_SYSTEM_FILE is not set");
    TR_ASSERT(path[0] == '/', "an absolute path");
}

TR_TEST(reads_a_big_file) {
    if (std::getenv("INI_BIG_FILE") == nullptr)
        test_runner::skip();
}

}  // namespace ini

// Outside any suite: a bare name.
TR_TEST(trims_spaces_and_tabs) {
    TR_ASSERT_EQ(ini::trimmed(" \t x y \t"), "x y");
}

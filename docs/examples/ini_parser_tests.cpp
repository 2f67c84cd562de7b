// Fixtures, tables of cases, suites and skips: a small INI parser and its
// tests, two of them failing on purpose.
#include <cstddef>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "test_runner/test_runner.hpp"

namespace ini {

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "[section]" opens a section, "key = value" sets a key of the current
// section; blank lines and lines that start with ';' are left out.
class IniFile {
public:
    explicit IniFile(std::string_view text) {
        std::string section;
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            const std::string_view line = trimmed(text.substr(0, end));
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            if (line.empty() || line.front() == ';')
                continue;
            if (line.front() == '[') {
                section = line.substr(1, line.size() - 2);
                continue;
            }
            const std::size_t equals = line.find('=');
            values_[section + "." + std::string(trimmed(line.substr(0, equals)))] =
                trimmed(line.substr(equals + 1));
        }
    }

    std::optional<std::string> value(std::string_view section, std::string_view key) const {
        const auto found = values_.find(std::string(section) + "." + std::string(key));
        if (found == values_.end())
            return std::nullopt;
        return found->second;
    }

    std::size_t size() const { return values_.size(); }

private:
    std::map<std::string, std::string> values_;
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

// A fresh fixture for each test.
struct SampleFile {
    IniFile file{"[server]\nhost = example.org\nport = 8080\n\n[client]\nretries = 3\n"};
};

TR_TEST_F(SampleFile, finds_keys_by_section) {
    TR_ASSERT_EQ(file.value("server", "port"), std::optional<std::string>("8080"));
    TR_ASSERT_EQ(file.value("client", "port"), std::nullopt);
}

TR_TEST_F(SampleFile, counts_every_key) {
    TR_ASSERT_EQ(file.size(), 3);
}

// Fails on purpose: section names are case-sensitive.
TR_TEST_F(SampleFile, finds_sections_in_any_case) {
    TR_ASSERT_EQ(file.value("SERVER", "host"), std::optional<std::string>("example.org"));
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

// Fuzzes the row mapping: any rows give, in row order, exactly one recipient
// or one warning each, and every recipient keeps the rules of its fields. The
// expected values come from a plain restatement of the rules written here, with
// a whitespace table of its own, so that it shares none of the module's helpers.
//
// Input: rows separated by the byte 0x1E; in a row, NUL-separated pieces: the
// id, then column name and value in turns (a missing last value is empty). A
// name of one byte from 0x01 to 0x0D stands for the real column of that
// number in COLUMNS; any other name is used as it is. A later column of the
// same name replaces an earlier one.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.hpp"
#include "sync/github_ingest.hpp"
#include "white_space_oracle.hpp"

namespace service::sync::github_ingest {
namespace {

// The order is part of the input format: decode turns a one-byte name n into COLUMNS[n - 1], so
// 0x01 gives "github_profile_url" and 0x0D gives "product_shopify_urls". Moving an entry changes
// what a saved input means.
constexpr std::array<std::string_view, 13> COLUMNS = {
    "github_profile_url",   "Title",          "discord_username",    "discord_user_id",
    "avatar_hash",          "avatar_gh_sha",  "Shopify Profile URL", "Purpose",
    "Purpose_color",        "Vision Rx - OD", "Vision Rx - OS",      "product_names",
    "product_shopify_urls",
};

// Spelled out again instead of using MISSING_KEY_MESSAGE, so that a changed module constant shows
// up as a mismatch. The escaped dash takes three of the 68 bytes checked below.
constexpr std::string_view WARNING_MESSAGE =
    "missing Title and github_profile_url \xe2\x80\x94 cannot derive recipient key";

constexpr std::array<std::pair<std::string_view, std::string_view>, 8> PALETTE = {{
    {"BLUE", "#4a7cff"},
    {"GREEN", "#4caf50"},
    {"YELLOW", "#f0c030"},
    {"ORANGE", "#f0a030"},
    {"RED", "#e05050"},
    {"PINK", "#e060a0"},
    {"PURPLE", "#9060e0"},
    {"GRAY", "#8a92a8"},
}};

// Keeps an absent column (nullopt) apart from one that is present but empty, a difference that the
// field comparisons in check_recipient rely on.
std::optional<std::string> column(const SourceRow& row, std::string_view name) {
    const auto found = row.columns.find(std::string(name));
    if (found == row.columns.end())
        return std::nullopt;
    return found->second;
}

// The key by the rules: profile URL, else Title, else none (empty).
std::string expected_key(const SourceRow& row) {
    // A URL column without the marker does not end the search: control falls through to the Title
    // rule.
    if (const auto url = column(row, "github_profile_url")) {
        std::string normalised(fuzz::trim_white_space(*url));
        for (char& c : normalised) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        // Tested before the slashes are stripped, because a bare "github.com/" would lose the
        // slash that the marker needs.
        if (normalised.find("github.com/") != std::string::npos) {
            while (normalised.ends_with('/'))
                normalised.pop_back();
            const std::size_t slash = normalised.rfind('/');
            return slash == std::string::npos ? normalised : normalised.substr(slash + 1);
        }
    }
    // A blank Title trims to an empty text, the same result as no Title at all, and the caller
    // reads both as a row that must give a warning.
    if (const auto title = column(row, "Title"))
        return std::string(fuzz::trim_white_space(*title));
    return {};
}

std::optional<std::string> expected_if_not_blank(const SourceRow& row, std::string_view name) {
    auto value = column(row, name);
    // Trimming only decides whether the value counts as blank; a value that is kept comes back
    // with its outer whitespace intact.
    if (value && fuzz::trim_white_space(*value).empty())
        return std::nullopt;
    return value;
}

std::vector<std::string> expected_list(const SourceRow& row, std::string_view name) {
    std::vector<std::string> items;
    const auto value = column(row, name);
    if (!value)
        return items;
    std::string_view rest = *value;
    // The piece after the last comma is handled before the loop ends, so "a, ,b,a" gives a, b, a:
    // the blank item goes, the duplicate stays. A text without commas is one item.
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = fuzz::trim_white_space(rest.substr(0, comma));
        if (!item.empty())
            items.emplace_back(item);
        if (comma == std::string_view::npos)
            return items;
        rest.remove_prefix(comma + 1);
    }
}

std::string expected_color(const SourceRow& row) {
    const auto name = column(row, "Purpose_color");
    for (const auto& [colour, hex] : PALETTE) {
        // The comparison is exact, with no trimming or case folding. An absent column equals no
        // name and so ends at the default, as an unknown name does.
        if (name == colour)
            return std::string(hex);
    }
    return "#ffffff";
}

bool is_palette_value(const std::optional<std::string>& value) {
    if (value == "#ffffff")
        return true;
    for (const auto& entry : PALETTE) {
        if (value == entry.second)
            return true;
    }
    return false;
}

// Gives at least one row: empty data is a single row with an empty id and no columns, and a
// separator at the very end adds another such row.
std::vector<SourceRow> decode(std::string_view data) {
    std::vector<SourceRow> rows;
    while (true) {
        const std::size_t end = data.find('\x1e');
        std::string_view text = data.substr(0, end);
        std::vector<std::string_view> pieces;
        // Runs at least once, so pieces[0] exists even for an empty row.
        while (true) {
            const std::size_t nul = text.find('\0');
            pieces.push_back(text.substr(0, nul));
            if (nul == std::string_view::npos)
                break;
            text.remove_prefix(nul + 1);
        }
        SourceRow row{std::string(pieces[0]), {}};
        for (std::size_t i = 1; i < pieces.size(); i += 2) {
            std::string_view name = pieces[i];
            // The range holds whether char is signed or not: bytes from 0x80 up are either
            // negative or above 0x0D, and both fail the test.
            if (name.size() == 1 && name[0] >= 0x01 && name[0] <= 0x0d)
                name = COLUMNS[static_cast<std::size_t>(name[0] - 1)];
            // Assigning through the index is what lets a later column replace an earlier one. The
            // pieces "r1", 0x02, "Ann" become id "r1" with Title "Ann".
            row.columns[std::string(name)] =
                i + 1 < pieces.size() ? std::string(pieces[i + 1]) : std::string();
        }
        rows.push_back(std::move(row));
        if (end == std::string_view::npos)
            return rows;
        data.remove_prefix(end + 1);
    }
}

std::string describe(const SourceRow& row) {
    std::string text = "row " + fuzz::visible(row.id) + ":";
    for (const auto& [name, value] : row.columns)
        text += " " + fuzz::visible(name) + "=" + fuzz::visible(value);
    return text;
}

void check_list(const std::vector<std::string>& items, const std::vector<std::string>& expected,
                const std::string& context) {
    // Checked item by item before the whole-list comparison, so that a report can name the
    // offending item.
    for (const std::string& item : items) {
        FUZZ_CHECK(!item.empty() && !fuzz::starts_with_white_space(item) &&
                       !fuzz::ends_with_white_space(item),
                   context + "\nlist item " + fuzz::visible(item));
    }
    FUZZ_CHECK(items == expected, context + "\nlist items differ");
}

void check_recipient(const SourceRow& row, const Recipient& recipient, const std::string& key) {
    const std::string context = describe(row) + "\nkey " + fuzz::visible(recipient.key);
    FUZZ_CHECK(recipient.row_id == row.id, context);
    FUZZ_CHECK(!recipient.key.empty() && recipient.key == key,
               context + "\nexpected key " + fuzz::visible(key));

    // These four are compared as they stand: an empty or blank value must survive, and only an
    // absent column may give nullopt.
    FUZZ_CHECK(recipient.discord_username == column(row, "discord_username"), context);
    FUZZ_CHECK(recipient.discord_user_id == column(row, "discord_user_id"), context);
    FUZZ_CHECK(recipient.avatar_hash == column(row, "avatar_hash"), context);
    FUZZ_CHECK(recipient.avatar_gh_sha == column(row, "avatar_gh_sha"), context);

    // Pointers to the recipient's own fields, which avoids copying the texts; the recipient
    // outlives the table.
    const std::array<std::pair<const std::optional<std::string>*, std::string_view>, 4>
        not_blank_fields = {{
            {&recipient.shopify_profile_url, "Shopify Profile URL"},
            {&recipient.purpose, "Purpose"},
            {&recipient.vision_rx_od, "Vision Rx - OD"},
            {&recipient.vision_rx_os, "Vision Rx - OS"},
        }};
    for (const auto& [field, name] : not_blank_fields) {
        FUZZ_CHECK(!*field || !fuzz::trim_white_space(**field).empty(),
                   context + "\nblank value kept for " + std::string(name));
        FUZZ_CHECK(*field == expected_if_not_blank(row, name),
                   context + "\nfield of " + std::string(name));
    }

    FUZZ_CHECK(is_palette_value(recipient.purpose_color),
               context + "\npurpose_color " + fuzz::visible(recipient.purpose_color.value_or("")));
    FUZZ_CHECK(recipient.purpose_color == expected_color(row), context);

    check_list(recipient.product_names, expected_list(row, "product_names"),
               context + "\nproduct_names");
    check_list(recipient.product_shopify_urls, expected_list(row, "product_shopify_urls"),
               context + "\nproduct_shopify_urls");
}

}  // namespace
}  // namespace service::sync::github_ingest

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace service::sync::github_ingest;
    // unsigned char may alias any object, so viewing the bytes as chars is sound.
    const std::vector<SourceRow> rows =
        decode(std::string_view(reinterpret_cast<const char*>(data), size));
    // The copying form is needed here, because the rows are read again below to work out the
    // expected values.
    const auto [recipients, warnings] = map_rows(rows);

    // Together with the bounds checks in the loop this rules out surplus entries: each row
    // advances one index, so when the sizes add up to the row count both lists are used up
    // exactly.
    FUZZ_CHECK(recipients.size() + warnings.size() == rows.size(),
               std::to_string(rows.size()) + " rows gave " + std::to_string(recipients.size()) +
                   " recipients and " + std::to_string(warnings.size()) + " warnings");
    std::size_t next_recipient = 0;
    std::size_t next_warning = 0;
    // Both lists keep row order, so one index into each is enough. Rows with a key, without one,
    // and with one are matched to recipients[0], warnings[0] and recipients[1].
    for (const SourceRow& row : rows) {
        const std::string key = expected_key(row);
        if (key.empty()) {
            FUZZ_CHECK(next_warning < warnings.size() && warnings[next_warning].row_id == row.id,
                       describe(row) + "\nno warning in its place");
            FUZZ_CHECK(warnings[next_warning].message == WARNING_MESSAGE &&
                           warnings[next_warning].message.size() == 68,
                       fuzz::visible(warnings[next_warning].message));
            ++next_warning;
        } else {
            FUZZ_CHECK(next_recipient < recipients.size(),
                       describe(row) + "\nno recipient in its place");
            check_recipient(row, recipients[next_recipient], key);
            ++next_recipient;
        }
    }
    return 0;
}

// Builders and whole-record texts shared by the ingest unit tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fetch_error_debug_text.hpp"
#include "sync/github_ingest.hpp"

namespace service::sync::github_ingest {

// So that GoogleTest shows errors in their own text form.
inline void PrintTo(const FetchError& error, std::ostream* out) {
    *out << debug_text(error);
}

}  // namespace service::sync::github_ingest

namespace ingest_test {

namespace gi = service::sync::github_ingest;

// A column name given twice keeps its later value, since each pair overwrites what is there. The
// pairs are copied because the elements of an initializer list are const; only the id can be
// moved.
inline gi::SourceRow make_row(std::string id,
                              std::initializer_list<std::pair<std::string, std::string>> columns) {
    gi::SourceRow row;
    row.id = std::move(id);
    for (const auto& [name, value] : columns)
        row.columns.insert_or_assign(name, value);
    return row;
}

// The key comes before the row id, and as both are strings a swapped call still compiles. Fields
// without a parameter, such as purpose_color, stay as a default-built Recipient has them.
inline gi::Recipient make_recipient(std::string key, std::string row_id,
                                    std::optional<std::string> discord_username = std::nullopt,
                                    std::optional<std::string> discord_user_id = std::nullopt) {
    gi::Recipient recipient;
    recipient.key = std::move(key);
    recipient.row_id = std::move(row_id);
    recipient.discord_username = std::move(discord_username);
    recipient.discord_user_id = std::move(discord_user_id);
    return recipient;
}

// Bytes are written as they are; the brackets and "none" keep absent and empty apart.
inline std::string field_text(const std::optional<std::string>& value) {
    // An absent value gives none, an empty one gives [], and the literal text "none" gives [none],
    // so the three cannot be mistaken for one another.
    return value ? "[" + *value + "]" : std::string("none");
}

// An empty list gives {} while a list holding one empty item gives {[]}. Items a and b give
// {[a][b]}, in list order and with repeats kept.
inline std::string field_text(const std::vector<std::string>& items) {
    std::string text = "{";
    for (const std::string& item : items)
        text += "[" + item + "]";
    return text + "}";
}

// One line per field, in declared order: comparing two of these compares whole records and
// a failure shows which fields differ.
inline std::string describe(const gi::Recipient& r) {
    // Each line starts with the field name and one space, and the FieldRule test in the row
    // mapping tests finds a line by that prefix. A field added to Recipient needs a line here too,
    // or comparisons made through this text will not notice it.
    return "row_id [" + r.row_id + "]\n" +                                //
           "discord_username " + field_text(r.discord_username) + "\n" +  //
           "discord_user_id " + field_text(r.discord_user_id) + "\n" +    //
           "avatar_hash " + field_text(r.avatar_hash) + "\n" +            //
           "avatar_gh_sha " + field_text(r.avatar_gh_sha) + "\n" +        //
           "key [" + r.key + "]\n" +                                      //
           "shopify_profile_url " + field_text(r.shopify_profile_url) + "\n" + "purpose " +
           field_text(r.purpose) + "\n" +                           //
           "purpose_color " + field_text(r.purpose_color) + "\n" +  //
           "vision_rx_od " + field_text(r.vision_rx_od) + "\n" +    //
           "vision_rx_os " + field_text(r.vision_rx_os) + "\n" +    //
           "product_names " + field_text(r.product_names) + "\n" +  //
           "product_shopify_urls " + field_text(r.product_shopify_urls) + "\n";
}

// Every record is closed by a "--" line, so a list of one reads as that record's text plus "--\n",
// and an empty list gives an empty text.
inline std::string describe(const std::vector<gi::Recipient>& recipients) {
    std::string text;
    for (const gi::Recipient& r : recipients)
        text += describe(r) + "--\n";
    return text;
}

inline std::string describe(const gi::SourceRow& row) {
    std::vector<std::pair<std::string, std::string>> columns(row.columns.begin(),
                                                             row.columns.end());
    // Sorting by name makes the text independent of the order in which the row's container yields
    // its columns, so equal rows give equal texts.
    std::sort(columns.begin(), columns.end());
    std::string text = "id [" + row.id + "]";
    for (const auto& [name, value] : columns)
        text.append(" [").append(name).append("]=[").append(value).append("]");
    return text + "\n";
}

inline std::string describe(const std::vector<gi::SourceRow>& rows) {
    std::string text;
    for (const gi::SourceRow& row : rows)
        text += describe(row);
    return text;
}

// Tests compare this text with literals: a warning for row-1 reads "[row-1] " followed by its
// message and a newline, and no warnings give "". One comparison thus checks number, order and
// content.
inline std::string describe(const std::vector<gi::IngestWarning>& warnings) {
    std::string text;
    for (const gi::IngestWarning& w : warnings)
        text += "[" + w.row_id + "] " + w.message + "\n";
    return text;
}

// Names parameterised cases after their `name` field.
struct CaseName {
    // Being a template, the call works for any case type whose name converts to std::string.
    // GoogleTest needs the names to be unique within a suite and made of letters, digits and
    // underscores.
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& param_info) const {
        return std::string(param_info.param.name);
    }
};

// A row source that serves one fixed result and notes every fetch it receives.
class ScriptedRowSource final : public gi::RowSource {
public:
    explicit ScriptedRowSource(gi::Expected<std::vector<gi::SourceRow>, gi::FetchError> result)
        : result_(std::move(result)) {}

    gi::Expected<std::vector<gi::SourceRow>, gi::FetchError> fetch_rows(
        std::string_view first, std::string_view second) const override {
        // The views are copied into strings, so the record stays readable after the caller's texts
        // are gone.
        fetches.emplace_back(first, second);
        // A copy is returned and the member kept, so repeated fetches all get the same rows or the
        // same error.
        return result_;
    }

    // Mutable because fetch_rows is const in the interface, yet has to note its arguments here.
    mutable std::vector<std::pair<std::string, std::string>> fetches;

private:
    gi::Expected<std::vector<gi::SourceRow>, gi::FetchError> result_;
};

}  // namespace ingest_test

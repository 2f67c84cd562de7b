// Default bodies of the row-source slots that the ingest run does not use.
#include "sync/row_source.hpp"

namespace service::sync::github_ingest {

Expected<std::optional<std::string>, FetchError> RowSource::lookup_optional(
    std::string_view /*first*/, std::string_view /*second*/) const {
    return std::optional<std::string>();
}

Expected<void, FetchError> RowSource::first_action(std::string_view /*first*/,
                                                   std::string_view /*second*/,
                                                   std::string_view /*name*/,
                                                   std::span<const std::string> /*items*/) const {
    return {};
}

Expected<std::vector<std::string>, FetchError> RowSource::lookup_list(
    std::string_view /*first*/, std::string_view /*second*/) const {
    return std::vector<std::string>();
}

Expected<void, FetchError> RowSource::second_action(std::string_view /*first*/,
                                                    std::string_view /*second*/,
                                                    std::string_view /*name*/,
                                                    std::span<const std::string> /*items*/) const {
    return {};
}

Expected<std::string, FetchError> RowSource::lookup_text(std::string_view /*first*/,
                                                         std::string_view /*second*/) const {
    return std::string();
}

}  // namespace service::sync::github_ingest

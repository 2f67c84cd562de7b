// One row of the GitHub-hosted table as a row source delivers it.
#pragma once

#include <string>
#include <unordered_map>

namespace service::sync::github_ingest {

struct SourceRow {
    // Opaque: copied into what the row gives, never parsed or trimmed.
    std::string id;
    // Column name to value; names match byte for byte, case-sensitive.
    std::unordered_map<std::string, std::string> columns;
};

}  // namespace service::sync::github_ingest

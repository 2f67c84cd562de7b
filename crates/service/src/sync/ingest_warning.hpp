// Why one row gave no recipient.
#pragma once

#include <string>

namespace service::sync::github_ingest {

struct IngestWarning {
    std::string row_id;
    std::string message;
};

}  // namespace service::sync::github_ingest

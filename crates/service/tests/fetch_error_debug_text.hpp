// How tests show a FetchError: "Unauthorized", "NotFound", or Transport("...")
// with the text as a quoted literal.
#pragma once

#include <string>

#include "sync/fetch_error.hpp"

namespace service::sync::github_ingest {

// Found by argument-dependent lookup, so that the runner's checks (TR_EXPECT_OK)
// and GoogleTest messages can show the error.
std::string debug_text(const FetchError& error);

}  // namespace service::sync::github_ingest

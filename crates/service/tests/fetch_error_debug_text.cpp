// Debug text of a FetchError, in the quoted-literal form of every other value
// that a failed check shows.
#include "fetch_error_debug_text.hpp"

#include <string>

#include "test_runner/debug_format.hpp"

namespace service::sync::github_ingest {

std::string debug_text(const FetchError& error) {
    switch (error.kind()) {
        case FetchError::Kind::Unauthorized:
            return "Unauthorized";
        case FetchError::Kind::NotFound:
            return "NotFound";
        case FetchError::Kind::Transport:
            break;
    }
    return "Transport(" + test_runner::quoted_literal(error.text()) + ")";
}

}  // namespace service::sync::github_ingest

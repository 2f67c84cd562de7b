// The failure of a row-source operation: refused authorisation, missing table, or transport.
#pragma once

#include <string>
#include <utility>

namespace service::sync::github_ingest {

class FetchError {
public:
    enum class Kind { Unauthorized, NotFound, Transport };

    static FetchError unauthorized() { return FetchError(Kind::Unauthorized, {}); }
    static FetchError not_found() { return FetchError(Kind::NotFound, {}); }
    static FetchError transport(std::string text) {
        return FetchError(Kind::Transport, std::move(text));
    }

    Kind kind() const noexcept { return kind_; }
    // The description of a transport failure; empty for the other kinds.
    const std::string& text() const noexcept { return text_; }

    friend bool operator==(const FetchError&, const FetchError&) = default;

private:
    FetchError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

}  // namespace service::sync::github_ingest

// Heap footprint of generated rows.
#include "row_footprint.hpp"

#include <string>
#include <utility>

namespace bench {
namespace {

// libstdc++ keeps short texts inside the string object.
constexpr std::size_t INLINE_CAPACITY = 15;

std::size_t text_block(const std::string& text) {
    return text.capacity() > INLINE_CAPACITY ? malloc_chunk(text.capacity() + 1) : 0;
}

// A libstdc++ hash node of the column map: next pointer, the pair, and the hash that it
// caches for std::string keys.
constexpr std::size_t COLUMN_NODE =
    sizeof(void*) + sizeof(std::pair<const std::string, std::string>) + sizeof(std::size_t);

}  // namespace

std::size_t malloc_chunk(std::size_t request) {
    const std::size_t chunk = (request + 8 + 15) / 16 * 16;
    return chunk < 32 ? 32 : chunk;
}

std::size_t rows_footprint(const std::vector<service::sync::github_ingest::SourceRow>& rows) {
    std::size_t total = malloc_chunk(rows.capacity() * sizeof(rows.front()));
    for (const auto& row : rows) {
        total += text_block(row.id);
        // A table of one bucket uses the bucket inside the map object.
        if (row.columns.bucket_count() > 1)
            total += malloc_chunk(row.columns.bucket_count() * sizeof(void*));
        for (const auto& [name, value] : row.columns)
            total += malloc_chunk(COLUMN_NODE) + text_block(name) + text_block(value);
    }
    return total;
}

}  // namespace bench

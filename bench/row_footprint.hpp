// What a list of rows occupies on the heap, counted the way glibc's allocator hands it out.
#pragma once

#include <cstddef>
#include <vector>

#include "sync/github_ingest.hpp"

namespace bench {

// The vector's own array, then per row: the id's heap block, the hash table's bucket array,
// one node per column (next pointer, the name/value pair, the cached hash) and the heap
// blocks of the name and value texts. Texts that fit in the string itself (15 bytes or
// fewer) take no heap block. Each block is counted as the chunk glibc's malloc uses for it:
// the request plus an 8-byte header, rounded up to 16, at least 32 bytes.
std::size_t rows_footprint(const std::vector<service::sync::github_ingest::SourceRow>& rows);

// glibc's chunk size for a malloc of the given size.
std::size_t malloc_chunk(std::size_t request);

}  // namespace bench

// Generated table rows that look like the real recipient table, and the recipients a
// previous ingest would have left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sync/github_ingest.hpp"

namespace bench {

namespace gi = service::sync::github_ingest;

struct IngestDataset {
    // Every column is present in about half the rows; about one row in ten yields no key.
    std::vector<gi::SourceRow> rows;
    // As many records as the rows give recipients; about 15 % of them differ from the
    // incoming record of their key and about 15 % carry a key that no row gives any more
    // (so as many incoming keys are new). Shuffled, as a stored list would not follow the
    // table's order.
    std::vector<gi::Recipient> existing;
};

// Deterministic for a given row count and seed.
IngestDataset make_ingest_dataset(std::size_t row_count, std::uint64_t seed = 0x5eed);

}  // namespace bench

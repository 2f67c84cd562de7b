// The two ingest test cases: each builds rows, runs an ingest against an
// in-memory source and checks the outcome.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fetch_error_debug_text.hpp"
#include "sync/github_ingest.hpp"
#include "test_runner/test_runner.hpp"

namespace t {

void github_ingest_mapping_skips_invalid_rows_and_emits_warnings();
void github_ingest_tests_computes_new_changed_and_removed_recipients();

}  // namespace t

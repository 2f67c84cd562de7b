// The recipient-ingest module: rows of the GitHub-hosted table become recipient records.
#pragma once

#include "sync/change_set.hpp"
#include "sync/expected.hpp"
#include "sync/fetch_error.hpp"
#include "sync/in_memory_row_source.hpp"
#include "sync/ingest_warning.hpp"
#include "sync/purpose_palette.hpp"
#include "sync/recipient.hpp"
#include "sync/row_mapping.hpp"
#include "sync/row_source.hpp"
#include "sync/run_ingest.hpp"
#include "sync/source_row.hpp"
